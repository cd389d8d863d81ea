/*
 * Exercises the retrying file wrappers and the path questions against a real temporary folder, and
 * checks results, last errors and log lines together. The fixture gives a test its own folder and
 * points the process log at a file beside it, so log lines can be counted as text. Sharing
 * violations come from a second copy of the test executable, which a static initialiser turns into
 * a file holder before the test runner starts. Package and URL answers come from hooks that a test
 * installs and puts back afterwards, since the hooks are shared by the whole process. A
 * parameterised test drives the bare retry loop with a scripted attempt and compares the counts of
 * calls and log lines.
 */
#include "runtime/file_ext.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "runtime/heap.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"

namespace {

namespace fs = std::filesystem;

// --- A second process that holds a file open without sharing --------------
//
// The test executable starts itself again with these variables set; the
// child opens the file with no sharing, signals the ready event and keeps the
// file until the release event is set (or 60 s pass), then exits. This runs
// from a static initialiser, before the test runner starts.
constexpr char kHoldFileVariable[] = "VYNCC_TEST_HOLD_FILE";
constexpr char kReadyEventVariable[] = "VYNCC_TEST_HOLD_READY";
constexpr char kReleaseEventVariable[] = "VYNCC_TEST_HOLD_RELEASE";

// GetEnvironmentVariableA answers 0 for a missing variable and the needed size when the buffer is
// too small. Both cases give an empty text, so a value of 520 characters or more reads as unset
// and is never used cut short.
std::string GetVariable(const char* name) {
  char value[MAX_PATH * 2] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length > 0 && length < sizeof(value) ? std::string(value) : std::string();
}

// In a normal run the variable is unset, the lambda answers false and start-up goes on to the test
// runner. In the child ExitProcess ends the process inside this initialiser, so no test runs
// there. The lambda relies only on constant names and system calls, not on other globals that
// might not be initialised yet.
const bool kHolderChild = [] {
  std::string path = GetVariable(kHoldFileVariable);
  if (path.empty()) return false;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, GetVariable(kReadyEventVariable).c_str());
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, GetVariable(kReleaseEventVariable).c_str());
  // Share mode 0 makes later opens by other processes fail with ERROR_SHARING_VIOLATION (32), and
  // a delete needs such an open too. That is the error the delete test expects.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  UINT code = file == INVALID_HANDLE_VALUE ? 2 : 0;
  if (ready) SetEvent(ready);
  if (code == 0 && release) WaitForSingleObject(release, 60000);
  // The file handle is not closed by hand: the end of the process closes it, and that frees the
  // file for the parent.
  ExitProcess(code);
  return true;
}();

// Starts the holder child on `path`; the destructor releases it and waits
// for its end.
class FileHolderProcess {
 public:
  // Order matters here: the events must exist before the child starts, because the child only
  // opens them by name and does not create them. Process id and tick count in the names keep test
  // runs at the same time apart.
  explicit FileHolderProcess(const std::string& path) {
    std::string suffix = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    std::string ready_name = "vyncc-hold-ready-" + suffix;
    std::string release_name = "vyncc-hold-release-" + suffix;
    ready_ = CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str());
    release_ = CreateEventA(nullptr, TRUE, FALSE, release_name.c_str());
    // The child gets no environment block of its own in CreateProcessA, so it inherits this
    // process's variables as they are at that moment. They must be set before the start.
    SetEnvironmentVariableA(kHoldFileVariable, path.c_str());
    SetEnvironmentVariableA(kReadyEventVariable, ready_name.c_str());
    SetEnvironmentVariableA(kReleaseEventVariable, release_name.c_str());
    char exe[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // CreateProcessA may write to the command line, so it is passed as a modifiable string. The
    // quotes keep an executable path with spaces in one piece.
    std::string command = std::string("\"") + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    started_ = CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != 0;
    // Cleared as soon as the child has its copy; otherwise any later child started from this
    // executable would turn into a holder as well.
    SetEnvironmentVariableA(kHoldFileVariable, nullptr);
    SetEnvironmentVariableA(kReadyEventVariable, nullptr);
    SetEnvironmentVariableA(kReleaseEventVariable, nullptr);
    if (started_) {
      HANDLE waits[] = {ready_, process_.hProcess};
      // Waiting on the process handle too ends the wait early when the child dies before
      // signalling. That case and the 30 second timeout both leave holding_ false.
      holding_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
  }
  // Releases the child first and then waits for its exit, so the file is normally free again when
  // the fixture's TearDown deletes the folder. A holder declared in a test body is destroyed
  // before TearDown runs.
  ~FileHolderProcess() {
    SetEvent(release_);
    if (started_) {
      WaitForSingleObject(process_.hProcess, 30000);
      CloseOwnedHandle(process_.hThread);
      CloseOwnedHandle(process_.hProcess);
    }
    CloseOwnedHandle(ready_);
    CloseOwnedHandle(release_);
  }
  // Tests assert this before they measure anything, because without a running holder the retries
  // they count would not happen.
  bool Holding() const { return started_ && holding_; }

 private:
  HANDLE ready_ = nullptr;
  HANDLE release_ = nullptr;
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
  bool holding_ = false;
};

// Binary mode keeps the "\r\n" line ends that the log patterns match on. A file that cannot be
// opened gives an empty text, not an error.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The search resumes one character after the last hit, so overlapping matches count: "aa" occurs
// twice in "aaa".
int CountOccurrences(const std::string& text, const std::string& pattern) {
  int count = 0;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) ++count;
  return count;
}

// Each test gets a folder of its own and the process log on a file of its
// own, so that the wrappers' log lines can be counted.
class FileExtTest : public testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, base);
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised tests have names such as "FollowsTheRules/Success". The slash would add a
    // folder level to the path, so it becomes an underscore.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    folder_ = (fs::path(base) / ("vyncc-fileext-" + std::to_string(GetCurrentProcessId()) + "-" + name)).string();
    std::error_code ignored;
    // Clears what an earlier process with the same id may have left behind, so the test starts
    // with an empty folder.
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_);
    // The log lies beside the folder and not in it. Tests that empty the folder would otherwise
    // meet the open log file, and the check that the folder is empty would fail.
    log_path_ = folder_ + "-test.log";
    ASSERT_EQ(LogOpen(GetProcessLog(), log_path_.c_str(), TRUE), 1);
  }
  void TearDown() override {
    // Closed before the clean-up, because Windows can refuse to delete a file that is still open.
    LogClose(GetProcessLog());
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::remove(log_path_, ignored);
  }
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
  // The parent folder must exist already. The temporary stream closes at the end of its statement,
  // so the file is fully written and no longer held when the path is returned.
  std::string MakeFile(const std::string& name, const std::string& content = "data") const {
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Reads the file afresh on each call, so counts cover the test so far and not just the last
  // wrapper call.
  std::string Log() const { return ReadFileBytes(log_path_); }

  std::string folder_;
  std::string log_path_;
};

TEST_F(FileExtTest, DeleteRetriesFiveTimesWhileAnotherProcessHoldsTheFile) {
  std::string path = MakeFile("held.txt");
  FileHolderProcess holder(path);
  ASSERT_TRUE(holder.Holding());

  DWORD error = 0;
  ULONGLONG start = GetTickCount64();
  BOOL deleted = DeleteFileExt(path.c_str(), &error);
  // Read straight after the call, before the tick count or the log reading can change the thread's
  // last error.
  DWORD last_error = GetLastError();
  ULONGLONG elapsed = GetTickCount64() - start;

  EXPECT_FALSE(deleted);
  EXPECT_EQ(last_error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The pauses add up to 2000 ms; the bound is 100 ms lower to allow for the coarse steps of the
  // tick counter.
  EXPECT_GE(elapsed, 1900u);  // four pauses of 500 ms between five attempts
  std::string log = Log();
  // Five retry lines and not four: the last attempt logs one as well, although no pause follows
  // it. The final line then comes on top, and its different wording keeps the two counts apart.
  EXPECT_EQ(CountOccurrences(log, "DeleteFileExt: \"" + path + "\" - Failed (32) - Retrying in 500 ms"), 5) << log;
  EXPECT_EQ(CountOccurrences(log, "DeleteFileExt: \"" + path + "\" - Failed - Error 32\r\n"), 1) << log;
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(FileExtTest, DeleteMissingFileIsNotRetried) {
  std::string path = Path("missing.txt");
  DWORD error = 0;
  EXPECT_FALSE(DeleteFileExt(path.c_str(), &error));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  std::string log = Log();
  // The space before the line end is part of the expected text here; the matching lines of the
  // copy, create and remove wrappers have none.
  EXPECT_EQ(CountOccurrences(log, "DeleteFileExt: \"" + path + "\" - Failed (2) \r\n"), 1) << log;
  EXPECT_EQ(CountOccurrences(log, "Retrying"), 0);
}

TEST_F(FileExtTest, DeleteInMissingFolderIsNotRetried) {
  std::string path = Path("no-such-folder\\file.txt");
  EXPECT_FALSE(DeleteFileExt(path.c_str()));
  // A missing folder gives ERROR_PATH_NOT_FOUND (3) where a missing file in an existing folder
  // gives 2. The loop has to treat both as final.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CountOccurrences(Log(), "Retrying"), 0);
}

TEST_F(FileExtTest, DeleteReadOnlyFileSucceeds) {
  std::string path = MakeFile("readonly.txt");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // DeleteFileA refuses a read-only file, so success depends on the wrapper clearing the
  // attributes before its attempt.
  EXPECT_TRUE(DeleteFileExt(path.c_str()));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileExtTest, EmptyPathsFailWithoutLogLines) {
  EXPECT_FALSE(DeleteFileExt(nullptr));
  EXPECT_FALSE(DeleteFileExt(""));
  EXPECT_FALSE(CreateDirectoryExt(""));
  EXPECT_FALSE(CopyFileExt("", "x"));
  EXPECT_FALSE(MoveFileExt("x", nullptr));
  EXPECT_FALSE(RemoveDirectoryExt(nullptr, ""));
  // "Ext:" ends the function name at the start of the wrappers' log lines, as in "DeleteFileExt:",
  // so one pattern covers all the calls above.
  EXPECT_EQ(CountOccurrences(Log(), "Ext:"), 0);
}

TEST_F(FileExtTest, CopyOntoItselfInOtherCaseSucceedsWithoutSystemCall) {
  // The source does not even exist: no system call is made.
  std::string path = Path("Same.txt");
  std::string other = path;
  // The cast keeps toupper defined for characters above 127, which are negative in a signed char.
  for (char& c : other) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(CopyFileExt(other.c_str(), path.c_str()));
  EXPECT_TRUE(MoveFileExt(other.c_str(), path.c_str()));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileExtTest, CopyOverwritesReadOnlyTargetAndMoveRenames) {
  std::string source = MakeFile("source.txt", "new content");
  std::string target = MakeFile("target.txt", "old");
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  // The target comes first, the reverse of CopyFileA. CopyFileA fails on a read-only target, so
  // the wrapper has to deal with the attribute before it copies.
  EXPECT_TRUE(CopyFileExt(target.c_str(), source.c_str()));
  EXPECT_EQ(ReadFileBytes(target), "new content");

  std::string moved = Path("moved.txt");
  EXPECT_TRUE(MoveFileExt(moved.c_str(), source.c_str()));
  EXPECT_TRUE(fs::exists(moved));
  EXPECT_FALSE(fs::exists(source));
}

TEST_F(FileExtTest, CopyMissingSourceNamesSourceThenTarget) {
  std::string source = Path("absent.txt");
  std::string target = Path("copy.txt");
  EXPECT_FALSE(CopyFileExt(target.c_str(), source.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The log line names the source before the target although the parameters have the opposite
  // order. Swapping either one breaks this match.
  EXPECT_EQ(CountOccurrences(Log(), "CopyFileExt: \"" + source + "\" to \"" + target + "\" - Failed (2)\r\n"), 1)
      << Log();
}

TEST_F(FileExtTest, MoveDirectory) {
  std::string from = Path("from");
  std::string to = Path("to");
  fs::create_directories(from + "\\inner");
  EXPECT_TRUE(MoveDirectoryExt(to.c_str(), from.c_str()));
  EXPECT_TRUE(fs::is_directory(to + "\\inner"));
}

TEST_F(FileExtTest, CreateDirectory) {
  // An existing folder succeeds at once.
  EXPECT_TRUE(CreateDirectoryExt(folder_.c_str()));
  std::string made = Path("made");
  EXPECT_TRUE(CreateDirectoryExt(made.c_str()));
  EXPECT_TRUE(fs::is_directory(made));
  // A folder given by a relative path that exists already.
  char saved[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  // The current directory belongs to the whole process. It is put back after the one relative
  // call, as a folder in use as current directory could not be removed in TearDown.
  SetCurrentDirectoryA(folder_.c_str());
  EXPECT_TRUE(CreateDirectoryExt("made"));
  SetCurrentDirectoryA(saved);
  EXPECT_EQ(CountOccurrences(Log(), "Retrying"), 0);
  // A missing parent fails at once with the not-found line.
  std::string orphan = Path("missing\\child");
  EXPECT_FALSE(CreateDirectoryExt(orphan.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CountOccurrences(Log(), "CreateDirectoryExt: \"" + orphan + "\" - Failed (3)\r\n"), 1) << Log();
  EXPECT_EQ(CountOccurrences(Log(), "Retrying"), 0);
}

TEST_F(FileExtTest, CreateParentDirectoryMakesEveryMissingFolder) {
  std::string file = Path("a\\b\\c.txt");
  EXPECT_TRUE(CreateParentDirectory(file.c_str()));
  EXPECT_TRUE(fs::is_directory(Path("a")));
  EXPECT_TRUE(fs::is_directory(Path("a\\b")));
  // The last part of the path is taken as a file name and is not created, even though nothing of
  // that name exists.
  EXPECT_FALSE(fs::exists(file));
  // Forward slashes work too.
  std::string slashed = folder_ + "/x/y/z.txt";
  EXPECT_TRUE(CreateParentDirectory(slashed.c_str()));
  EXPECT_TRUE(fs::is_directory(Path("x\\y")));
  // A file directly under a drive root has no parent to make.
  EXPECT_TRUE(CreateParentDirectory("C:\\c.txt"));
  // The path itself an existing folder: nothing to do.
  EXPECT_TRUE(CreateParentDirectory(folder_.c_str()));
}

TEST_F(FileExtTest, RemoveDirectoryMovesCurrentDirectoryOffIt) {
  std::string inner = Path("current");
  fs::create_directories(inner);
  char saved[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  // Windows does not remove a folder that is the current directory of a process, so the removal
  // below succeeds only if the wrapper leaves it first.
  ASSERT_TRUE(SetCurrentDirectoryA(inner.c_str()));
  DWORD error = 1;
  EXPECT_TRUE(RemoveDirectoryExt(&error, inner.c_str()));
  EXPECT_FALSE(fs::exists(inner));
  char now[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, now);
  // The wrapper is expected to step to the parent: after removing "current" the process stands in
  // the test's folder.
  EXPECT_EQ(_stricmp(std::string(now).c_str(), folder_.c_str()), 0) << now;
  SetCurrentDirectoryA(saved);
}

TEST_F(FileExtTest, RemoveMissingDirectoryIsNotRetried) {
  DWORD error = 0;
  std::string missing = Path("gone");
  // The error output is the first parameter here, while DeleteFileExt takes it last.
  EXPECT_FALSE(RemoveDirectoryExt(&error, missing.c_str()));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CountOccurrences(Log(), "RemoveDirectoryExt: \"" + missing + "\" - Failed (2)\r\n"), 1) << Log();
}

TEST_F(FileExtTest, RemoveDirectoryTreeEmptiesTheTree) {
  MakeFile("keep.txt");
  fs::create_directories(Path("sub\\deeper"));
  MakeFile("sub\\deeper\\file.bin");
  MakeFile("sub\\note.txt");
  SetFileAttributesA(Path("sub\\note.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // The filter "*" takes everything, "keep.txt" included. The read-only note and the nested folder
  // check that attributes are cleared and that folders are emptied before they are removed.
  EXPECT_TRUE(RemoveDirectoryTreeWorker(folder_.c_str(), "*"));
  EXPECT_TRUE(fs::is_directory(folder_));
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(FileExtTest, RemoveDirectoryTreeWithFilterKeepsTheRest) {
  MakeFile("drop.tmp");
  MakeFile("keep.txt");
  fs::create_directories(Path("sub"));
  MakeFile("sub\\inner.tmp");
  MakeFile("sub\\inner.txt");
  // The comma separates two patterns, and each is matched against full paths, so "*.tmp" also
  // reaches sub\inner.tmp. The call still succeeds when a matching folder has to stay because of
  // files that do not match.
  EXPECT_TRUE(RemoveDirectoryTreeWorker(folder_.c_str(), "*.tmp,*\\sub"));
  EXPECT_FALSE(fs::exists(Path("drop.tmp")));
  EXPECT_TRUE(fs::exists(Path("keep.txt")));
  // "sub" matched: emptied of what matches, and left because it is not empty.
  EXPECT_FALSE(fs::exists(Path("sub\\inner.tmp")));
  EXPECT_TRUE(fs::exists(Path("sub\\inner.txt")));
}

// The layout of a mount-point (junction) reparse buffer, as the file
// system's FSCTL_SET_REPARSE_POINT takes it.
struct MountPointBuffer {
  DWORD tag;
  // Counts the bytes after the reserved field, so the first 8 bytes of the structure are not
  // included.
  WORD dataLength;
  WORD reserved;
  // The offsets count bytes from the start of `names`, and the lengths count bytes without the
  // terminating null.
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  // Holds both names one after the other, each with its terminator. With 520 characters, 4 for the
  // prefix and 2 for the terminators, the target path may have at most 257.
  wchar_t names[MAX_PATH * 2];
};

// Makes `link` a junction to `target`; false when the system cannot.
bool MakeJunction(const std::string& link, const std::string& target) {
  // A junction is an existing empty folder with reparse data attached, so the folder has to be
  // made first.
  if (!CreateDirectoryA(link.c_str(), nullptr)) return false;
  // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS. FILE_FLAG_OPEN_REPARSE_POINT addresses the
  // folder itself and does not follow a reparse point.
  HANDLE folder = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::wstring substitute = L"\\??\\" + std::wstring(target.begin(), target.end());
  std::wstring print(target.begin(), target.end());
  MountPointBuffer buffer = {};
  buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
  buffer.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  // The extra two bytes skip the terminator, already zero from the initialisation. For the target
  // "C:\t" the substitute name has 8 characters or 16 bytes, so the print name starts at byte 18
  // and is 8 bytes long.
  buffer.printOffset = static_cast<WORD>(buffer.substituteLength + sizeof(wchar_t));
  buffer.printLength = static_cast<WORD>(print.size() * sizeof(wchar_t));
  memcpy(buffer.names, substitute.c_str(), buffer.substituteLength);
  memcpy(reinterpret_cast<char*>(buffer.names) + buffer.printOffset, print.c_str(), buffer.printLength);
  // The 8 stands for the four offset and length fields, and the last two bytes are the print
  // name's terminator. In the "C:\t" example this is 8 + 18 + 8 + 2 = 36, and the call below
  // passes 44 with the header.
  buffer.dataLength = static_cast<WORD>(8 + buffer.printOffset + buffer.printLength + sizeof(wchar_t));
  DWORD returned = 0;
  BOOL made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.dataLength, nullptr, 0,
                              &returned, nullptr);
  // The handle shares nothing, so it has to be closed before the folder can be removed or used
  // through its path.
  CloseHandle(folder);
  if (!made) RemoveDirectoryA(link.c_str());
  return made != FALSE;
}

// A junction or directory link inside the tree is removed as a link: the
// folder it names keeps its files. A link the system cannot remove stops the
// walk with a failure, as any removal that fails does. A folder that is
// itself a link is not walked: the caller removes only the link.
TEST_F(FileExtTest, RemoveDirectoryTreeRemovesLinksWithoutWalkingIntoThem) {
  // Lies outside the tree being emptied, so a loss of its files can only come from walking through
  // a link. TearDown does not know this folder; the test removes it itself at the end.
  const std::string target = folder_ + "-target";
  const std::string hostFolder = host_tools::UnixPathOf(folder_);
  struct LinkKind {
    const char* name;
    std::function<bool(const std::string& link)> make;
  };
  const LinkKind kinds[] = {
      {"junction", [&](const std::string& link) { return MakeJunction(link, target); }},
      // A directory link made by the host (the system may not make one itself).
      {"symlink",
       [&](const std::string&) {
         std::string made;
         // The link name is written out here and must equal the kind's name, because the loop
         // looks for the link under Path(kind.name). The echoed word shows that ln itself
         // succeeded.
         return host_tools::RunHostShell("ln -sfn '" + host_tools::UnixPathOf(target) + "' '" + hostFolder +
                                             "/symlink' && echo made",
                                         &made) &&
                made.find("made") != std::string::npos;
       }},
  };
  int links = 0;
  for (const LinkKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::error_code ignored;
    // The target is rebuilt for each kind, so damage done in one round cannot show up in the next.
    fs::remove_all(target, ignored);
    fs::create_directories(target + "\\inner");
    std::ofstream(target + "\\kept.txt", std::ios::binary) << "kept";
    std::ofstream(target + "\\inner\\deep.txt", std::ios::binary) << "deep";
    const std::string link = Path(kind.name);
    // A kind this system cannot make is skipped; the count checked after the loop keeps the test
    // from passing without any link.
    if (!kind.make(link)) continue;
    ++links;
    DWORD attributes = GetFileAttributesA(link.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);

    // The link as the folder to empty: nothing is walked, nothing goes.
    EXPECT_TRUE(RemoveDirectoryTreeWorker(link.c_str(), "*")) << Log();
    EXPECT_EQ(ReadFileBytes(target + "\\kept.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(target + "\\inner\\deep.txt"), "deep");

    // The link inside the tree: removed where the system can (Wine leaves
    // the one its host made), and then the answer says so.
    BOOL emptied = RemoveDirectoryTreeWorker(folder_.c_str(), "*");
    DWORD error = GetLastError();
    bool linkStays = GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Success must go together with the link being gone: a link left behind with a TRUE result
    // fails here, and so does a removed link with FALSE.
    EXPECT_EQ(emptied != FALSE, !linkStays) << Log();
    if (linkStays) {
      EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
    }
    EXPECT_EQ(ReadFileBytes(target + "\\kept.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(target + "\\inner\\deep.txt"), "deep");
    // The host's link goes through the host, before anything walks the tree.
    std::string gone;
    // No slash follows the name, so rm takes away the link and not the folder behind it. With -f,
    // a link that is already gone is no error.
    host_tools::RunHostShell("rm -f '" + hostFolder + "/" + kind.name + "'", &gone);
  }
  ASSERT_GT(links, 0) << "no junction or directory link could be made";
  std::error_code ignored;
  fs::remove_all(target, ignored);
}

TEST_F(FileExtTest, RemoveDirectoryTreeRefusesTopLevelFolders) {
  // One path for each refused form: a drive root, a folder directly under it and a share root. The
  // null filter would match everything, so the refusal has to come before any entry is deleted.
  for (const char* folder : {"C:\\", "C:\\Windows", "\\\\server\\share"}) {
    // Reset so that ERROR_ACCESS_DENIED can only come from the call under test.
    SetLastError(0);
    EXPECT_FALSE(RemoveDirectoryTreeWorker(folder, nullptr)) << folder;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << folder;
  }
  EXPECT_EQ(CountOccurrences(Log(), "RemoveDirectoryTreeWorker: Access Denied to remove \"C:\\Windows\""), 1);
}

TEST_F(FileExtTest, PathQuestions) {
  std::string file = MakeFile("exists.txt");
  EXPECT_TRUE(FileExistsExt(file.c_str()));
  EXPECT_TRUE(FileExistsExt(("vyn:" + file).c_str()));
  EXPECT_FALSE(FileExistsExt(folder_.c_str()));  // a folder is no file
  EXPECT_FALSE(FileExistsExt(Path("nothing.txt").c_str()));
  EXPECT_FALSE(FileExistsExt("relative.txt"));
  EXPECT_FALSE(FileExistsExt(""));

  EXPECT_TRUE(DirectoryExistsExt(folder_.c_str()));
  EXPECT_TRUE(DirectoryExistsExt(("VYN:" + folder_).c_str()));
  EXPECT_FALSE(DirectoryExistsExt(file.c_str()));

  EXPECT_NE(GetFileAttributesExt(file.c_str()), INVALID_FILE_ATTRIBUTES);
  // An arbitrary marker: a failing system call would replace it, so finding it unchanged shows
  // that the relative path was turned down beforehand.
  SetLastError(4321);
  EXPECT_EQ(GetFileAttributesExt("relative\\path.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), 4321u);  // no system call was made
  EXPECT_EQ(GetFileAttributesExt(nullptr), INVALID_FILE_ATTRIBUTES);
}

// Wine makes a short name from a hash of the long name, and these two folders
// share theirs (LOAD~0DU): the short form of one of them opens whichever of
// the two the folder lists first. Each path is shortened only to a form that
// leads to its own folder; a folder alone with its short name is shortened.
// The paths are relative to the test's folder, so that only these names
// have short forms to choose.
TEST_F(FileExtTest, AShortenedPathLeadsToItsOwnFolder) {
  char saved[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  const std::string names[] = {"loader folder 180", "loader folder 820"};
  std::string shortNames[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(CreateDirectoryA(names[i].c_str(), nullptr));
    // The file holds its folder's long name. Reading it back through a shortened path shows which
    // of the two folders that path really opens.
    MakeFile(names[i] + "\\own.txt", names[i]);
    char shortName[MAX_PATH + 1] = {};
    GetShortPathNameA(names[i].c_str(), shortName, MAX_PATH);
    shortNames[i] = shortName;
  }
  int keptLong = 0;
  for (const std::string& name : names) {
    char path[MAX_PATH + 1] = {};
    name.copy(path, MAX_PATH);
    if (!ShortenPathInPlace(path, sizeof(path))) {
      ++keptLong;
      // When the function answers false, the buffer must still hold the long name unchanged.
      EXPECT_EQ(path, name);
    }
    EXPECT_EQ(ReadFileBytes(std::string(path) + "\\own.txt"), name) << path;
  }
  if (_stricmp(shortNames[0].c_str(), shortNames[1].c_str()) == 0) {  // as under Wine
    // A shared short name opens just one of the two folders. That folder may be shortened, and the
    // other has to keep its long form.
    EXPECT_EQ(keptLong, 1);
    EXPECT_EQ(CountOccurrences(Log(), "names another entry; the long form is kept"), 1) << Log();
  }

  ASSERT_TRUE(CreateDirectoryA("long folder name", nullptr));
  char path[MAX_PATH + 1] = "long folder name";
  EXPECT_TRUE(ShortenPathInPlace(path, sizeof(path)));
  // An 8.3 name has at most 8 + 1 + 3 = 12 characters, while the long name has 16.
  EXPECT_LE(strlen(path), 12u) << path;
  EXPECT_TRUE(DirectoryExistsExt((folder_ + "\\" + path).c_str())) << path;
  SetCurrentDirectoryA(saved);
}

TEST_F(FileExtTest, CheckAccessOfAFileHeldByAnotherProcess) {
  std::string path = MakeFile("access.txt");
  EXPECT_EQ(CheckFileAccess(path.c_str(), 1), 0);
  // Also shows that the check before closed its handle: with no sharing, a handle left open would
  // make this one answer 2.
  EXPECT_EQ(CheckFileAccess(path.c_str(), 2), 0);
  EXPECT_EQ(CheckFileAccess(path.c_str(), 4), 2);
  EXPECT_EQ(CheckFileAccess(Path("none.txt").c_str(), 1), 2);
  FileHolderProcess holder(path);
  ASSERT_TRUE(holder.Holding());
  // The file exists but is held, and the answer is the same 2 as for a missing file.
  EXPECT_EQ(CheckFileAccess(path.c_str(), 1), 2);
}

TEST_F(FileExtTest, MD5OfAFile) {
  std::string file = MakeFile("abc.txt", "abc");
  char hex[33] = {};
  EXPECT_TRUE(MD5FileByName(file.c_str(), hex));
  // The published MD5 test value for the text "abc".
  EXPECT_STREQ(hex, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_FALSE(MD5FileByName(Path("none.txt").c_str(), hex));
  // The failed call must clear the buffer, which still held the digest from the call before.
  EXPECT_STREQ(hex, "");
}

// The package side as the virtual file system installs it.
class PackageHooks {
 public:
  static constexpr char kEntry[] = "C:\\VYNCVFS\\PID.1\\pages\\main.htm";
  // Only entry_exists is set. The other members stay null and keep their built-in behaviour, so
  // this package has a single entry and no virtual root.
  PackageHooks() {
    VirtualFileHooks hooks;
    hooks.entry_exists = [](void*, const char* path) -> BOOL { return _stricmp(path, kEntry) == 0; };
    saved_ = SetVirtualFileHooks(hooks);
  }
  // Puts the earlier hooks back even when an assertion leaves the test early, so later tests do
  // not see this package.
  ~PackageHooks() { SetVirtualFileHooks(saved_); }

 private:
  VirtualFileHooks saved_;
};

TEST_F(FileExtTest, PackageEntriesAnswerWithoutTheDisk) {
  PackageHooks hooks;
  EXPECT_EQ(GetFileAttributesExt(PackageHooks::kEntry),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(FileExistsExt(PackageHooks::kEntry));
  EXPECT_FALSE(DirectoryExistsExt(PackageHooks::kEntry));
  char buffer[16] = {};
  EXPECT_EQ(GetShortPathNameExt(PackageHooks::kEntry, buffer, sizeof(buffer)), sizeof(buffer));
  // The 16 byte buffer holds 15 characters and the terminator, so the text is cut to
  // "C:\VYNCVFS\PID." while the result is still the full buffer size.
  EXPECT_EQ(std::string(buffer), std::string(PackageHooks::kEntry).substr(0, 15));
}

TEST_F(FileExtTest, URLExistenceGoesThroughTheInstalledTest) {
  // No hook is installed yet, and the built-in answer for a URL is that it is missing.
  EXPECT_FALSE(FileExistsExt("http://127.0.0.1/x"));
  static const char kPresent[] = "/present";
  URLProbeHooks hooks;
  // The context member is a plain void pointer, so the const is cast away; the hook only reads the
  // text. The array is static and so outlives the hooks.
  hooks.context = const_cast<char*>(kPresent);
  hooks.urlExists = [](void* context, const char* url) -> BOOL {
    return strstr(url, static_cast<const char*>(context)) != nullptr;
  };
  URLProbeHooks saved = SetURLProbeHooks(hooks);
  EXPECT_TRUE(FileExistsExt("http://127.0.0.1/present"));
  EXPECT_TRUE(FileExistsExt("vyn:www.example.invalid/present"));
  EXPECT_FALSE(FileExistsExt("http://127.0.0.1/absent"));
  SetURLProbeHooks(saved);
}

struct AttemptCase {
  const char* name;
  int attempts;
  DWORD error;  // 0: the attempt succeeds
  // Matters only with a nonzero error, because the attempt checks for success first.
  bool abandon;
  BOOL result;
  // The expected number of attempts made, followed by the expected number of log lines of each
  // kind.
  int calls;
  int failed_lines, retry_lines, final_lines;
};

// GoogleTest finds this by argument lookup and shows the case name in messages in place of the
// structure's raw bytes.
void PrintTo(const AttemptCase& c, std::ostream* out) { *out << c.name; }

class RetryLoopTest : public FileExtTest, public testing::WithParamInterface<AttemptCase> {};

TEST_P(RetryLoopTest, FollowsTheRules) {
  const AttemptCase& c = GetParam();
  int calls = 0;
  const FileRetryLines lines = {"Loop: \"%s\" - Failed (%d)", "Loop: \"%s\" - Failed (%d) - Retrying in %d ms",
                                "Loop: \"%s\" - Failed - Error %d"};
  BOOL result = RunFileAttempts(lines, "p", nullptr, c.attempts, [&] {
    ++calls;
    // Set on success too, where the value is 0. After a failure the loop must hand this error on
    // to the caller, even though it writes log lines in between.
    SetLastError(c.error);
    if (c.error == 0) return FileAttempt::kSucceeded;
    return c.abandon ? FileAttempt::kAbandoned : FileAttempt::kFailed;
  });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(calls, c.calls);
  if (!result) {
    EXPECT_EQ(GetLastError(), c.error);
  }
  std::string log = Log();
  // The line end directly after the bracket separates this line from the retry line, which has the
  // same beginning but goes on with " - Retrying".
  EXPECT_EQ(CountOccurrences(log, "Loop: \"p\" - Failed (" + std::to_string(c.error) + ")\r\n"), c.failed_lines);
  EXPECT_EQ(CountOccurrences(log, "- Retrying in 500 ms"), c.retry_lines);
  EXPECT_EQ(CountOccurrences(log, "Loop: \"p\" - Failed - Error"), c.final_lines);
}

// The values follow the order of the fields. In "TwoAttempts" error 5 comes back twice: both
// attempts write a retry line, the final line follows, and no plain failed line appears, hence 0,
// 2, 1. "NoRetries" has the same error but one attempt, so it writes just the failed line.
const AttemptCase kAttemptCases[] = {
    {"Success", 5, 0, false, TRUE, 1, 0, 0, 0},
    {"NotFound", 5, ERROR_FILE_NOT_FOUND, false, FALSE, 1, 1, 0, 0},
    {"PathNotFound", 5, ERROR_PATH_NOT_FOUND, false, FALSE, 1, 1, 0, 0},
    {"NoRetries", 1, ERROR_ACCESS_DENIED, false, FALSE, 1, 1, 0, 0},
    {"Abandoned", 5, ERROR_ACCESS_DENIED, true, FALSE, 1, 0, 0, 0},
    {"TwoAttempts", 2, ERROR_ACCESS_DENIED, false, FALSE, 2, 0, 2, 1},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores. SetUp also uses them in the folder name.
INSTANTIATE_TEST_SUITE_P(Attempts, RetryLoopTest, testing::ValuesIn(kAttemptCases),
                         [](const testing::TestParamInfo<AttemptCase>& info) { return std::string(info.param.name); });

}  // namespace
