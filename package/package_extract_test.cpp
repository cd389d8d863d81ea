/*
 * Drives extraction and mounting end to end with packages built in memory, then compares result
 * codes with what reached the disk, a file table, the package's extracted data or the virtual file
 * system. The plain extraction tests own their packages through PackagePtr and write under scratch
 * folders. Where a test needs a package that has a real place on disk, it is written out and
 * opened again. The mount tests share process-wide state, the file table and the mounted record,
 * so their fixture clears both around each test. Hooks, the configured password and the ownership
 * probe are global too, and a test that sets one puts it back.
 */
#include "package/package_extract.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "package/package.h"
#include "package/package_test_util.h"
#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/text.h"
#include "testing/lock_probe.h"

using namespace package_test;

namespace {

// Lets a failed ASSERT leave a test early and still release the record. A record that a mount has
// taken must not sit in a PackagePtr, because the fixture deletes that one.
struct PackageDeleter {
  void operator()(VYNPACKAGE* package) const { VYNPackageDelete(package); }
};
using PackagePtr = std::unique_ptr<VYNPACKAGE, PackageDeleter>;

// The name points at no real file: entries collect in the package's memory stream, and Reopen
// gives the record a real path when one is needed.
PackagePtr MemoryPackage(uint32_t flags = VYNPKG_TAGGED) {
  return PackagePtr(VYNPackageCreate(flags, "C:\\nowhere\\memory.pkg", VYNPKG_TYPE_MULTIPLE, ""));
}

// An empty string stands both for no extracted data and for data of length zero, so a comparison
// with "" does not tell these apart.
std::string Extracted(const VYNPACKAGE* package) {
  return package->extractedData
             ? std::string(reinterpret_cast<const char*>(package->extractedData), package->extractedSize)
             : std::string();
}

// Writes a finished package into a file and reopens it, as a loader would.
PackagePtr Reopen(VYNPACKAGE* package, const std::string& file, const char* password) {
  // The record's name decides where the close writes the package, so the place given at creation
  // is replaced first.
  StrCopyBounded(sizeof(package->name) - 1, package->name, file.c_str());
  // EXPECT rather than ASSERT, because a gtest ASSERT can return only from a void function. A
  // failed write therefore still goes on to the open, and callers check the result for null.
  EXPECT_EQ(VYNPackageClose(package, nullptr, 1), 1);
  return PackagePtr(VYNPackageOpen(file.c_str(), password, nullptr, 0));
}

// The read hands out a heap block that is freed here after the copy. "<missing>" keeps an absent
// entry apart from one that exists but is empty.
std::string ReadVFS(const std::string& path) {
  char* data = nullptr;
  DWORD count = 0;
  if (!VFSReadEntryData(path.c_str(), &data, &count)) return "<missing>";
  std::string bytes(data, count);
  MemFree(data);
  return bytes;
}

}  // namespace

TEST(PackageExtract, OutputPathsStayInsideTheDestination) {
  // With no flags the whole entry path is appended; kExtractRoot keeps its last segment, so
  // \a\b.txt gives C:\dest\b.txt; kExtractFile answers the destination itself. Segments such as
  // "..." and ".. " are refused like "..", since Windows drops trailing dots and spaces from
  // names. A colon is refused wherever it stands, as it can name a drive or an alternate stream.
  struct Case {
    const char* entry;
    DWORD flags;
    const char* output;  // null: refused
  } const cases[] = {
      {"\\a\\b.txt", 0, "C:\\dest\\a\\b.txt"},
      {"a/b.txt", 0, "C:\\dest\\a\\b.txt"},
      {"\\a\\b.txt", kExtractRoot, "C:\\dest\\b.txt"},
      {"\\a\\b.txt", kExtractFile, "C:\\dest"},
      {"\\", 0, "C:\\dest"},
      {"", 0, "C:\\dest"},
      {"\\a\\..\\b.txt", 0, nullptr},
      {"\\..\\evil.txt", 0, nullptr},
      {"..", 0, nullptr},
      {"\\a\\...\\b", 0, nullptr},
      {"\\a\\.. \\b", 0, nullptr},
      {"C:\\Windows\\evil.dll", 0, nullptr},
      {"\\\\server\\share\\x", 0, nullptr},
      {"\\a\\b:stream", 0, nullptr},
      {"file://C:/x", 0, nullptr},
  };
  for (const Case& c : cases) {
    char output[MAX_PATH];
    // The destination ends in a backslash here, while the expected paths have a single separator
    // and the bare destination has none at its end, so the join must normalise it.
    int ok = VYNPackageMakeOutputPath("C:\\dest\\", c.entry, output, sizeof(output), c.flags);
    if (c.output) {
      EXPECT_EQ(ok, 1) << c.entry;
      EXPECT_STREQ(output, c.output) << c.entry;
    } else {
      // gtest evaluates the streamed text only when the check fails, which means the call answered
      // nonzero and filled the buffer; after a refusal it is not read.
      EXPECT_EQ(ok, 0) << c.entry << " -> " << output;
    }
  }
}

TEST(PackageExtract, EntriesThatClimbOutAreRefusedAndWriteNothingOutside) {
  // The last entry has a harmless path of its own; the ".." comes from the name parameter of its
  // file directive. It shows that the check must also cover the path after the directives have
  // been applied.
  const char* const evil[] = {"\\..\\evil.txt", "\\sub\\..\\..\\evil.txt", "C:\\evil.txt", "/../evil.txt",
                              "\\ok.txt:file(name ..)"};
  for (const char* entry : evil) {
    SCOPED_TRACE(entry);
    ScratchFolder scratch("climb");
    // The target lies one level below the scratch folder so that a climb would land where the test
    // can see it: target\sub\..\..\evil.txt resolves to evil.txt directly in the scratch folder.
    std::string target = scratch / "target";
    PackagePtr package = MemoryPackage();
    ASSERT_TRUE(VYNPackageAddData(package.get(), entry, VYNPKG_CONTENT_TYPE_FILE, "pwned", 5));
    EXPECT_EQ(VYNPackageExtract(package.get(), nullptr, nullptr, target.c_str(), "*", "", "", 0),
              VYNPKG_EXTRACT_ERROR_INVALIDTARGETFILE);
    EXPECT_FALSE(FileExists(scratch / "evil.txt"));
    // ReadTree keys are relative to the scratch folder and start with a backslash. The path asked
    // for is where ok.txt would lie if its rename were ignored instead of refused.
    EXPECT_EQ(ReadTree(scratch.Path()).count("\\target\\ok.txt"), 0u);
    // Into a file table the same entry is refused as well.
    KeyedListHolder table;
    // Only a nonzero code is required here, unlike the disk case, but nothing may have been added
    // to the table.
    EXPECT_NE(VYNPackageExtract(package.get(), nullptr, table.List(), "C:\\root", "*", "", "", 0), 0);
    EXPECT_EQ(table->Count(), 0);
  }
}

TEST(PackageExtract, NameFilterSelectsEntries) {
  PackagePtr package = MemoryPackage();
  VYNPackageAddData(package.get(), "\\one.txt", VYNPKG_CONTENT_TYPE_FILE, "1", 1);
  VYNPackageAddData(package.get(), "\\two.txt", VYNPKG_CONTENT_TYPE_FILE, "22", 2);
  VYNPackageAddData(package.get(), "\\two.txt", VYNPKG_CONTENT_TYPE_FILE, "second", 6);
  VYNPackageAddData(package.get(), "\\three.htm", VYNPKG_CONTENT_TYPE_FILE, "333", 3);
  // Without a wildcard the walk stops at the first match.
  EXPECT_EQ(VYNPackageExtract(package.get(), nullptr, nullptr, nullptr, "\\two.txt", "", "", 0), 0);
  EXPECT_EQ(Extracted(package.get()), "22");
  KeyedListHolder table;
  EXPECT_EQ(VYNPackageExtract(package.get(), nullptr, table.List(), "C:\\r", "*.txt", "", "", 0), 0);
  EXPECT_EQ(table->Count(), 2);  // one.txt and two.txt (replaced by the second)
  EXPECT_GE(table->FindString("C:\\r\\two.txt", 0), 0);
  // The node's data is read as a zero-terminated string, so the comparison depends on a terminator
  // following the six stored bytes.
  EXPECT_EQ(std::string(static_cast<char*>(table->GetNodeAt(table->FindString("C:\\r\\two.txt", 0))->data)),
            "second");
  // The read position is restored.
  EXPECT_EQ(package->stream.position, package->stream.size);
}

TEST(PackageExtract, FolderEntriesWithATableDoNotTouchTheDisk) {
  ScratchFolder scratch("folders");
  PackagePtr package = MemoryPackage();
  VYNPackageAddData(package.get(), "\\made", VYNPKG_CONTENT_TYPE_FOLDER, nullptr, 0);
  KeyedListHolder table;
  // The run with the table must come before the disk run: both use the same folder, and the second
  // one creates it.
  EXPECT_EQ(VYNPackageExtract(package.get(), nullptr, table.List(), (scratch / "t").c_str(), "*", "", "", 0), 0);
  EXPECT_FALSE(FileExists(scratch / "t"));
  EXPECT_EQ(VYNPackageExtract(package.get(), nullptr, nullptr, (scratch / "t").c_str(), "*", "", "", 0), 0);
  EXPECT_TRUE(FileExists(scratch / "t\\made"));
}

TEST(PackageExtract, DirectivesSteerEachEntry) {
  ScratchFolder scratch("directives");
  std::string target = scratch / "target";
  PackagePtr package = MemoryPackage();
  VYNPackageAddData(package.get(), "\\renamed.txt:file(name \"novo nome.txt\")", VYNPKG_CONTENT_TYPE_FILE, "r", 1);
  VYNPackageAddData(package.get(), "\\ro.txt:file(+r)", VYNPKG_CONTENT_TYPE_FILE, "ro", 2);
  VYNPackageAddData(package.get(), "\\temp.txt:opt(provisional)", VYNPKG_CONTENT_TYPE_FILE, "t", 1);
  // Two bytes are not a runnable program, so starting it fails; nofail keeps that failure out of
  // the result, and the file is still written.
  VYNPackageAddData(package.get(), "\\bad.exe:exec(immediate):opt(nofail)", VYNPKG_CONTENT_TYPE_FILE, "MZ", 2);
  // The execute flag is what makes the exec directives count in this run.
  EXPECT_EQ(VYNPackageExtract(package.get(), nullptr, nullptr, target.c_str(), "*", "", "", kExtractExecute), 0);
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(target + "\\novo nome.txt", &bytes));
  EXPECT_EQ(bytes, "r");
  EXPECT_TRUE(GetFileAttributesA((target + "\\ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(FileExists(target + "\\temp.txt"));
  EXPECT_TRUE(FileExists(target + "\\bad.exe"));
  // Without nofail a file that cannot run fails the extraction.
  PackagePtr failing = MemoryPackage();
  // No runPage hook is installed at this point, so the page cannot be shown and the extraction
  // ends with code 18.
  VYNPackageAddData(failing.get(), "\\page.html:exec(immediate)", VYNPKG_CONTENT_TYPE_FILE, "<html>", 6);
  EXPECT_EQ(VYNPackageExtract(failing.get(), nullptr, nullptr, target.c_str(), "*", "", "", kExtractExecute),
            VYNPKG_EXTRACT_ERROR_UNABLETOEXECUTE);
  // Provisional outputs go when the package closes.
  VYNPackageClose(package.get(), nullptr, 0);
  EXPECT_FALSE(FileExists(target + "\\temp.txt"));
  EXPECT_TRUE(FileExists(target + "\\ro.txt"));
}

TEST(PackageExtract, OnlyATrustedPackageStartsPrograms) {
  ScratchFolder scratch("exec");
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string program = module;
  // The program is expected beside the test executable, so its folder is cut from the module path
  // up to and including the last backslash.
  program = program.substr(0, program.find_last_of('\\') + 1) + "package_sign_target.exe";
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(program, &bytes));
  PackagePtr package = MemoryPackage();  // plain: not trusted while a password is configured
  VYNPackageAddData(package.get(), "\\run.exe:exec(immediate wait)", VYNPKG_CONTENT_TYPE_FILE, bytes.data(),
                    static_cast<DWORD>(bytes.size()));
  SetPackagePassword("exigida");
  // The answer is kept and the password cleared before anything is checked, so the setting cannot
  // leak into the second extraction or later tests. The same package then succeeds, which leaves
  // the configured password as the only difference that matters.
  const int refused = VYNPackageExtract(package.get(), nullptr, nullptr, (scratch / "a").c_str(), "*", "", "",
                                        kExtractExecute);
  SetPackagePassword(nullptr);
  EXPECT_EQ(refused, VYNPKG_EXTRACT_ERROR_UNABLETOEXECUTE);
  EXPECT_EQ(VYNPackageExtract(package.get(), nullptr, nullptr, (scratch / "b").c_str(), "*", "", "", kExtractExecute),
            0);
}

TEST(PackageExtract, NestedPackagesUnpackRekeyAndRecurse) {
  ScratchFolder scratch("nested");
  // An inner package enciphered under "inner".
  PackagePtr inner(VYNPackageCreate(VYNPKG_TAGGED | VYNPKG_ENCRYPT | VYNPKG_COMPRESS, "inner.pkg",
                                    VYNPKG_TYPE_MULTIPLE, "inner"));
  VYNPackageAddData(inner.get(), "\\deep\\x.txt", VYNPKG_CONTENT_TYPE_FILE, "deep data", 9);
  uint8_t* image = nullptr;
  DWORD imageSize = 0;
  // The image is a heap block owned by the test; it is used for two entries and freed at the end.
  ASSERT_TRUE(VYNPackageBuildImage(inner.get(), &image, &imageSize));

  PackagePtr outer = MemoryPackage();
  // The unpack directive opens the inner package with the key from spwd and writes its entries
  // into a folder named after the entry, giving target\inner.pkg\deep\x.txt. The next entry spells
  // the option with an equals sign, so both forms are covered.
  VYNPackageAddData(outer.get(), "\\inner.pkg:file(unpack):opt(spwd inner)", VYNPKG_CONTENT_TYPE_FILE, image,
                    imageSize);
  VYNPackageAddData(outer.get(), "\\copy.pkg:opt(spwd=inner)", VYNPKG_CONTENT_TYPE_FILE, image, imageSize);
  std::string target = scratch / "target";
  // The password filter "*.pkg" selects the packages to re-key and "novo" is their new key. The
  // filter also matches inner.pkg, but that entry is unpacked into files, so only copy.pkg shows
  // the new key.
  ASSERT_EQ(VYNPackageExtract(outer.get(), nullptr, nullptr, target.c_str(), "*", "*.pkg", "novo", kExtractEncrypt),
            0);
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(target + "\\inner.pkg\\deep\\x.txt", &bytes));
  EXPECT_EQ(bytes, "deep data");
  // The copy matched the password filter: written re-keyed under "novo".
  EXPECT_EQ(VYNPackageOpen((target + "\\copy.pkg").c_str(), "inner", nullptr, 0), nullptr);
  PackagePtr rekeyed(VYNPackageOpen((target + "\\copy.pkg").c_str(), "novo", nullptr, 0));
  ASSERT_NE(rekeyed, nullptr);
  // Recursive extraction into memory through the nested entry's path.
  PackagePtr plainOuter = MemoryPackage();
  // Outer and inner packages share the empty key, so the nested entry needs no spwd option.
  PackagePtr innerSameKey(VYNPackageCreate(VYNPKG_TAGGED, "i.pkg", VYNPKG_TYPE_MULTIPLE, ""));
  VYNPackageAddData(innerSameKey.get(), "\\y.txt", VYNPKG_CONTENT_TYPE_FILE, "why", 3);
  uint8_t* second = nullptr;
  DWORD secondSize = 0;
  ASSERT_TRUE(VYNPackageBuildImage(innerSameKey.get(), &second, &secondSize));
  VYNPackageAddData(plainOuter.get(), "\\lib.pkg", VYNPKG_CONTENT_TYPE_FILE, second, secondSize);
  // One filter spans both levels: \lib.pkg names the entry in the outer package and \y.txt the
  // entry inside it. With a null folder the inner bytes end up as the outer package's extracted
  // data.
  EXPECT_EQ(VYNPackageExtract(plainOuter.get(), nullptr, nullptr, nullptr, "\\lib.pkg\\y.txt", "", "",
                              kExtractRecursive),
            0);
  EXPECT_EQ(Extracted(plainOuter.get()), "why");
  MemFree(image);
  MemFree(second);
}

// A recursive extraction passes by entries that are no package and goes on;
// a nested package that fails is offered to the error handler and its code
// is the answer only when nothing else was extracted.
struct NestedFailureHandler {
  std::vector<int> codes;
  int retries = 0;  // how many of the calls answer "retry"
  // The hook is a plain function pointer, so the handler object travels in the context and must
  // outlive the time it is installed.
  static int Call(void* context, VYNPACKAGE*, int code, const char*, const char*) {
    auto* self = static_cast<NestedFailureHandler*>(context);
    self->codes.push_back(code);
    // Counting the retries down ends the loop on an entry that fails each time: with 2 the answers
    // are 1, 1, 0.
    if (self->retries == 0) return 0;
    --self->retries;
    return 1;
  }
};

TEST(PackageExtract, ARecursiveExtractionAnswersTheNestedPackagesFailure) {
  // The inner package's second entry is cut inside its data.
  PackagePtr inner(VYNPackageCreate(VYNPKG_TAGGED, "i.pkg", VYNPKG_TYPE_MULTIPLE, ""));
  VYNPackageAddData(inner.get(), "\\a.txt", VYNPKG_CONTENT_TYPE_FILE, "aaa", 3);
  VYNPackageAddData(inner.get(), "\\y.txt", VYNPKG_CONTENT_TYPE_FILE, "why not", 7);
  uint8_t* image = nullptr;
  DWORD imageSize = 0;
  ASSERT_TRUE(VYNPackageBuildImage(inner.get(), &image, &imageSize));
  PackagePtr outer = MemoryPackage();
  // Dropping the last ten bytes damages only the second entry, so \a.txt can still be found in the
  // cut package.
  VYNPackageAddData(outer.get(), "\\cut.pkg", VYNPKG_CONTENT_TYPE_FILE, image, imageSize - 10);
  VYNPackageAddData(outer.get(), "\\plain.pkg", VYNPKG_CONTENT_TYPE_FILE, "not a package", 13);
  VYNPackageAddData(outer.get(), "\\whole.pkg", VYNPKG_CONTENT_TYPE_FILE, image, imageSize);
  // A plain file whose name begins the filter, then the entry asked for.
  VYNPackageAddData(outer.get(), "\\a", VYNPKG_CONTENT_TYPE_FILE, "plain", 5);
  VYNPackageAddData(outer.get(), "\\a\\b.txt", VYNPKG_CONTENT_TYPE_FILE, "bee", 3);
  // A failing nested package, then an entry of the same path.
  VYNPackageAddData(outer.get(), "\\again.pkg", VYNPKG_CONTENT_TYPE_FILE, image, imageSize - 10);
  VYNPackageAddData(outer.get(), "\\again.pkg\\y.txt", VYNPKG_CONTENT_TYPE_FILE, "later", 5);
  // A failing nested package whose options say its failures do not count.
  VYNPackageAddData(outer.get(), "\\quiet.pkg:opt(nofail)", VYNPKG_CONTENT_TYPE_FILE, image, imageSize - 10);
  // The block is freed before any extraction, so the test depends on the outer package holding
  // bytes of its own.
  MemFree(image);
  // The \again.pkg case is the subtle one: the nested package fails and the handler hears of it
  // once, but the walk goes on and the later entry with the full path supplies "later", so the
  // answer is 0. For \quiet.pkg, nofail suppresses both the code and the handler call.
  struct Case {
    const char* filter;
    int code;
    const char* data;
    int handlerCalls;  // with a handler that does not retry
  } cases[] = {
      {"\\cut.pkg\\a.txt", 0, "aaa", 0},  // found before the cut
      {"\\cut.pkg\\y.txt", VYNPKG_EXTRACT_ERROR_READDATA, "", 1},
      {"\\plain.pkg\\y.txt", 0, "", 0},  // no package: passed by, nothing found
      {"\\whole.pkg\\y.txt", 0, "why not", 0},
      {"\\a\\b.txt", 0, "bee", 0},
      {"\\again.pkg\\y.txt", 0, "later", 1},
      {"\\quiet.pkg\\y.txt", 0, "", 0},
  };
  NestedFailureHandler handler;
  PackageExtractHooks hooks;
  hooks.context = &handler;
  hooks.extractError = &NestedFailureHandler::Call;
  // The previous hooks are kept and put back at the end, because the context points at a local
  // object.
  PackageExtractHooks before = SetPackageExtractHooks(hooks);
  for (bool withHandler : {false, true}) {
    // The hook stays installed in both rounds; the package's errorHandler field alone decides
    // whether it is called. The first round must therefore record no codes.
    outer->errorHandler = withHandler ? 1 : 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.filter) + (withHandler ? " with a handler" : ""));
      handler.codes.clear();
      // Data from the case before would otherwise remain and be mistaken for a result in the cases
      // that expect nothing.
      MemFree(outer->extractedData);
      outer->extractedData = nullptr;
      outer->extractedSize = 0;
      EXPECT_EQ(VYNPackageExtract(outer.get(), nullptr, nullptr, nullptr, c.filter, "", "", kExtractRecursive),
                c.code);
      EXPECT_EQ(Extracted(outer.get()), c.data);
      EXPECT_EQ(handler.codes.size(), withHandler ? static_cast<size_t>(c.handlerCalls) : 0u);
      for (int code : handler.codes) EXPECT_EQ(code, VYNPKG_EXTRACT_ERROR_READDATA);
    }
  }
  // A handler that answers "retry" has the nested package extracted again.
  handler.codes.clear();
  handler.retries = 2;
  EXPECT_EQ(VYNPackageExtract(outer.get(), nullptr, nullptr, nullptr, "\\cut.pkg\\y.txt", "", "", kExtractRecursive),
            VYNPKG_EXTRACT_ERROR_READDATA);
  // Three calls: two answered with a retry and the third with a stop. The bytes are still cut, so
  // each attempt fails alike and the read error stays the answer.
  EXPECT_EQ(handler.codes.size(), 3u);
  outer->errorHandler = 0;
  SetPackageExtractHooks(before);
}

TEST(PackageExtract, ReferencesTakeDataFromFilesAndOtherPackages) {
  ScratchFolder scratch("refs");
  WriteFileBytes(scratch / "beside.txt", "from beside");
  PackagePtr other(VYNPackageCreate(VYNPKG_TAGGED, (scratch / "other.pkg").c_str(), VYNPKG_TYPE_MULTIPLE, ""));
  VYNPackageAddData(other.get(), "\\docs\\manual.txt", VYNPKG_CONTENT_TYPE_FILE, "manual", 6);
  ASSERT_EQ(VYNPackageClose(other.get(), nullptr, 0), 1);

  PackagePtr package = MemoryPackage();
  // The entry carries no data; its path becomes a folder and the referenced file's own name is put
  // below it, giving target\refs\beside.txt.
  VYNPackageAddData(package.get(), "\\refs:ref(beside.txt)", VYNPKG_CONTENT_TYPE_FILE, nullptr, 0);
  // Two values mean a package and a path inside it. Only the last segment of that path is kept, so
  // the output is more\manual.txt without docs.
  VYNPackageAddData(package.get(), "\\more:ref(other.pkg \\docs\\manual.txt)", VYNPKG_CONTENT_TYPE_FILE, nullptr, 0);
  VYNPackageAddData(package.get(), "\\gone:ref(missing.txt)", VYNPKG_CONTENT_TYPE_FILE, nullptr, 0);
  // References are looked up relative to the package's own file, so the package has to lie in the
  // scratch folder beside beside.txt and other.pkg.
  PackagePtr opened = Reopen(package.get(), scratch / "refs.pkg", "");
  ASSERT_NE(opened, nullptr);
  std::string target = scratch / "target";
  // The missing reference comes last and decides the code; the two outputs written before it
  // remain.
  EXPECT_EQ(VYNPackageExtract(opened.get(), nullptr, nullptr, target.c_str(), "*", "", "", 0),
            VYNPKG_EXTRACT_ERROR_LOCATEREFERENCE);
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(target + "\\refs\\beside.txt", &bytes));
  EXPECT_EQ(bytes, "from beside");
  EXPECT_TRUE(ReadFileBytes(target + "\\more\\manual.txt", &bytes));
  EXPECT_EQ(bytes, "manual");
}

TEST(PackageExtract, ReferencesOutsideThePackagesFolderAreRefused) {
  ScratchFolder outside("refsoutside");
  WriteFileBytes(outside / "secret.txt", "secret");
  ScratchFolder scratch("refsinside");
  const std::string absolute = outside / "secret.txt";
  // Builds "..\", the outside folder's last name and "\secret.txt", which reaches the file because
  // the two scratch folders share a parent. The file does exist, so the refusal cannot be put down
  // to a missing target.
  const std::string climbing = "..\\" + outside.Path().substr(outside.Path().find_last_of('\\') + 1) + "\\secret.txt";
  for (const std::string& reference : {absolute, climbing}) {
    PackagePtr package = MemoryPackage();
    // The quotes keep a path with spaces together as one value.
    const std::string entry = "\\leak:ref(\"" + reference + "\")";
    VYNPackageAddData(package.get(), entry.c_str(), VYNPKG_CONTENT_TYPE_FILE, nullptr, 0);
    PackagePtr opened = Reopen(package.get(), scratch / "leak.pkg", "");
    ASSERT_NE(opened, nullptr);
    std::string target = scratch / "target";
    EXPECT_EQ(VYNPackageExtract(opened.get(), nullptr, nullptr, target.c_str(), "*", "", "", 0),
              VYNPKG_EXTRACT_ERROR_PARSEREFERENCE)
        << reference;
    std::string bytes;
    EXPECT_FALSE(ReadFileBytes(target + "\\leak\\secret.txt", &bytes)) << reference;
  }
}

TEST(PackageExtract, SingleContentPackageIsOneEntry) {
  ScratchFolder scratch("single");
  // The block comes from the program's heap because the call takes the pointer and size by address
  // and can replace both; what is written and freed afterwards is whatever they hold then.
  uint8_t* data = static_cast<uint8_t*>(MemAlloc(5));
  memcpy(data, "hello", 5);
  DWORD size = 5;
  ASSERT_TRUE(VYNPackageWriteSinglePackage("k", nullptr, &data, &size, VYNPKG_COMPRESS | VYNPKG_ENCRYPT));
  WriteFileBytes(scratch / "one.pkg", std::string(reinterpret_cast<char*>(data), size));
  MemFree(data);
  PackagePtr opened(VYNPackageOpen((scratch / "one.pkg").c_str(), "k", nullptr, -1));
  ASSERT_NE(opened, nullptr);
  std::string out = scratch / "out.txt";
  // With kExtractFile the given path is the output file itself, not a folder to put the entry in.
  EXPECT_EQ(VYNPackageExtract(opened.get(), nullptr, nullptr, out.c_str(), "*", "", "", kExtractFile), 0);
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(out, &bytes));
  EXPECT_EQ(bytes, "hello");
}

// Gives each test an empty file table under the virtual root and, afterwards, deletes whatever
// record is still mounted. Tests must delete or own only the records that the mount did not take.
class PackageMount : public testing::Test {
 protected:
  void SetUp() override {
    InitVFSRootPath(VFSRootPath);
    VFSClearTable();
  }
  void TearDown() override {
    VFSClearTable();
    VYNPACKAGE* mounted = VYNPackageMounted();
    // The mounted pointer is cleared before the delete, so at no time does it name a record that
    // is gone.
    VYNPackageSetMounted(nullptr);
    VYNPackageDelete(mounted);
  }
  std::string Root() const { return VFSRootPath; }
  // A package file in the folder holding one entry, \a.txt ("a"); empty
  // when it could not be written.
  static std::string OneEntryFile(const ScratchFolder& scratch) {
    PackagePtr source = MemoryPackage(VYNPKG_TAGGED);
    VYNPackageAddData(source.get(), "\\a.txt", VYNPKG_CONTENT_TYPE_FILE, "a", 1);
    const std::string file = scratch / "a.pkg";
    // The reopened record is a temporary and is deleted at the end of this statement, so callers
    // get a file that was proved to open but is no longer held by this helper.
    return Reopen(source.get(), file, "") ? file : std::string();
  }
};

TEST_F(PackageMount, MountedFilesAreServedByCreateFileExt) {
  ScratchFolder scratch("mount");
  std::string source = scratch / "source";
  CreateDirectoryA(source.c_str(), nullptr);
  WriteTree(source, SampleTree());
  std::string file = scratch / "app.pkg";
  PackagePtr package(VYNPackageCreate(VYNPKG_TAGGED | VYNPKG_COMPRESS | VYNPKG_ENCRYPT, file.c_str(),
                                      VYNPKG_TYPE_MULTIPLE, ""));
  ASSERT_TRUE(AddTree(package.get(), source));
  ASSERT_EQ(VYNPackageClose(package.get(), nullptr, 0), 1);

  // A raw pointer on purpose: a successful mount takes the record, and the fixture deletes it.
  VYNPACKAGE* opened = VYNPackageOpen(file.c_str(), "", nullptr, 0);
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(VYNCCMountPackage(opened, nullptr, 0), 1);
  EXPECT_EQ(VYNPackageMounted(), opened);
  EXPECT_STREQ(MountedPackageInstanceName(), opened->header.id);
  EXPECT_EQ(opened->stream.content, nullptr);  // released after the mount
  // An empty name answers the mounted record itself rather than a new one, so the result must not
  // be deleted here.
  EXPECT_EQ(VYNPackageOpen("", nullptr, nullptr, 0), opened);
  for (const auto& [relative, bytes] : SampleTree()) {
    // Sample paths ending in a backslash are folders and have no bytes to read.
    if (relative.back() == '\\') continue;
    std::string path = Root() + relative;
    ScopedVFSHandle handle(CreateFileExt(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, 0));
    ASSERT_TRUE(handle.IsValid()) << relative;
    EXPECT_TRUE(IsVFSHandle(handle.Get()));
    // The buffer is 16 bytes longer than the expected data, so an entry that serves too much shows
    // up in the count instead of being cut off to a match.
    std::string read(bytes.size() + 16, '\0');
    DWORD got = 0;
    ASSERT_TRUE(VFSReadFile(handle.Get(), &read[0], static_cast<DWORD>(read.size()), &got));
    read.resize(got);
    EXPECT_EQ(read, bytes) << relative;
  }
  // The mounted package extracts from the table once its content is gone.
  std::string dump = scratch / "dump";
  EXPECT_EQ(VYNPackageExtract(opened, nullptr, nullptr, dump.c_str(), "*.css", "", "", kExtractRawVFS), 0);
  // The literal is split after \xF5 because a hex escape takes every hex digit that follows, and
  // the "e" of "es" would be read as part of it.
  EXPECT_TRUE(FileExists(dump + "\\pages\\Configura\xE7\xF5" "es\\\xEDndice.css"));
}

TEST_F(PackageMount, FailedMountsLeaveTheMountedFilesAsTheyWere) {
  ScratchFolder scratch("mountfail");
  PackagePtr first = MemoryPackage(VYNPKG_TAGGED);
  VYNPackageAddData(first.get(), "\\Loader.html", VYNPKG_CONTENT_TYPE_FILE, "first", 5);
  // Released from its PackagePtr because the mount is about to take it; the fixture deletes it
  // later.
  VYNPACKAGE* good = Reopen(first.get(), scratch / "good.pkg", "").release();
  ASSERT_NE(good, nullptr);
  ASSERT_EQ(VYNCCMountPackage(good, nullptr, 0), 1);

  // A package whose second entry is damaged: nothing of it is mounted.
  PackagePtr second = MemoryPackage(VYNPKG_TAGGED);
  // Both packages hold \Loader.html, so its bytes tell which one is mounted. This first entry is
  // intact, so a mount that wrote entries as it read them would already have replaced "first".
  VYNPackageAddData(second.get(), "\\Loader.html", VYNPKG_CONTENT_TYPE_FILE, "second", 6);
  VYNPackageAddData(second.get(), "\\other.txt", VYNPKG_CONTENT_TYPE_FILE, "other", 5);
  second->stream.content[second->stream.size - 2] = 'X';  // breaks the last close tag
  EXPECT_EQ(VYNCCMountPackage(second.get(), nullptr, 0), 0);
  EXPECT_EQ(VYNPackageMounted(), good);
  EXPECT_EQ(ReadVFS(Root() + "\\Loader.html"), "first");
  EXPECT_EQ(ReadVFS(Root() + "\\other.txt"), "<missing>");

  // Add mode with a subfolder keeps the current entries.
  PackagePtr third = MemoryPackage(VYNPKG_TAGGED);
  VYNPackageAddData(third.get(), "\\x.txt", VYNPKG_CONTENT_TYPE_FILE, "x", 1);
  // A subfolder that begins with two backslashes is refused. The refusal leaves the record usable,
  // as the next call mounts the same one.
  EXPECT_EQ(VYNCCMountPackage(third.get(), "\\\\bad", kMountAdd), 0);
  EXPECT_EQ(VYNCCMountPackage(third.get(), "\\plugins", kMountAdd), 1);
  EXPECT_EQ(ReadVFS(Root() + "\\plugins\\x.txt"), "x");
  EXPECT_EQ(ReadVFS(Root() + "\\Loader.html"), "first");
  // Adding to a mounted package does not change which record is mounted, so the third one stays
  // with its PackagePtr.
  EXPECT_EQ(VYNPackageMounted(), good);
}

// The mount tells its caller whether the record is the mounted one now
// (then the virtual file system owns it) or still the caller's.
TEST_F(PackageMount, TheMountSaysWhetherItTookTheRecord) {
  ScratchFolder scratch("mounttaken");
  const std::string file = OneEntryFile(scratch);
  ASSERT_FALSE(file.empty());
  struct Case {
    const char* subfolder;
    DWORD mode;
    int answer;
    bool taken;
  } cases[] = {
      {"\\first", kMountAdd, 1, true},   // added while nothing is mounted: the mounted one
      {"\\second", kMountAdd, 1, false}, // added to a mounted one: stays the caller's
      {"\\\\bad", kMountAdd, 0, false},  // refused
      {nullptr, 0, 1, true},               // replaces the mounted one
  };
  // The order of the cases matters: each starts from the mount state the previous one left. The
  // first is taken only because nothing is mounted yet, the second is not because the first is.
  for (const Case& c : cases) {
    VYNPACKAGE* package = VYNPackageOpen(file.c_str(), "", nullptr, 0);
    ASSERT_NE(package, nullptr);
    // Starts as the opposite of the expected value, so a mount that never sets it fails the check,
    // on refusal as well.
    bool taken = !c.taken;
    EXPECT_EQ(c.answer, VYNCCMountPackage(package, c.subfolder, c.mode, &taken)) << c.subfolder;
    EXPECT_EQ(c.taken, taken) << c.subfolder;
    EXPECT_EQ(c.taken, VYNPackageMounted() == package) << c.subfolder;
    if (!taken) VYNPackageDelete(package);
  }
}

// Where a record's ownership is decided (holding the mounted record,
// letting it go, retiring it), whether another thread could mount then.
struct OwnershipProbe {
  static LONG decided;
  static LONG unguarded;
  static void Note() {
    ++decided;
    if (FreeForOtherThreads(VYNPackageMountLock())) ++unguarded;
  }
};
LONG OwnershipProbe::decided = 0;
LONG OwnershipProbe::unguarded = 0;

// A page holding the mounted record keeps it through a mount of another
// package and deletes it when letting go; no mount can run while the
// record's ownership is being decided.
TEST_F(PackageMount, HoldingLettingGoAndRetiringRunUnderTheMountLock) {
  ScratchFolder scratch("mountholders");
  const std::string file = OneEntryFile(scratch);
  ASSERT_FALSE(file.empty());
  OwnershipProbe::decided = OwnershipProbe::unguarded = 0;
  VYNPackageSetOwnershipProbe(OwnershipProbe::Note);
  EXPECT_EQ(nullptr, VYNPackageHoldMounted()) << "nothing mounted";
  VYNPACKAGE* first = VYNPackageOpen(file.c_str(), "", nullptr, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(1, VYNCCMountPackage(first, nullptr, 0));
  ASSERT_EQ(first, VYNPackageHoldMounted());
  VYNPACKAGE* second = VYNPackageOpen(file.c_str(), "", nullptr, 0);
  ASSERT_NE(second, nullptr);
  // The first record has a holder, so retiring it must not delete it; the test still reads its
  // fields below.
  ASSERT_EQ(1, VYNCCMountPackage(second, nullptr, 0));  // retires the held record
  EXPECT_EQ(second, VYNPackageMounted());
  EXPECT_EQ(1, first->holders) << "still held";
  // The pointer to the first record is dead after this call.
  VYNPackageLetGo(first);  // the last holder of a retired record deletes it
  ASSERT_EQ(second, VYNPackageHoldMounted());
  VYNPackageLetGo(second);  // still mounted: only counted down
  EXPECT_EQ(0, second->holders);
  EXPECT_EQ(second, VYNPackageMounted());
  // The process's end retires whatever is mounted, read under the lock; a
  // holder keeps it until letting go.
  ASSERT_EQ(second, VYNPackageHoldMounted());
  VYNPackageRetireMounted();
  EXPECT_EQ(nullptr, VYNPackageMounted());
  EXPECT_EQ(1, second->holders) << "still held";
  VYNPackageLetGo(second);
  VYNPackageRetireMounted();  // nothing mounted: nothing decided
  // Removed before the checks, so the fixture's own clean-up is not counted.
  VYNPackageSetOwnershipProbe(nullptr);
  // Three holds that got a record, three lettings go and two retirements make 3 + 3 + 2 = 8. The
  // first hold and the last retirement found nothing mounted and add nothing.
  EXPECT_EQ(8, OwnershipProbe::decided);
  EXPECT_EQ(0, OwnershipProbe::unguarded);
}

TEST_F(PackageMount, PlainPackagesAreRefusedWhenAPasswordIsConfigured) {
  PackagePtr plain = MemoryPackage(VYNPKG_TAGGED);
  VYNPackageAddData(plain.get(), "\\Loader.html", VYNPKG_CONTENT_TYPE_FILE, "x", 1);
  SetPackagePassword("configured password");
  // The package was made without encryption, which is enough for a refusal while a password is
  // configured. It stays with its PackagePtr.
  EXPECT_EQ(VYNCCMountPackage(plain.get(), nullptr, 0), 0);
  SetPackagePassword(nullptr);
  // The fixture started with an empty table, so zero entries means the refusal came before
  // anything was added.
  EXPECT_EQ(VFSEntryCount(), 0);
}
