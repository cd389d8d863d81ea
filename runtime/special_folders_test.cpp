/*
 * Runs the folder lookup, the temporary names and the file-time reader against the real system, so
 * the paths depend on the machine and the account. Folder answers are therefore checked by their
 * properties and by how the kinds relate to each other, not against fixed paths. There is no
 * fixture: a test that makes a file or folder removes it itself at its end.
 */
#include "runtime/special_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/file_ext.h"
#include "runtime/paths.h"
#include "runtime/scoped_handle.h"

namespace {

namespace fs = std::filesystem;

TEST(SpecialFolderTest, KnownKindsGiveExistingShortFolders) {
  for (int kind : {kFolderProgramFiles, kFolderAppData, kFolderLocalAppData, kFolderWindows, kFolderSystem}) {
    char path[kSpecialFolderPathSize];
    EXPECT_NE(GetSpecialFolderPath(kind, path), 0) << kind;
    EXPECT_TRUE(DirectoryExistsExt(path)) << kind << " " << path;
  }
  char app_data[kSpecialFolderPathSize];
  ASSERT_NE(GetSpecialFolderPath(kFolderAppData, app_data), 0);
  // An 8.3 name holds no blank, so finding one would mean that the long form came back.
  EXPECT_EQ(std::string(app_data).find(' '), std::string::npos) << app_data;  // short form
}

TEST(SpecialFolderTest, ShortAndLongFormsNameTheSameFolder) {
  char short_form[kSpecialFolderPathSize];
  ASSERT_NE(GetSpecialFolderPath(kFolderProgramFiles, short_form), 0);
  char long_form[MAX_PATH + 1] = {};
  // 0 means that the path could not be expanded, which leaves nothing to compare.
  ASSERT_NE(GetLongPathNameA(short_form, long_form, MAX_PATH), 0u);
  EXPECT_TRUE(PathsEqual(short_form, long_form)) << short_form << " " << long_form;
}

TEST(SpecialFolderTest, TemporaryFolderHasNoTrailingBackslash) {
  char temp[kSpecialFolderPathSize];
  char temp2[kSpecialFolderPathSize];
  ASSERT_EQ(GetSpecialFolderPath(kFolderTemp, temp), 1);
  ASSERT_EQ(GetSpecialFolderPath(kFolderTemp2, temp2), 1);
  EXPECT_STREQ(temp, temp2);
  // An empty text would make the index below fall in front of the buffer.
  ASSERT_GT(strlen(temp), 0u);
  EXPECT_NE(temp[strlen(temp) - 1], '\\');
}

TEST(SpecialFolderTest, VirtualStoreJoinsLocalAppDataAndProgramFiles) {
  char program_files[kSpecialFolderPathSize];
  char local[kSpecialFolderPathSize];
  char store[kSpecialFolderPathSize];
  ASSERT_NE(GetSpecialFolderPath(kFolderProgramFiles, program_files), 0);
  ASSERT_NE(GetSpecialFolderPath(kFolderLocalAppData, local), 0);
  ASSERT_EQ(GetSpecialFolderPath(kFolderVirtualStore, store), 1);
  // The + 3 skips the drive part: "C:\PROGRA~1" adds "PROGRA~1" behind the VirtualStore folder.
  EXPECT_EQ(std::string(store), std::string(local) + "\\VirtualStore\\" + (program_files + 3));
}

TEST(SpecialFolderTest, UnknownKindsGiveNothing) {
  // These lie just outside the valid kinds, which are 1 to 23, 255 and 256; -1 stands for the
  // negative ones.
  for (int kind : {0, 24, 254, 257, -1}) {
    char path[kSpecialFolderPathSize];
    // The buffer starts non-empty, so the empty text below must come from the function.
    path[0] = 'x';
    EXPECT_EQ(GetSpecialFolderPath(kind, path), 0) << kind;
    EXPECT_STREQ(path, "") << kind;
  }
}

TEST(TemporaryNameTest, TwoFilesAreDistinctAndEmpty) {
  char first[kSpecialFolderPathSize];
  char second[kSpecialFolderPathSize];
  ASSERT_EQ(GetTempFileName(first), 1);
  ASSERT_EQ(GetTempFileName(second), 1);
  // The first file still exists when the second name is made, so that name is already taken.
  EXPECT_STRNE(first, second);
  EXPECT_EQ(fs::file_size(first), 0u);
  EXPECT_EQ(fs::file_size(second), 0u);
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(fs::path(first).filename().string().rfind("VYN", 0), 0u);
  fs::remove(first);
  fs::remove(second);
}

TEST(TemporaryNameTest, FolderIsNamedLikeAFileWithoutExtension) {
  char folder[kSpecialFolderPathSize];
  ASSERT_EQ(GetTemporaryFolderName(folder), 1);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  // The file whose name the folder took over must not stay beside it.
  EXPECT_FALSE(fs::exists(std::string(folder) + ".tmp"));
  EXPECT_EQ(fs::path(folder).extension().string(), "");
  fs::remove(folder);
}

TEST(FileTimeTest, LastWriteTimeInLocalTime) {
  char name[kSpecialFolderPathSize];
  ASSERT_EQ(GetTempFileName(name), 1);
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME utc = {};
  // The third member is the day of the week, which the conversion ignores; the time is 15 March
  // 2024, 10:20:30.
  SYSTEMTIME when = {2024, 3, 0, 15, 10, 20, 30, 0};
  SystemTimeToFileTime(&when, &utc);
  SetFileTime(file, nullptr, nullptr, &utc);
  // The file was opened with share mode 0, so the reader below could not open it before this
  // close.
  CloseOwnedHandle(file);

  FILETIME local = {};
  EXPECT_TRUE(GetFileLastWriteTimeLocal(name, &local));
  FILETIME expected = {};
  FileTimeToLocalFileTime(&utc, &expected);
  EXPECT_EQ(CompareFileTime(&local, &expected), 0);
  fs::remove(name);

  // The file is gone by now, which covers the case of a file that cannot be opened.
  EXPECT_FALSE(GetFileLastWriteTimeLocal(name, &local));
  EXPECT_FALSE(GetFileLastWriteTimeLocal("", &local));
}

}  // namespace
