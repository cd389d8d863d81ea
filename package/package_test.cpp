/*
 * Checks package writing, opening, extracting, changing and re-keying against exact bytes, counts
 * and result codes. Many tests build a package file in a scratch folder with create, add and
 * close, then read the raw bytes or open it again; others work on a package record in memory and
 * look at its content stream directly. The first group covers header, key, layout and damaged
 * input, the second covers entry records and the life of a package up to its close. The process
 * log, the macro table and the package password belong to the whole process, so tests that open
 * the log or define a macro also undo that.
 */
#include "package/package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "package/package_extract.h"
#include "package/package_format.h"
#include "package/package_test_util.h"
#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/macro_table.h"
#include "runtime/md5.h"
#include "runtime/process_log.h"

using namespace package_test;

namespace {

// Lets a unique_ptr release a package through VYNPackageDelete, also when a failed ASSERT leaves
// the test early.
struct PackageDeleter {
  void operator()(VYNPACKAGE* package) const { VYNPackageDelete(package); }
};
using PackagePtr = std::unique_ptr<VYNPACKAGE, PackageDeleter>;

// Uses EXPECT because an ASSERT cannot return from a function with a result; after a failed read
// the caller goes on with whatever bytes came back.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(path, &bytes)) << path;
  return bytes;
}

// A file shorter than the header gives an all-zero header instead of a read past its end, so the
// field checks fail cleanly. The plain copy works because the struct is packed to the stored 176
// bytes.
PackageHeader HeaderOf(const std::string& bytes) {
  PackageHeader header{};
  if (bytes.size() >= sizeof(header)) memcpy(&header, bytes.data(), sizeof(header));
  return header;
}

// Writes the sample tree, packs it with the given flags and password into
// a package file and returns its path.
std::string PackSample(const ScratchFolder& scratch, uint32_t flags, const char* password,
                       const char* customText = nullptr) {
  std::string source = scratch / "source";
  CreateDirectoryA(source.c_str(), nullptr);
  WriteTree(source, SampleTree());
  std::string file = scratch / "sample.pkg";
  PackagePtr package(VYNPackageCreate(flags, file.c_str(), VYNPKG_TYPE_MULTIPLE, password));
  EXPECT_NE(package, nullptr);
  if (!package) return file;
  // Copied without a length check: the custom texts passed in this file have at most 64
  // characters, which leaves room for the NUL. It has to be set before the close that writes the
  // header.
  if (customText) strcpy(package->customText, customText);
  EXPECT_TRUE(AddTree(package.get(), source));
  // The file is complete only after this close, so the path is returned for reading after it; the
  // record itself is released on return.
  EXPECT_EQ(VYNPackageClose(package.get(), nullptr, 0), 1);
  return file;
}

}  // namespace

TEST(PackageFormat, EmptyEntryPackageIsTheHeaderAlone) {
  ScratchFolder scratch("empty");
  std::string file = scratch / "empty.pkg";
  PackagePtr package(VYNPackageCreate(VYNPKG_TAGGED, file.c_str(), VYNPKG_TYPE_MULTIPLE, ""));
  ASSERT_NE(package, nullptr);
  // The last argument asks for a forced close, here for a package that got no entries.
  ASSERT_EQ(VYNPackageClose(package.get(), nullptr, 1), 1);
  std::string bytes = ReadAll(file);
  ASSERT_EQ(bytes.size(), kPackageHeaderSize);
  PackageHeader header = HeaderOf(bytes);
  // Eleven bytes are compared, so the NUL after the ten characters is checked as part of the
  // magic.
  EXPECT_EQ(memcmp(header.magic, "VYNPACKAGE", 11), 0);
  EXPECT_EQ(strlen(header.id), 36u);
  // The version is spelled out in numbers, so changing one of the kPackageWriter constants makes
  // this test fail.
  EXPECT_EQ(header.versionMajor, 3u);
  EXPECT_EQ(header.versionMinor, 1u);
  EXPECT_EQ(header.build, 707u);
  EXPECT_EQ(header.kind, 1u);
  EXPECT_EQ(header.flags, VYNPKG_TAGGED);
  EXPECT_EQ(header.entryCount, 0u);
  EXPECT_EQ(header.totalBytes, 0.0);
  // Opening it gives a package with no entries.
  PackagePtr opened(VYNPackageOpen(file.c_str(), "", nullptr, 0));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->stream.size, 0u);
}

// The flags given add up to 0x60000012. The stored mask 0xFFFF leaves 0x12, and clearing 0x10
// leaves 0x2, which is VYNPKG_COMPRESS alone.
TEST(PackageFormat, WriterOnlyFlagsNeverReachTheStoredHeader) {
  ScratchFolder scratch("flags");
  std::string file = scratch / "flags.pkg";
  PackagePtr package(VYNPackageCreate(VYNPKG_COMPRESS | 0x10 | VYNPKG_ENSUREVYNRULES | kPackageFileBacked,
                                      file.c_str(), VYNPKG_TYPE_MULTIPLE, ""));
  ASSERT_NE(package, nullptr);
  ASSERT_TRUE(VYNPackageAddData(package.get(), "\\a.txt", VYNPKG_CONTENT_TYPE_FILE, "abc", 3));
  ASSERT_EQ(VYNPackageClose(package.get(), nullptr, 0), 1);
  PackageHeader header = HeaderOf(ReadAll(file));
  EXPECT_EQ(header.flags, VYNPKG_COMPRESS);
  EXPECT_EQ(header.entryCount, 1u);
  // The total counts the plain data bytes of the entry, not what compression makes of them.
  EXPECT_EQ(header.totalBytes, 3.0);
}

// Runs through the branches of MakePackageKey with one reused buffer, so a key left over from the
// call before would show up in the next comparison.
TEST(PackageFormat, PackageKeyDerivation) {
  char key[kPackageKeySize];
  MakePackageKey(key, "abc", 0);
  EXPECT_STREQ(key, "900150983cd24fb0d6963f7d28e17f72");
  // A negative mode skips the MD5 step, and the text comes back as it was given.
  MakePackageKey(key, "given key", -1);
  EXPECT_STREQ(key, "given key");
  MakePackageKey(key, nullptr, 0);
  EXPECT_STREQ(key, "");
  char process[kPackagePasswordSize];
  GetPackagePassword(process, 0);
  MakePackageKey(key, "", 0);
  EXPECT_STREQ(key, process);
  // Relies on the process password still being the default one when this test runs.
  EXPECT_EQ(strlen(key), kDefaultPackagePasswordLength);
}

TEST(PackageFormat, PlainTextBlockAcceptsPortugueseLettersOnly) {
  EXPECT_TRUE(IsPlainTextBlock("Configura\xE7\xE3o \xA9 \xAE \xC1\xC3\xC9\xCA\xCD\xD3\xD4\xDA", 22));
  // 0x80 is the first value that is not accepted outright and has to be looked up in the list.
  EXPECT_FALSE(IsPlainTextBlock("\x80", 1));
  // One refused byte at the very end is enough to refuse the whole block.
  EXPECT_FALSE(IsPlainTextBlock("abc\xFF", 4));
  EXPECT_FALSE(IsPlainTextBlock("\xE4", 1));  // a-umlaut is not one of the letters
}

// Checks the padding rule at its edges. A length of 16 already fills whole blocks and still grows
// to 24, 15 grows to 16, and 0 and 1 both take one block of 8; the length word adds 4 to each.
TEST(PackageFormat, EncipheredContentLayout) {
  struct Case {
    DWORD length;
    DWORD stored;  // bytes after the header: u32 + padded cipher
  } const cases[] = {{16, 4 + 24}, {15, 4 + 16}, {0, 4 + 8}, {1, 4 + 8}};
  for (const Case& c : cases) {
    std::string plain(c.length, 'x');
    // The block comes from MemAlloc because the call below takes it by address and puts the
    // finished image in its place.
    uint8_t* data = static_cast<uint8_t*>(MemAlloc(c.length));
    memcpy(data, plain.data(), c.length);
    DWORD size = c.length;
    ASSERT_TRUE(VYNPackageWriteSinglePackage("key text", nullptr, &data, &size, VYNPKG_ENCRYPT));
    ASSERT_EQ(size, kPackageHeaderSize + c.stored) << c.length;
    uint32_t storedLength;
    memcpy(&storedLength, data + kPackageHeaderSize, 4);
    // The length word holds the plain length, not the padded one; a reader needs it to know where
    // the padding starts.
    EXPECT_EQ(storedLength, c.length);
    PackageHeader header;
    memcpy(&header, data, sizeof(header));
    EXPECT_EQ(header.kind, 0u);
    // A single content counts as one entry, even in the case where it is empty.
    EXPECT_EQ(header.entryCount, 1u);
    EXPECT_EQ(header.totalBytes, static_cast<double>(c.length));
    MemFree(data);
  }
}

// Shows that compression comes before encipherment: the word after the header is the size of the
// compressed block, which is far below the 70000 plain bytes.
TEST(PackageFormat, CompressedAndEncipheredLayout) {
  std::string plain;
  for (int i = 0; i < 5000; i++) plain += "repeated text ";
  uint8_t* data = static_cast<uint8_t*>(MemAlloc(plain.size()));
  memcpy(data, plain.data(), plain.size());
  DWORD size = static_cast<DWORD>(plain.size());
  ASSERT_TRUE(VYNPackageWriteSinglePackage("k", nullptr, &data, &size, VYNPKG_ENCRYPT | VYNPKG_COMPRESS));
  uint32_t compressedLength;
  memcpy(&compressedLength, data + kPackageHeaderSize, 4);
  EXPECT_LT(compressedLength, plain.size());
  // The compressed block, with its own length word inside, is what gets padded, so the image is
  // header, 4 bytes, and the padded blocks.
  EXPECT_EQ(size, kPackageHeaderSize + 4 + (compressedLength & ~7u) + 8);
  // Undo the transforms by hand.
  DWORD rest = size - kPackageHeaderSize;
  // The transforms free the block they are given, so they work on a copy and the image in data
  // stays valid until it is freed below.
  uint8_t* block = static_cast<uint8_t*>(MemAlloc(rest));
  memcpy(block, data + kPackageHeaderSize, rest);
  // The key text "k" works here unchanged, so VYNPackageWriteSinglePackage takes a finished key
  // and not a password to be hashed.
  ASSERT_TRUE(PackageDecipher(&block, &rest, "k"));
  ASSERT_TRUE(PackageInflate(&block, &rest));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), rest), plain);
  MemFree(block);
  MemFree(data);
}

// Packs one tree under several flag sets and expects the same tree back, once from disk and once
// from a file table. An empty password together with VYNPKG_ENCRYPT covers the process package
// password.
TEST(PackageFormat, RoundTripOfAFolderTree) {
  struct Case {
    uint32_t flags;
    const char* password;
  } const cases[] = {
      {0, ""},
      {VYNPKG_TAGGED, ""},
      {VYNPKG_COMPRESS, ""},
      {VYNPKG_ENCRYPT, ""},
      {VYNPKG_ENCRYPT, "senha secreta"},
      {VYNPKG_COMPRESS | VYNPKG_ENCRYPT | VYNPKG_TAGGED, "senha secreta"},
      {VYNPKG_COMPRESS | VYNPKG_ENCRYPT | VYNPKG_TAGGED | kPackageFileBacked, "senha secreta"},
      {VYNPKG_COMPRESS | VYNPKG_TAGGED | kPackageFileBacked, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " password \"" << c.password << "\"");
    ScratchFolder scratch("roundtrip");
    std::string file = PackSample(scratch, c.flags, c.password, "Etiqueta do pacote");
    PackageHeader header = HeaderOf(ReadAll(file));
    // kPackageFileBacked lies above the low 16 bits, so the file-backed cases store the same flags
    // as the cases without it, for example 0xE for the full set.
    EXPECT_EQ(header.flags, c.flags & kPackageStoredFlagsMask);
    EXPECT_EQ(header.entryCount, 6u);  // files only

    PackagePtr opened(VYNPackageOpen(file.c_str(), c.password, nullptr, 0));
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened->customText, "Etiqueta do pacote");
    std::string target = scratch / "target";
    // With no table given, the entries are written as files below the target folder.
    ASSERT_EQ(VYNPackageExtract(opened.get(), nullptr, nullptr, target.c_str(), "*", "", "", 0), 0);
    EXPECT_EQ(ReadTree(target), SampleTree());

    // The same entries into a file table.
    KeyedListHolder table;
    // With a table given, the root is only the front part of the entry names; the lookup below
    // joins it with the relative path in the same way.
    ASSERT_EQ(VYNPackageExtract(opened.get(), nullptr, table.List(), "C:\\root", "*", "", "", 0), 0);
    for (const auto& [relative, bytes] : SampleTree()) {
      // A path ending in a backslash is a folder of the sample tree and has no bytes to compare.
      if (relative.back() == '\\') continue;
      LONG position = table->FindString(("C:\\root" + relative).c_str(), 0);
      ASSERT_GE(position, 0) << relative;
      LLITEM* node = table->GetNodeAt(position);
      // The node keeps the byte count in user2, and building the string with that count keeps NUL
      // bytes in the comparison.
      EXPECT_EQ(std::string(static_cast<char*>(node->data), node->user2), bytes) << relative;
    }
  }
}

// A wrong password has to fail at the open, before anything is extracted. The empty password is a
// wrong one too, because it stands for the process package password.
TEST(PackageFormat, WrongPasswordIsRefused) {
  ScratchFolder scratch("wrongpw");
  std::string file = PackSample(scratch, VYNPKG_ENCRYPT | VYNPKG_COMPRESS | VYNPKG_TAGGED, "certa");
  EXPECT_EQ(VYNPackageOpen(file.c_str(), "errada", nullptr, 0), nullptr);
  EXPECT_EQ(VYNPackageOpen(file.c_str(), "", nullptr, 0), nullptr);
  PackagePtr right(VYNPackageOpen(file.c_str(), "certa", nullptr, 0));
  EXPECT_NE(right, nullptr);
}

// Uses the full 64 characters, so the text fills the enciphered block and the terminator after it
// is the only thing that ends it.
TEST(PackageFormat, CustomTextOfSixtyFourCharactersComesBackWhole) {
  ScratchFolder scratch("custom");
  std::string text(64, 'a');
  // Puts a byte above 0x7F into the text; 0xE7 is one of those IsPlainTextBlock accepts.
  text[10] = '\xE7';
  std::string file = PackSample(scratch, VYNPKG_ENCRYPT, "p", text.c_str());
  std::string bytes = ReadAll(file);
  EXPECT_NE(std::string(bytes.data() + kPackageCustomTextOffset, 64), text);  // stored enciphered
  // The custom text starts at 75 and 64 bytes are enciphered, so byte 139 is the NUL that stays
  // plain.
  EXPECT_EQ(bytes[139], 0);
  PackagePtr opened(VYNPackageOpen(file.c_str(), "p", nullptr, 0));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(std::string(opened->customText), text);
}

// Cuts and alters packages under five flag sets. A cut may be noticed at the open or only during
// extraction, so both are tried and either failure counts.
TEST(PackageFormat, DamagedPackagesAreRefusedSafely) {
  for (uint32_t flags : {VYNPKG_TAGGED, 0u, VYNPKG_COMPRESS | VYNPKG_TAGGED,
                         VYNPKG_ENCRYPT | VYNPKG_COMPRESS | VYNPKG_TAGGED, VYNPKG_ENCRYPT}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    ScratchFolder scratch("damaged");
    std::string original = ReadAll(PackSample(scratch, flags, "pw"));
    std::string damaged = scratch / "damaged.pkg";
    // A cut without mustFail is still opened and extracted, but its result is not judged; a bare
    // header may pass as an empty package.
    struct Cut {
      const char* what;
      size_t length;
      bool mustFail;
    } const cuts[] = {
        {"no header", 0, true},
        {"cut header", 100, true},
        {"header only", kPackageHeaderSize, false},
        {"cut table", kPackageHeaderSize + 9, true},
        {"cut body", kPackageHeaderSize + (original.size() - kPackageHeaderSize) / 2, true},
        {"last byte missing", original.size() - 1, true},
    };
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(cut.what);
      ASSERT_TRUE(WriteFileBytes(damaged, original.substr(0, cut.length)));
      PackagePtr opened(VYNPackageOpen(damaged.c_str(), "pw", nullptr, 0));
      KeyedListHolder table;
      // A refused open is given the code -1, so the check below treats it like a failed
      // extraction.
      int code = opened ? VYNPackageExtract(opened.get(), nullptr, table.List(), "C:\\out", "*", "", "", 0) : -1;
      if (cut.mustFail) {
        EXPECT_NE(code, 0);
      }
    }
    // Flipped bytes anywhere: opening or extracting may fail or succeed with
    // other bytes, but never reads outside the content.
    for (size_t at = 0; at < original.size(); at += 1 + original.size() / 97) {
      // The step is larger than a 97th of the file, so at most 97 positions are tried whatever the
      // size; 9700 bytes give a step of 101 and 97 positions.
      std::string flipped = original;
      // XOR with a value other than zero changes the byte whatever it held before.
      flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
      ASSERT_TRUE(WriteFileBytes(damaged, flipped));
      PackagePtr opened(VYNPackageOpen(damaged.c_str(), "pw", nullptr, 0));
      if (opened) {
        KeyedListHolder table;
        VYNPackageExtract(opened.get(), nullptr, table.List(), "C:\\x", "*", "", "", 0);
        // Without table and target the entry goes to memory, which takes the altered bytes through
        // the single-entry way out as well.
        VYNPackageExtract(opened.get(), nullptr, nullptr, nullptr, "\\data.bin", "", "", 0);
      }
    }
  }
}

TEST(PackageFormat, HugeLengthsInsideTheContentAreRefused) {
  // Each content is one untagged record with a false length. In the last case the path length 5
  // covers the type character and "\a.b", and the data length says 4 where 3 bytes are left, so it
  // is wrong by just one.
  struct Case {
    const char* what;
    std::string content;
  } const cases[] = {
      {"path length", std::string("\xFF\xFF\xFF\x7F" "1abc", 8)},
      {"data length", std::string("\x05\0\0\0" "1\\a.b" "\xF0\xFF\xFF\xFF" "xyz", 16)},
      {"data length just past the end", std::string("\x05\0\0\0" "1\\a.b" "\x04\0\0\0" "xyz", 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VYNPACKAGE package(VYNPKG_TYPE_MULTIPLE, 0);
    // Preparing succeeds because flags 0 mean no transform to undo; the false lengths come to
    // light when the extraction walks the records.
    ASSERT_TRUE(VYNPackagePrepareContents(&package, c.content.data(), 0, static_cast<DWORD>(c.content.size()), nullptr));
    KeyedListHolder table;
    EXPECT_NE(VYNPackageExtract(&package, nullptr, table.List(), "C:\\x", "*", "", "", kExtractRecursive), 0);
    // The refused record must not leave a half-made node in the table.
    EXPECT_EQ(table->Count(), 0);
  }
  // A compressed content whose stored length claims more than any zlib
  // stream of its size can give is refused before allocating.
  uint8_t* block = static_cast<uint8_t*>(MemAlloc(12));
  // The first four bytes are the stored length and the other eight the stream. Eight bytes allow
  // at most 8 * 1032 + 64 = 8320, far below the length claimed.
  memcpy(block, "\xFF\xFF\xFF\xFF\x78\xDA\x03\x00\x00\x00\x00\x01", 12);
  DWORD size = 12;
  EXPECT_FALSE(PackageInflate(&block, &size));
  // PackageInflate has already freed the block on failure, so the test must not free it again.
  EXPECT_EQ(block, nullptr);
}

// A content that cannot be deciphered or inflated names the step that failed
// in the log before the open fails.
TEST(PackageFormat, ContentThatCannotBeUnwrappedNamesTheFailedStep) {
  ScratchFolder scratch("unwrap");
  const std::string logPath = scratch / "unwrap.log";
  ASSERT_EQ(LogOpen(GetProcessLog(), logPath.c_str(), TRUE), 1);
  // The first content has 5 bytes after its length word, which is not a whole number of 8-byte
  // blocks. The second claims 5 bytes from a stream of 8, which is within the size limit, so the
  // stream itself has to be refused.
  struct Case {
    const char* what;
    uint32_t flags;
    std::string content;
    const char* line;
  } const cases[] = {
      {"enciphered rest not whole blocks", VYNPKG_ENCRYPT, std::string("\x05\0\0\0" "abcde", 9),
       "VYNPackageDecompressData: [FAILED] \"unwrap-1.pkg\" - Unable to decrypt"},
      {"stream that is no zlib stream", VYNPKG_COMPRESS, std::string("\x05\0\0\0" "abcdefgh", 12),
       "VYNPackageDecompressData: [FAILED] \"unwrap-2.pkg\" - Unable to decompress"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VYNPACKAGE package(VYNPKG_TYPE_MULTIPLE, 0);
    // The number in the name ties each log line to its case, since both cases write to the same
    // log.
    snprintf(package.name, sizeof(package.name), "unwrap-%d.pkg", ++serial);
    // PackageDecipher refuses an empty key before it looks at the lengths, so a key is set to let
    // the block check decide.
    strcpy(package.key, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(VYNPackagePrepareContents(&package, c.content.data(), c.flags,
                                        static_cast<DWORD>(c.content.size()), nullptr),
              0);
  }
  LogClose(GetProcessLog());
  const std::string log = ReadAll(logPath);
  // Counts again from 1 so that the names match those of the first loop.
  serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t step = log.find(c.line);
    EXPECT_NE(step, std::string::npos) << log;
    char failed[128];
    snprintf(failed, sizeof(failed), "Unable to VYNPackagePrepareInputData - Package: \"unwrap-%d.pkg\"", ++serial);
    const size_t prepare = log.find(failed);
    EXPECT_NE(prepare, std::string::npos) << log;
    // A later position in the log means a later line: the step that failed is named before the
    // failure of the whole preparation.
    EXPECT_GT(prepare, step) << log;
  }
}

// Tries four bad entries after a good one and compares content, entry count and log. A refusal
// must not leave part of a record behind, because the records follow each other without an index.
TEST(PackageEntries, InvalidNamesAndTypesAreRefusedAndLeaveTheContent) {
  VYNPACKAGE* package = VYNPackageCreate(VYNPKG_TAGGED, "memory.pkg", VYNPKG_TYPE_MULTIPLE, "");
  ASSERT_NE(package, nullptr);
  ASSERT_TRUE(VYNPackageAddData(package, "\\ok.txt", VYNPKG_CONTENT_TYPE_FILE, "1234", 4));
  std::string before(reinterpret_cast<char*>(package->stream.content), package->stream.size);
  // Each refusal writes one log line.
  ScratchFolder scratch("invalid");
  const std::string logPath = scratch / "invalid.log";
  ASSERT_EQ(LogOpen(GetProcessLog(), logPath.c_str(), TRUE), 1);
  EXPECT_FALSE(VYNPackageAddData(package, "\\dir\\bad:name.txt", VYNPKG_CONTENT_TYPE_FILE, "x", 1));
  // The directive after the name does not hide the bad character, because the name is tested up to
  // the first directive.
  EXPECT_FALSE(VYNPackageAddData(package, "\\dir\\bad?.txt:opt(nofail)", VYNPKG_CONTENT_TYPE_FILE, "x", 1));
  EXPECT_FALSE(VYNPackageAddData(package, "\\typed.txt", '2', "x", 1));
  // IsValidPackageEntryName does not test a path without a backslash, so the empty name has to be
  // caught separately.
  EXPECT_FALSE(VYNPackageAddData(package, "", VYNPKG_CONTENT_TYPE_FILE, "x", 1));
  LogClose(GetProcessLog());
  const std::string log = ReadAll(logPath);
  size_t lines = 0;
  for (size_t at = log.find("[FAILED]"); at != std::string::npos; at = log.find("[FAILED]", at + 1)) ++lines;
  EXPECT_EQ(lines, 4u) << log;
  size_t named = 0;
  const std::string invalidName = "Unable to write Relative Path - SystemError: 123";
  for (size_t at = log.find(invalidName); at != std::string::npos; at = log.find(invalidName, at + 1)) ++named;
  // Four refusals but three of these lines: the entry with type '2' has a valid name and is
  // refused for its type. 123 is the Windows error for an invalid name.
  EXPECT_EQ(named, 3u) << log;  // the empty name too
  EXPECT_EQ(std::string(reinterpret_cast<char*>(package->stream.content), package->stream.size), before);
  EXPECT_EQ(package->header.entryCount, 1u);
  // Directives after a valid name are fine; a folder entry leaves the count.
  EXPECT_TRUE(VYNPackageAddData(package, "\\dir\\good.txt:opt(nofail)", VYNPKG_CONTENT_TYPE_FILE, "x", 1));
  EXPECT_TRUE(VYNPackageAddData(package, "\\dir", VYNPKG_CONTENT_TYPE_FOLDER, nullptr, 0));
  EXPECT_EQ(package->header.entryCount, 2u);
  // Four bytes of the first file and one of the second; the folder adds nothing.
  EXPECT_EQ(package->header.totalBytes, 5.0);
  // Tagged framing of a folder entry: tags and path record only.
  const char* tail = reinterpret_cast<char*>(package->stream.content) + package->stream.size - 15;
  // The record is 3 bytes of opening tag, 4 of length, 5 of type and path, and 3 of closing tag,
  // 15 in all. The length 5 includes the type character in front of "\dir".
  EXPECT_EQ(std::string(tail, 15), std::string("//{\x05\0\0\0" "0\\dir}//", 15));
  VYNPackageDelete(package);

  VYNPACKAGE* single = VYNPackageCreate(0, "single.pkg", VYNPKG_TYPE_SINGLE, "");
  // A single-content package has no entry records, so adding one is refused.
  EXPECT_FALSE(VYNPackageAddData(single, "\\a", VYNPKG_CONTENT_TYPE_FILE, "x", 1));
  VYNPackageDelete(single);
}

// Without tags, nothing separates the records but their lengths: 4 + 3 + 4 + 2 bytes for the file
// and 4 + 3 for the folder, which has no data length, make 20.
TEST(PackageEntries, UntaggedEntriesFollowEachOther) {
  VYNPACKAGE package(VYNPKG_TYPE_MULTIPLE, 0);
  ASSERT_TRUE(VYNPackageAddData(&package, "\\a", VYNPKG_CONTENT_TYPE_FILE, "xy", 2));
  ASSERT_TRUE(VYNPackageAddData(&package, "\\f", VYNPKG_CONTENT_TYPE_FOLDER, nullptr, 0));
  std::string expected("\x03\0\0\0" "1\\a" "\x02\0\0\0" "xy" "\x03\0\0\0" "0\\f", 20);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(package.stream.content), package.stream.size), expected);
}

// With VYNPKG_ENSUREVYNRULES a page file must begin with the UTF-8 mark. The upper-case extension
// shows that case does not matter, and the image passes without a mark.
TEST(PackageEntries, Utf8RuleForPageFiles) {
  ScratchFolder scratch("rules");
  std::string page = scratch / "PAGE.HTML";
  std::string marked = scratch / "marked.js";
  std::string other = scratch / "image.png";
  WriteFileBytes(page, "<html></html>");
  WriteFileBytes(marked, "\xEF\xBB\xBFvar x;");
  WriteFileBytes(other, "\x89PNG");
  VYNPACKAGE* ruled = VYNPackageCreate(VYNPKG_ENSUREVYNRULES, "r.pkg", VYNPKG_TYPE_MULTIPLE, "");
  EXPECT_FALSE(VYNPackageAddFile(ruled, "\\PAGE.HTML", page.c_str()));
  EXPECT_TRUE(VYNPackageAddFile(ruled, "\\marked.js", marked.c_str()));
  EXPECT_TRUE(VYNPackageAddFile(ruled, "\\image.png", other.c_str()));
  EXPECT_EQ(ruled->header.entryCount, 2u);
  VYNPackageDelete(ruled);
  // The same unmarked page is accepted once the flag is not set, so the refusal above came from
  // the rule.
  VYNPACKAGE* free = VYNPackageCreate(0, "f.pkg", VYNPKG_TYPE_MULTIPLE, "");
  EXPECT_TRUE(VYNPackageAddFile(free, "\\PAGE.HTML", page.c_str()));
  // A source file that cannot be found adds no entry, and the count below stays at 1.
  EXPECT_FALSE(VYNPackageAddFile(free, "\\missing.txt", (scratch / "missing.txt").c_str()));
  EXPECT_EQ(free->header.entryCount, 1u);
  VYNPackageDelete(free);
}

// Changes entries of a record in memory: data replaces an entry, null data removes it. Count and
// total have to follow along, from 3 + 4 = 7 bytes down to 3 after the second entry is gone.
TEST(PackageEntries, ChangeEntryRemovesAndReplaces) {
  VYNPACKAGE package(VYNPKG_TYPE_MULTIPLE, VYNPKG_TAGGED);
  ASSERT_TRUE(VYNPackageAddData(&package, "\\a.txt", VYNPKG_CONTENT_TYPE_FILE, "aaa", 3));
  ASSERT_TRUE(VYNPackageAddData(&package, "\\b.txt", VYNPKG_CONTENT_TYPE_FILE, "bbbb", 4));
  std::string before(reinterpret_cast<char*>(package.stream.content), package.stream.size);
  // A path that matches nothing still returns 0, so callers cannot tell from the result whether an
  // entry was changed.
  EXPECT_EQ(VYNPackageChangeEntry(&package, "\\missing.txt", nullptr, 0, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(package.stream.content), package.stream.size), before);
  EXPECT_EQ(VYNPackageChangeEntry(&package, "\\a.txt", "new", 3, 0), 0);
  EXPECT_EQ(package.header.entryCount, 2u);
  EXPECT_EQ(package.header.totalBytes, 7.0);
  // Extraction without table and target leaves the entry's bytes in extractedData and
  // extractedSize of the package.
  EXPECT_EQ(VYNPackageExtract(&package, nullptr, nullptr, nullptr, "\\a.txt", "", "", 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(package.extractedData), package.extractedSize), "new");
  EXPECT_EQ(VYNPackageChangeEntry(&package, "\\b.txt", nullptr, 0, 0), 0);
  EXPECT_EQ(package.header.entryCount, 1u);
  EXPECT_EQ(package.header.totalBytes, 3.0);
}

// The entry is stored with the macro in its path and looked up by the expanded path, so
// "\lib\a.txt" has to match "\%PackageChangeFolder%\a.txt".
TEST(PackageEntries, ChangeEntryOfAPathHoldingADefinedMacro) {
  ASSERT_EQ(DefineMacro("PackageChangeFolder", "lib"), 1);
  // The macro table is the process's: the macro goes however the test ends.
  struct MacroRemoval {
    // A minus sign before the name removes the macro. The object is declared before the package
    // and so is destroyed after it, which keeps the macro defined for the package's whole life.
    ~MacroRemoval() { DefineMacro("-PackageChangeFolder", nullptr); }
  } removal;
  VYNPACKAGE package(VYNPKG_TYPE_MULTIPLE, VYNPKG_TAGGED);
  ASSERT_TRUE(VYNPackageAddData(&package, "\\%PackageChangeFolder%\\a.txt", VYNPKG_CONTENT_TYPE_FILE, "aaa", 3));
  ASSERT_TRUE(VYNPackageAddData(&package, "\\b.txt", VYNPKG_CONTENT_TYPE_FILE, "bb", 2));
  // Every block the walk takes it gives back once: a path block freed twice
  // would count one block too few.
  LONG blocks = LiveHeapBlocks();
  // Walks all the entries without a match, so every path gets expanded and released while nothing
  // is changed.
  EXPECT_EQ(VYNPackageChangeEntry(&package, "\\lib\\missing.txt", nullptr, 0, 0), 0);
  EXPECT_EQ(LiveHeapBlocks(), blocks);
  EXPECT_EQ(VYNPackageChangeEntry(&package, "\\lib\\a.txt", nullptr, 0, 0), 0);
  // Removing an entry may replace the content block, but the number of live blocks has to stay the
  // same.
  EXPECT_EQ(LiveHeapBlocks(), blocks);
  EXPECT_EQ(package.header.entryCount, 1u);
  EXPECT_EQ(package.header.totalBytes, 2.0);
  EXPECT_EQ(VYNPackageExtract(&package, nullptr, nullptr, nullptr, "\\b.txt", "", "", 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(package.extractedData), package.extractedSize), "bb");
}

// Changes an entry in a compressed package that is itself an entry of another one. The new data is
// longer than the old, so the inner image has to be rebuilt and the length of its record in the
// outer package has to change with it.
TEST(PackageEntries, ChangeEntryInsideANestedPackage) {
  VYNPACKAGE inner(VYNPKG_TYPE_MULTIPLE, VYNPKG_TAGGED | VYNPKG_COMPRESS);
  // These records are made directly and not by VYNPackageCreate with a password, so their keys are
  // set by hand; inner and outer both use the process package password.
  MakePackageKey(inner.key, "", 0);
  ASSERT_TRUE(VYNPackageAddData(&inner, "\\a.txt", VYNPKG_CONTENT_TYPE_FILE, "old", 3));
  uint8_t* image = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(VYNPackageBuildImage(&inner, &image, &size));
  VYNPACKAGE outer(VYNPKG_TYPE_MULTIPLE, VYNPKG_TAGGED);
  MakePackageKey(outer.key, "", 0);
  ASSERT_TRUE(VYNPackageAddData(&outer, "\\first.txt", VYNPKG_CONTENT_TYPE_FILE, "1", 1));
  ASSERT_TRUE(VYNPackageAddData(&outer, "\\lib.pkg", VYNPKG_CONTENT_TYPE_FILE, image, size));
  // The image can be freed here because the outer package holds its own copy of the entry's data.
  MemFree(image);
  // The path runs on past the name of the nested package, and the recursive flag lets the change
  // follow it inside.
  EXPECT_EQ(VYNPackageChangeEntry(&outer, "\\lib.pkg\\a.txt", "brand new", 9, kPackageChangeRecursive), 0);
  EXPECT_EQ(outer.header.entryCount, 2u);
  ASSERT_EQ(VYNPackageExtract(&outer, nullptr, nullptr, nullptr, "\\lib.pkg\\a.txt", "", "", kExtractRecursive), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(outer.extractedData), outer.extractedSize), "brand new");
  // The entry in front of the rebuilt one must come through unchanged.
  ASSERT_EQ(VYNPackageExtract(&outer, nullptr, nullptr, nullptr, "\\first.txt", "", "", 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(outer.extractedData), outer.extractedSize), "1");
}

// VYNPackageChangePassword works on keys and not on passwords, so both are derived first with the
// mode that opening by password uses. Opening the result with each password shows which key is in
// force.
TEST(PackageEntries, ChangePasswordRekeysAnImage) {
  ScratchFolder scratch("rekey");
  std::string file = PackSample(scratch, VYNPKG_ENCRYPT | VYNPKG_COMPRESS | VYNPKG_TAGGED, "old", "R\xF3tulo");
  std::string bytes = ReadAll(file);
  char oldKey[kPackageKeySize], newKey[kPackageKeySize];
  MakePackageKey(oldKey, "old", 0);
  MakePackageKey(newKey, "new", 0);
  uint8_t* image = static_cast<uint8_t*>(MemAlloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  DWORD size = static_cast<DWORD>(bytes.size());
  ASSERT_TRUE(VYNPackageChangePassword(newKey, &size, &image, oldKey));
  std::string rekeyed = scratch / "rekeyed.pkg";
  WriteFileBytes(rekeyed, std::string(reinterpret_cast<char*>(image), size));
  EXPECT_EQ(VYNPackageOpen(rekeyed.c_str(), "old", nullptr, 0), nullptr);
  PackagePtr opened(VYNPackageOpen(rekeyed.c_str(), "new", nullptr, 0));
  ASSERT_NE(opened, nullptr);
  EXPECT_STREQ(opened->customText, "R\xF3tulo");
  // No new key: plain content and custom text.
  ASSERT_TRUE(VYNPackageChangePassword(nullptr, &size, &image, newKey));
  // Without a new key the encipher flag has to go as well, or a reader would try to decipher plain
  // content.
  PackageHeader header;
  memcpy(&header, image, sizeof(header));
  EXPECT_EQ(header.flags & VYNPKG_ENCRYPT, 0u);
  EXPECT_STREQ(header.customText, "R\xF3tulo");
  MemFree(image);
}

// A wrong old key must be noticed before anything is replaced, both when a new key is given and
// when encipherment is to be removed; size and bytes are compared to prove it.
TEST(PackageEntries, ChangePasswordWithAWrongOldKeyChangesNothing) {
  ScratchFolder scratch("rekeywrong");
  std::string file = PackSample(scratch, VYNPKG_ENCRYPT | VYNPKG_COMPRESS, "old", "Etiqueta");
  std::string bytes = ReadAll(file);
  char wrongKey[kPackageKeySize], newKey[kPackageKeySize];
  MakePackageKey(wrongKey, "wrong", 0);
  MakePackageKey(newKey, "new", 0);
  uint8_t* image = static_cast<uint8_t*>(MemAlloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  DWORD size = static_cast<DWORD>(bytes.size());
  EXPECT_EQ(VYNPackageChangePassword(newKey, &size, &image, wrongKey), 0);
  EXPECT_EQ(VYNPackageChangePassword(nullptr, &size, &image, wrongKey), 0);
  ASSERT_EQ(size, bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image), size), bytes);
  MemFree(image);
  // The call works on the image in memory, so the file still opens with its old password.
  PackagePtr opened(VYNPackageOpen(file.c_str(), "old", nullptr, 0));
  EXPECT_NE(opened, nullptr);
}

TEST(PackageEntries, ClosingWithoutChangesWritesNothingButDropsProvisionalFiles) {
  ScratchFolder scratch("close");
  std::string file = scratch / "never.pkg";
  std::string provisional = scratch / "provisional.txt";
  WriteFileBytes(provisional, "temp");
  VYNPACKAGE* package = VYNPackageCreate(0, file.c_str(), VYNPKG_TYPE_MULTIPLE, "");
  package->modified = FALSE;
  package->provisional->InsertString(provisional.c_str(), 0, kListAppend, nullptr, nullptr);
  // The unmodified package closes with success though it writes no file; the file listed as
  // provisional is deleted all the same.
  EXPECT_EQ(VYNPackageClose(package, nullptr, 0), 1);
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(FileExists(provisional));
  VYNPackageDelete(package);
}

TEST(PackageEntries, AFailedCloseOfAFileBackedPackageLeavesItsFileToLaterCloses) {
  ScratchFolder scratch("closefail");
  std::string file = scratch / "built.pkg";
  VYNPACKAGE* package =
      VYNPackageCreate(VYNPKG_TAGGED | VYNPKG_COMPRESS | kPackageFileBacked, file.c_str(), VYNPKG_TYPE_MULTIPLE, "");
  ASSERT_NE(package, nullptr);
  ASSERT_TRUE(VYNPackageAddData(package, "\\a.txt", VYNPKG_CONTENT_TYPE_FILE, "abc", 3));
  // The package's file can be read but no longer written: the close fails.
  VFSCloseHandle(&package->stream.file);
  package->stream.file = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
  // From here on the package holds a read-only handle to its own file, so the write made by the
  // close has to fail.
  ASSERT_NE(package->stream.file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(VYNPackageClose(package, nullptr, 0), 0);
  std::string after = ReadAll(file);
  // More than the header is already in the file, which is the content a later close could destroy.
  EXPECT_GT(after.size(), kPackageHeaderSize);
  // The script object's release closes again, forced or not: the file keeps
  // what it holds.
  EXPECT_EQ(VYNPackageClose(package, nullptr, 0), 0);
  // A forced close must not take the empty memory record for the content and write it over the
  // file.
  EXPECT_EQ(VYNPackageClose(package, nullptr, 1), 0);
  EXPECT_EQ(ReadAll(file), after);
  VYNPackageDelete(package);
  // Deleting the record must leave the file alone too.
  EXPECT_EQ(ReadAll(file), after);
}

// A record made on a file whose file a close has already taken holds no
// entries in memory: reading or changing entries is refused as for a package
// that is not there, not answered from an empty record.
TEST(PackageEntries, EntriesOfAFileBackedPackageWhoseFileIsClosedAreRefused) {
  ScratchFolder scratch("closedentries");
  std::string file = scratch / "built.pkg";
  VYNPACKAGE* package =
      VYNPackageCreate(VYNPKG_TAGGED | VYNPKG_COMPRESS | kPackageFileBacked, file.c_str(), VYNPKG_TYPE_MULTIPLE, "");
  ASSERT_NE(package, nullptr);
  ASSERT_TRUE(VYNPackageAddData(package, "\\a.txt", VYNPKG_CONTENT_TYPE_FILE, "abc", 3));
  // The refusal with code 21 applies before the close as well, because the entry went to the file
  // and is not held in memory.
  EXPECT_EQ(VYNPackageExtract(package, nullptr, nullptr, nullptr, "\\a.txt", "", "", 0), 21);
  EXPECT_EQ(VYNPackageChangeEntry(package, "\\a.txt", nullptr, 0, 0), 21);
  ASSERT_EQ(VYNPackageClose(package, nullptr, 0), 1);
  std::string written = ReadAll(file);
  EXPECT_GT(written.size(), kPackageHeaderSize);
  EXPECT_EQ(VYNPackageExtract(package, nullptr, nullptr, nullptr, "\\a.txt", "", "", 0), 21);
  EXPECT_EQ(VYNPackageChangeEntry(package, "\\a.txt", nullptr, 0, 0), 21);
  EXPECT_EQ(VYNPackageChangeEntry(package, "\\a.txt", "new", 3, 0), 21);
  // Closing again after a successful close reports success, unlike after a failed one, and the
  // comparison below shows that it does not write the file anew.
  EXPECT_EQ(VYNPackageClose(package, nullptr, 0), 1);
  VYNPackageDelete(package);
  EXPECT_EQ(ReadAll(file), written);
}
