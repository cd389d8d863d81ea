/*
 * Signs throw-away copies of a small executable and checks what the signature code wrote, both by
 * reading the signature back and by starting the copy. The fixture gives each test its own target
 * file and a filled descriptor; a test changes the descriptor, signs, then reads the result
 * through the signature reader, the package opener or the start-up check. The package password,
 * process identity, mounted package and virtual file table belong to the whole process, so the
 * order of calls matters: the password must be in force before a sample image is built, and
 * teardown resets what later tests would otherwise inherit.
 */
#include "package/signature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "package/memory_pages.h"
#include "package/package.h"
#include "package/package_extract.h"
#include "package/package_test_util.h"
#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/scoped_handle.h"
#include "testing/resource_growth.h"
#include "testing/test_paths.h"

using namespace package_test;

namespace {

// Lets a smart pointer release a package record through VYNPackageDelete, so a failed ASSERT,
// which returns early, still frees it.
struct PackageDeleter {
  void operator()(VYNPACKAGE* package) const { VYNPackageDelete(package); }
};
using PackagePtr = std::unique_ptr<VYNPACKAGE, PackageDeleter>;

// The program to be signed lies beside the test executable. Adding 1 to the position keeps the
// last backslash; were there none, npos + 1 wraps to 0 and the bare file name remains.
std::string SignTargetPath() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  return path.substr(0, path.rfind('\\') + 1) + "package_sign_target.exe";
}

// Runs a program and answers its exit code (-1 when it did not start).
int RunProgram(const std::string& path) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The quotes keep "Target App.exe" one argument despite its space. The text is a local string
  // because CreateProcessA takes a non-const command line.
  std::string commandLine = "\"" + path + "\"";
  if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  // After 60 seconds the wait gives up and the exit code reads as STILL_ACTIVE (259), which cannot
  // be mistaken for the expected 42.
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseOwnedHandle(process.hThread);
  CloseOwnedHandle(process.hProcess);
  return static_cast<int>(code);
}

std::string VersionString(const std::string& exe, const char* name) {
  DWORD unused = 0;
  DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &unused);
  std::string block(size, '\0');
  // The zero-size test comes first, so an empty buffer is not handed to the API.
  if (!size || !GetFileVersionInfoA(exe.c_str(), 0, size, &block[0])) return "<none>";
  char* value = nullptr;
  UINT length = 0;
  // 0409 is US English and 04b0 is code page 1200 (Unicode); a text stored under another language
  // is not found by this query.
  std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) return "<none>";
  // The value points into the local block, so it has to be copied into the returned string before
  // the block goes away.
  return value;
}

// Holds one scratch folder, target copy and descriptor per test. The descriptor has the marker set
// and valid texts, so a test needs to change just the field it is about.
class Signature : public testing::Test {
 protected:
  void SetUp() override {
    // Resource updates sleep on the calling thread between attempts; 10 ms in place of 1000 and
    // 500 keeps repeated attempts short.
    SetResourceUpdateDelays(10, 10);
    target_ = scratch_ / "Target App.exe";
    // A fatal failure here makes the test framework skip the test body, so no test goes on without
    // its target.
    ASSERT_TRUE(CopyFileA(SignTargetPath().c_str(), target_.c_str(), FALSE)) << SignTargetPath();
    InitSignatureDescriptor(&descriptor_);
    ApplicationIdentity& id = descriptor_.identity;
    id.applicationId = 7;
    strcpy(id.loader, "\\Loader.html");
    // The accented letters are single bytes, 0xE7 and 0xE3. The escape ends at "o", which is not a
    // hexadecimal digit.
    strcpy(id.name, "Aplica\xE7\xE3o Teste");
    strcpy(id.version, "1.2.3.4");
    strcpy(id.publisherName, "Editora Exemplo");
    // Tests that attach an enciphered package set this same text as the process password, so the
    // identity carries the key that opens the package.
    strcpy(id.packagePassword, "senha do app");
    descriptor_.flags = kSignatureAttachedEnciphered;
  }
  void TearDown() override {
    SetPackagePassword(nullptr);
    SetResourceUpdateDelays(1000, 500);
    VFSClearTable();
    VYNPACKAGE* mounted = VYNPackageMounted();
    // The record is detached before it is deleted, so the process does not keep a pointer to freed
    // memory.
    VYNPackageSetMounted(nullptr);
    VYNPackageDelete(mounted);
  }

  // The sample tree as a package image, enciphered under the process
  // password in force.
  std::string SampleImage(uint32_t flags) {
    std::string source = scratch_ / "source";
    CreateDirectoryA(source.c_str(), nullptr);
    WriteTree(source, SampleTree());
    PackagePtr package(VYNPackageCreate(flags, "image.pkg", VYNPKG_TYPE_MULTIPLE, ""));
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a string.
    EXPECT_TRUE(AddTree(package.get(), source));
    uint8_t* image = nullptr;
    DWORD size = 0;
    EXPECT_TRUE(VYNPackageBuildImage(package.get(), &image, &size));
    std::string bytes(reinterpret_cast<char*>(image), size);
    // The image comes from the package heap and is released with MemFree once its bytes are in the
    // string.
    MemFree(image);
    return bytes;
  }

  // Size of the target's whole signature resource, or 0 when no readable signature is there, which
  // lets a test check that nothing was written.
  DWORD SignatureSize() {
    SignatureDescriptor read;
    uint8_t* resource = nullptr;
    DWORD size = 0;
    if (!VYNCCGetSignature(target_.c_str(), &read, &resource, &size)) return 0;
    MemFree(resource);
    return size;
  }

  ScratchFolder scratch_{"sign"};
  std::string target_;
  SignatureDescriptor descriptor_;
};

}  // namespace

TEST_F(Signature, EmbeddedPackageIsReadBackAndTheProgramStillRuns) {
  SetPackagePassword("senha do app");
  std::string image = SampleImage(VYNPKG_TAGGED | VYNPKG_COMPRESS | VYNPKG_ENCRYPT);
  // A nonzero size makes the attached argument a block of bytes; with size 0 the same argument is
  // read as a file path.
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, image.data(), static_cast<DWORD>(image.size()), 0), 1);

  SignatureDescriptor read;
  uint8_t* resource = nullptr;
  DWORD size = 0;
  ASSERT_EQ(VYNCCGetSignature(target_.c_str(), &read, &resource, &size), 1);
  // Rounds down to a multiple of 8 and adds 8, so between 1 and 8 bytes are added: 20 becomes 24,
  // and 16 becomes 24 too.
  DWORD padded = static_cast<DWORD>((image.size() & ~7u) + 8);
  EXPECT_EQ(read.attachmentCount, 1u);
  EXPECT_EQ(read.attachedType, kAttachedPackage);
  EXPECT_EQ(read.attachedLength, padded);
  // An enciphered package is not enciphered a second time.
  EXPECT_EQ(read.flags, kSignatureSealed);
  // 82089 is the sealed block of 65537 bytes plus the descriptor of 16552.
  EXPECT_EQ(size, padded + 82089);
  EXPECT_STREQ(read.identity.name, "Aplica\xE7\xE3o Teste");
  EXPECT_STREQ(read.identity.packagePassword, "senha do app");
  // The attached content begins the resource, so the image is compared from byte 0. The next check
  // looks at descriptor offset 4177, where the name starts: 64 bytes before the identity, 16 for
  // its four numbers and 4097 for the loader.
  EXPECT_EQ(memcmp(resource, image.data(), image.size()), 0);
  // The identity block is stored enciphered.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(resource) + size - kSignatureDescriptorSize + 4177, 8).find("Aplica"),
            std::string::npos);
  MemFree(resource);
  ReleaseSignatureDescriptor(&read);

  // Read back through the package opener (upper-case extension).
  std::string upper = target_.substr(0, target_.size() - 3) + "EXE";
  PackagePtr opened(VYNPackageOpen(upper.c_str(), "", nullptr, 0));
  ASSERT_NE(opened, nullptr);
  std::string out = scratch_ / "out";
  // Extraction reports success as 0, unlike the signing functions, which answer 1.
  ASSERT_EQ(VYNPackageExtract(opened.get(), nullptr, nullptr, out.c_str(), "*", "", "", 0), 0);
  EXPECT_EQ(ReadTree(out), SampleTree());
  EXPECT_EQ(VYNPackageOpen(target_.c_str(), "other password", nullptr, 0), nullptr);

  EXPECT_EQ(RunProgram(target_), 42);

  // Version block rewritten from the identity.
  DWORD unused = 0;
  DWORD versionSize = GetFileVersionInfoSizeA(target_.c_str(), &unused);
  std::string block(versionSize, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(target_.c_str(), 0, versionSize, &block[0]));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
  EXPECT_EQ(VersionString(target_, "CompanyName"), "Editora Exemplo");
  EXPECT_EQ(VersionString(target_, "FileDescription"), "Aplica\xE7\xE3o Teste");
  EXPECT_EQ(VersionString(target_, "ProductName"), "Aplic");  // cut to the old value's room
  EXPECT_EQ(VersionString(target_, "FileVersion"), "1.2.3.4");
  EXPECT_EQ(VersionString(target_, "InternalName"), "VYN Client Container 3.1.707 RELEASE");
  EXPECT_EQ(VersionString(target_, "LegalCopyright"), "Left as it is");
}

TEST_F(Signature, StartUpCheckMountsTheAttachedPackage) {
  SetPackagePassword("senha do app");
  std::string image = SampleImage(VYNPKG_TAGGED | VYNPKG_ENCRYPT);
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, image.data(), static_cast<DWORD>(image.size()), 0), 1);
  // With the process password gone, the password inside the signed identity is what can open the
  // enciphered package.
  SetPackagePassword(nullptr);
  ASSERT_EQ(VYNCCCheckSignature(target_.c_str(), FALSE), 1);
  EXPECT_TRUE(IsProcessSigned());
  EXPECT_STREQ(ProcessIdentity()->loader, "\\Loader.html");
  VYNPACKAGE* mounted = VYNPackageMounted();
  ASSERT_NE(mounted, nullptr);
  // Fills the root only while it is still empty, so calling it again in another test keeps the
  // same folder.
  InitVFSRootPath(VFSRootPath);
  ASSERT_EQ(VYNCCMountPackage(mounted, nullptr, 0), 1);
  char* data = nullptr;
  // A count of 0 asks for the whole entry; a nonzero count would ask for that many bytes and fail
  // if the entry were shorter.
  DWORD count = 0;
  ASSERT_TRUE(VFSReadEntryData((std::string(VFSRootPath) + "\\pages\\a\xE7\xE3o.txt").c_str(), &data, &count));
  EXPECT_EQ(std::string(data, count), SampleTree().at("\\pages\\a\xE7\xE3o.txt"));
  MemFree(data);
}

// A signature whose attached package cannot be read is refused, and the
// refusal leaves the identity, the package password and the mounted package
// of the process as they were.
TEST_F(Signature, RefusedStartUpCheckLeavesTheProcessAsItWas) {
  std::string image = SampleImage(VYNPKG_TAGGED);
  image[0] = 'X';  // no package any more
  // Without the encipher flag the attachment is stored as it is, so its first byte can be damaged
  // directly in the resource further down.
  descriptor_.flags = 0;
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, image.data(), static_cast<DWORD>(image.size()), 0), 0)
      << "an attachment that is not a package is not signed as one";
  // Putting the byte back makes the same image acceptable, which shows that this byte alone caused
  // the refusal.
  image[0] = 'V';
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, image.data(), static_cast<DWORD>(image.size()), 0), 1);
  SignatureDescriptor read;
  uint8_t* resource = nullptr;
  DWORD size = 0;
  // Signing refuses a damaged package, so the damage is done to a copy of a good resource and
  // checked from memory; the file stays intact.
  ASSERT_EQ(VYNCCGetSignature(target_.c_str(), &read, &resource, &size), 1);
  ReleaseSignatureDescriptor(&read);
  resource[0] = 'X';  // the attached package's magic, now damaged

  SetPackagePassword("senha anterior");
  strcpy(ProcessIdentity()->name, "Identidade anterior");
  VYNPACKAGE* mountedBefore = VYNPackageMounted();
  EXPECT_EQ(VYNCCCheckSignatureResource(target_.c_str(), resource, size, FALSE), 0);
  MemFree(resource);
  EXPECT_STREQ(ProcessIdentity()->name, "Identidade anterior");
  char password[kPackagePasswordSize + 1] = {};
  EXPECT_STREQ(GetPackagePassword(password, 0), "senha anterior");
  EXPECT_EQ(VYNPackageMounted(), mountedBefore);
  SetPackagePassword(nullptr);
  // The identity lives as long as the process and teardown does not touch it, so the name set
  // above is cleared here.
  memset(ProcessIdentity()->name, 0, sizeof(ProcessIdentity()->name));
}

// An identity text that does not end inside its field makes the whole
// signature unreadable instead of running on into the next field.
TEST_F(Signature, IdentityTextsMustEndInsideTheirFields) {
  // Fills all 1025 bytes and leaves no terminator. Signing accepts this; it is the reader that
  // refuses it.
  memset(descriptor_.identity.name, 'A', sizeof(descriptor_.identity.name));
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, nullptr, 0, 0), 1);
  SignatureDescriptor read;
  EXPECT_EQ(VYNCCGetSignature(target_.c_str(), &read, nullptr, nullptr), 0);
  // A zero in the last byte leaves a valid name of 1024 characters, so the next refusal can come
  // only from the password.
  descriptor_.identity.name[sizeof(descriptor_.identity.name) - 1] = 0;
  // The field has 68 bytes, so these 65 characters are still zero-terminated inside it; what fails
  // is the limit of 64.
  memset(descriptor_.identity.packagePassword, 'p', 65);  // 65 characters: one too many
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, nullptr, 0, 0), 1);
  EXPECT_EQ(VYNCCGetSignature(target_.c_str(), &read, nullptr, nullptr), 0);
  // Cuts the password to exactly 64 characters, the longest one accepted.
  descriptor_.identity.packagePassword[64] = 0;
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, nullptr, 0, 0), 1);
  EXPECT_EQ(VYNCCGetSignature(target_.c_str(), &read, nullptr, nullptr), 1);
  ReleaseSignatureDescriptor(&read);
}

TEST_F(Signature, LoaderPageIsRegisteredAsAnInMemoryPage) {
  AllowResourceGrowth("registers the loader page in the process-wide table of in-memory pages");
  // The space in this prefix appears as %20 in the page address checked below, while the
  // backslashes stay as they are.
  SetInMemoryPagePrefix("C:\\Program Files\\app\\appid.9.ic");
  std::string page = scratch_ / "loader.html";
  WriteFileBytes(page, "<html>p\xE1gina</html>");
  descriptor_.flags = kSignatureAttachedEnciphered;
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, page.c_str(), 0, 0), 1);
  ASSERT_EQ(VYNCCCheckSignature(target_.c_str(), FALSE), 1);
  // The descriptor named "\Loader.html"; the check has replaced it with the address of the
  // registered page.
  const char* loader = ProcessIdentity()->loader;
  EXPECT_EQ(std::string(loader).find("vyn:C:\\Program%20Files\\app\\appid.9.ic\\load\\mm\\"), 0u) << loader;
  char* text = CopyMemoryPage(MemoryPageNumber(loader));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "<html>p\xE1gina</html>");
  MemFree(text);
  // A number far past the page just registered answers null instead of some other page.
  EXPECT_EQ(CopyMemoryPage(MemoryPageNumber(loader) + 1000), nullptr);
  // The prefix is process-wide and teardown leaves it alone, so the test resets it.
  SetInMemoryPagePrefix("");
}

TEST_F(Signature, ALoaderScriptsPageKeepsALongApplicationNameAndTheScriptWhole) {
  AllowResourceGrowth("registers the loader page in the process-wide table of in-memory pages");
  SetInMemoryPagePrefix("C:\\app\\appid.9.ic");
  // 1024 characters are the most that the 1025-byte field can hold with its terminator.
  const std::string name(1024, 'N');
  // No terminator is copied; the field's last byte is still zero from the descriptor's
  // initialisation.
  memcpy(descriptor_.identity.name, name.data(), name.size());
  std::string script = scratch_ / "loader.vyn";
  WriteFileBytes(script, "window.external.VYNLog('ran');");
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, script.c_str(), 0, 0), 1);
  ASSERT_EQ(VYNCCCheckSignature(target_.c_str(), FALSE), 1);
  char* text = CopyMemoryPage(MemoryPageNumber(ProcessIdentity()->loader));
  ASSERT_NE(text, nullptr);
  std::string page = text;
  MemFree(text);
  // The title must hold all 1024 characters, and the markup after it must not be cut off by so
  // long a name.
  EXPECT_NE(page.find("<title>" + name + "</title>\r\n</head><body onload=\"window.external.VYNCCExit( 0 );\">\r\n"),
            std::string::npos);
  EXPECT_NE(page.find("VYNLOADER: {\r\nwindow.external.VYNLog('ran');\r\n}\r\n\r\n</script></body></html>"),
            std::string::npos);
  SetInMemoryPagePrefix("");
}

TEST_F(Signature, SigningWithNothingAttached) {
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, nullptr, 0, 0), 1);
  // With nothing attached no padding is written either, which leaves the sealed block and the
  // descriptor.
  EXPECT_EQ(SignatureSize(), 82089u);
  SignatureDescriptor read;
  ASSERT_EQ(VYNCCGetSignature(target_.c_str(), &read, nullptr, nullptr), 1);
  EXPECT_EQ(read.attachmentCount, 0u);
  EXPECT_EQ(VYNCCCheckSignature(target_.c_str(), FALSE), 1);
  EXPECT_EQ(VYNPackageOpen(target_.c_str(), "", nullptr, 0), nullptr);
}

TEST_F(Signature, RefusedSignings) {
  std::string text = scratch_ / "notes.txt";
  WriteFileBytes(text, "plain text");
  EXPECT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, text.c_str(), 0, 0), 0);  // type is invalid
  // A version needs four parts; three are refused.
  strcpy(descriptor_.identity.version, "1.2.3");
  EXPECT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, nullptr, 0, 0), 0);
  EXPECT_EQ(VYNCCSign(target_.c_str(), nullptr, nullptr, nullptr, 0, 0), 0);
  // Inheriting needs a signature already in the target, and this fresh copy has none.
  EXPECT_EQ(VYNCCSign(target_.c_str(), nullptr, nullptr, nullptr, 0, kSignInheritDescriptor), 0);
  // None of the refused calls may leave a signature behind.
  EXPECT_EQ(SignatureSize(), 0u);
  EXPECT_EQ(RunProgram(target_), 42);
}

TEST_F(Signature, PaddingHoldsItsCount) {
  // The first total leaves a remainder of 4 when divided by 8, the second none, so the pads are 4
  // and 8 bytes and both attachments end at 1000008.
  for (DWORD total : {1000004u, 1000000u}) {
    // Leaves room for the header that the package writer adds, so that the finished image has
    // exactly the wanted total.
    std::string data(total - kPackageHeaderSize, 'p');
    // The writer receives the address of this pointer and may replace the block, so it comes from
    // MemAlloc and whatever is left in the pointer is freed after signing.
    uint8_t* image = static_cast<uint8_t*>(MemAlloc(data.size()));
    memcpy(image, data.data(), data.size());
    DWORD size = static_cast<DWORD>(data.size());
    ASSERT_TRUE(VYNPackageWriteSinglePackage("", nullptr, &image, &size, 0));
    ASSERT_EQ(size, total);
    // The attachment must stay unenciphered for the pad bytes to be readable below.
    descriptor_.flags = 0;
    ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, image, size, 0), 1);
    MemFree(image);
    SignatureDescriptor read;
    uint8_t* resource = nullptr;
    DWORD resourceSize = 0;
    ASSERT_EQ(VYNCCGetSignature(target_.c_str(), &read, &resource, &resourceSize), 1);
    DWORD pad = total % 8 ? 8 - total % 8 : 8;
    EXPECT_EQ(read.attachedLength, total + pad);
    EXPECT_EQ(resourceSize, total + pad + 82089);
    // Each pad byte holds the pad length, so the last byte tells how many to strip. This is why a
    // total already divisible by 8 still gets a full 8.
    for (DWORD i = 0; i < pad; i++) EXPECT_EQ(resource[total + i], pad);
    MemFree(resource);
  }
}

TEST_F(Signature, DroppedSignatureIsNoSignature) {
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, nullptr, 0, 0), 1);
  ASSERT_EQ(VYNCCDropSignature(target_.c_str(), nullptr), 1);
  SignatureDescriptor read;
  EXPECT_EQ(VYNCCGetSignature(target_.c_str(), &read, nullptr, nullptr), 0);
  // A target without a signature passes the start-up check as unsigned; 0 is kept for signatures
  // that are refused.
  EXPECT_EQ(VYNCCCheckSignature(target_.c_str(), FALSE), 1);
}

TEST_F(Signature, ClosingAPackageNamedByAnExecutableEmbedsIt) {
  SetPackagePassword("senha do app");
  std::string image = SampleImage(VYNPKG_TAGGED | VYNPKG_ENCRYPT);
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, image.data(), static_cast<DWORD>(image.size()), 0), 1);
  {
    PackagePtr opened(VYNPackageOpen(target_.c_str(), "", nullptr, 0));
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(VYNPackageAddData(opened.get(), "\\novo.txt", VYNPKG_CONTENT_TYPE_FILE, "novo", 4));
    // The record was opened from an executable, so closing it writes the changed package back as
    // that executable's attachment. The smart pointer still owns the record and deletes it at the
    // end of the block.
    ASSERT_EQ(VYNPackageClose(opened.get(), nullptr, 0), 1);
  }
  PackagePtr again(VYNPackageOpen(target_.c_str(), "", nullptr, 0));
  ASSERT_NE(again, nullptr);
  // With no output folder the content stays in the record, where the next line reads it.
  ASSERT_EQ(VYNPackageExtract(again.get(), nullptr, nullptr, nullptr, "\\novo.txt", "", "", 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again->extractedData), again->extractedSize), "novo");
  SignatureDescriptor read;
  ASSERT_EQ(VYNCCGetSignature(target_.c_str(), &read, nullptr, nullptr), 1);
  EXPECT_STREQ(read.identity.name, "Aplica\xE7\xE3o Teste");  // inherited
  EXPECT_EQ(RunProgram(target_), 42);
}

TEST_F(Signature, ManifestAndIconAreReplaced) {
  const char manifest[] = "<?xml version=\"1.0\"?><assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
                          "manifestVersion=\"1.0\"></assembly>";
  // Length 0 leaves the length to the text's terminator: the resource read back below must equal
  // the manifest without its final zero.
  ASSERT_NE(VYNCCEmbedManifest(target_.c_str(), manifest, 0), 0);
  std::string icon = vyncc_testing::TestSourceDir() + "\\package\\testdata\\replacement.ico";
  // The source folder may be written with forward slashes, while the rest of this path uses
  // backslashes.
  for (char& c : icon) {
    if (c == '/') c = '\\';
  }
  ASSERT_EQ(VYNCCReplaceIcon(icon.c_str(), target_.c_str()), 1);
  EXPECT_EQ(VYNCCReplaceIcon(icon.c_str(), (scratch_ / "missing.exe").c_str()), 0);
  // Mapping the file as data gives access to its resources without running its code.
  HMODULE module = LoadLibraryExA(target_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // Type 24 is RT_MANIFEST; type 14, used below, is RT_GROUP_ICON.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(module, found))),
                        SizeofResource(module, found)),
            manifest);
  HRSRC group = FindResourceA(module, "VYNCC_MAIN", MAKEINTRESOURCEA(14));
  ASSERT_NE(group, nullptr);
  // An icon group is a 6-byte header and 14 bytes for each icon, so two icons make 34 bytes.
  EXPECT_EQ(SizeofResource(module, group), 6u + 2 * 14);
  // The mapping is released before the file serves as an icon source and is started.
  FreeLibrary(module);
  // The icons of one executable move into another.
  std::string second = scratch_ / "second.exe";
  ASSERT_TRUE(CopyFileA(SignTargetPath().c_str(), second.c_str(), FALSE));
  ASSERT_EQ(VYNCCReplaceIcon(target_.c_str(), second.c_str()), 1);
  EXPECT_EQ(RunProgram(target_), 42);
  EXPECT_EQ(RunProgram(second), 42);
}

TEST_F(Signature, TamperedIdentityIsRefusedAsInvalidPassword) {
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, nullptr, 0, 0), 1);
  SignatureDescriptor read;
  uint8_t* resource = nullptr;
  DWORD size = 0;
  ASSERT_EQ(VYNCCGetSignature(target_.c_str(), &read, &resource, &size), 1);
  // Flip bytes of the enciphered loader field: it no longer deciphers to text.
  for (DWORD i = 0; i < 64; i++) resource[size - kSignatureDescriptorSize + 80 + i] ^= 0xA5;
  // Writes the resource bytes as given, so the damage reaches the file; VYNCCSign would build a
  // new descriptor instead.
  ASSERT_EQ(VYNCCAddSignature(nullptr, target_.c_str(), resource, size), 1);
  MemFree(resource);
  EXPECT_EQ(VYNCCCheckSignature(target_.c_str(), FALSE), 0);
  // The naked option does not get past a damaged identity either.
  EXPECT_EQ(VYNCCCheckSignature(target_.c_str(), TRUE), 0);
  EXPECT_EQ(VYNPackageOpen(target_.c_str(), "", nullptr, 0), nullptr);
  EXPECT_EQ(RunProgram(target_), 42);
}

TEST_F(Signature, NakedStartTakesTheIdentityAndLeavesTheLoaderToTheCommandLine) {
  ASSERT_EQ(VYNCCSign(target_.c_str(), nullptr, &descriptor_, nullptr, 0, 0), 1);
  ASSERT_EQ(VYNCCCheckSignature(target_.c_str(), TRUE), 1);
  EXPECT_TRUE(IsProcessSigned());
  // The loader from the descriptor is replaced by this placeholder, while the name below still
  // comes from the signature.
  EXPECT_STREQ(ProcessIdentity()->loader, "%1");
  EXPECT_STREQ(ProcessIdentity()->name, "Aplica\xE7\xE3o Teste");
}

TEST_F(Signature, TrustedPageSources) {
  // Without a configured password every page is trusted.
  EXPECT_TRUE(VYNCCIsTrustedPageSource("C:\\anywhere\\page.html", nullptr));
  // From here a password is configured, so a page needs one of the other grounds to be accepted.
  SetPackagePassword("configured");
  EXPECT_FALSE(VYNCCIsTrustedPageSource("C:\\anywhere\\page.html", nullptr));
  AddTrustedPageFile("C:\\allowed\\page.html");
  EXPECT_TRUE(VYNCCIsTrustedPageSource("C:\\allowed\\page.html", nullptr));
  // Two empty records that differ just in the encipher flag, so the flag alone decides the two
  // answers below.
  VYNPACKAGE plain(VYNPKG_TYPE_SINGLE, 0);
  VYNPACKAGE enciphered(VYNPKG_TYPE_SINGLE, VYNPKG_ENCRYPT);
  EXPECT_FALSE(VYNCCIsTrustedPageSource("C:\\x.html", &plain));
  EXPECT_TRUE(VYNCCIsTrustedPageSource("C:\\x.html", &enciphered));
  InitVFSRootPath(VFSRootPath);
  VFSAddEntry((std::string(VFSRootPath) + "\\Loader.html").c_str(), "x", 1);
  // No package is passed, so the page is accepted because its path is an entry of the virtual file
  // table; teardown empties that table.
  EXPECT_TRUE(VYNCCIsTrustedPageSource((std::string(VFSRootPath) + "\\Loader.html").c_str(), nullptr));
}
