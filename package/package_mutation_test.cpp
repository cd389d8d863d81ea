// Mutation runs of the package readers: whole package images (header,
// content transforms, entry records) and signature resources (descriptor,
// attached content, the package inside). Seeds in testdata/mutation/;
// scripts/mutation-bench.sh runs either target long.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "package/package.h"
#include "package/package_extract.h"
#include "package/package_test_util.h"
#include "package/signature.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/mutation_runner.h"
#include "runtime/text.h"
#include "testing/test_paths.h"

using namespace package_test;

namespace {

const std::string kMutationData = vyncc_testing::TestSourceDir() + "/package/testdata/mutation";
constexpr char kSeedPassword[] = "senha semente";

struct PackageDeleter {
  void operator()(VYNPACKAGE* package) const { VYNPackageDelete(package); }
};
using PackagePtr = std::unique_ptr<VYNPACKAGE, PackageDeleter>;

// Reads every entry of an opened package into a scratch file table: the
// entry records, their lengths and directives are all parsed.
bool ReadAllEntries(VYNPACKAGE* package) {
  KeyedListHolder table;
  return VYNPackageExtract(package, nullptr, table.List(), "C:\\mutation-root", "*", "", "", 0) ==
         VYNPKG_EXTRACT_ERROR_NOERROR;
}

// The length word in front of the stored content tells the truth: an
// enciphered content is exactly the blocks its length pads to; a compressed
// (not enciphered) one inflates to exactly its length.
bool StoredLengthsHold(const uint8_t* data, size_t size, const VYNPACKAGE* package) {
  if (size < kPackageHeaderSize + 4) return true;  // an empty content has no length word
  uint32_t stored;
  memcpy(&stored, data + kPackageHeaderSize, 4);
  uint64_t rest = size - kPackageHeaderSize - 4;
  uint32_t flags = package->header.flags;
  if (flags & VYNPKG_ENCRYPT) return rest == (stored & ~7ull) + 8;
  if (flags & VYNPKG_COMPRESS) return stored == package->stream.size;
  return true;
}

mutation::Verdict ReadImage(const uint8_t* data, size_t size) {
  char key[kPackageKeySize];
  MakePackageKey(key, kSeedPassword, 0);
  PackagePtr package(VYNPackageOpenImage(data, static_cast<DWORD>(size), "mutant.pkg", key));
  if (!package) return mutation::Verdict::kRefused;
  if (!ReadAllEntries(package.get())) return mutation::Verdict::kRefused;
  return StoredLengthsHold(data, size, package.get()) ? mutation::Verdict::kAccepted
                                                      : mutation::Verdict::kForbidden;
}

mutation::Verdict ReadSignature(const uint8_t* data, size_t size) {
  SignatureDescriptor descriptor;
  if (!VYNCCReadSignatureResource(data, static_cast<DWORD>(size), &descriptor)) {
    return mutation::Verdict::kRefused;
  }
  PackagePtr package(VYNCCOpenSignedPackage(data, static_cast<DWORD>(size), descriptor, kSeedPassword,
                                            "mutant.exe"));
  ReleaseSignatureDescriptor(&descriptor);
  if (!package) return mutation::Verdict::kRefused;
  return ReadAllEntries(package.get()) ? mutation::Verdict::kAccepted : mutation::Verdict::kRefused;
}

// The start-up check over a signature resource. A refusal must leave the
// process identity, its package password and the mounted package as they
// were; an acceptance is undone before the next input.
mutation::Verdict CheckSignature(const uint8_t* data, size_t size) {
  static const ApplicationIdentity before = *ProcessIdentity();
  char passwordBefore[kPackagePasswordSize + 1] = {};
  GetPackagePassword(passwordBefore, 0);
  VYNPACKAGE* mountedBefore = VYNPackageMounted();
  int accepted = VYNCCCheckSignatureResource("C:\\mutation\\app.exe", data, static_cast<DWORD>(size), FALSE);
  char passwordAfter[kPackagePasswordSize + 1] = {};
  GetPackagePassword(passwordAfter, 0);
  if (!accepted) {
    bool unchanged = memcmp(ProcessIdentity(), &before, sizeof(before)) == 0 &&
                     strcmp(passwordBefore, passwordAfter) == 0 && VYNPackageMounted() == mountedBefore;
    return unchanged ? mutation::Verdict::kRefused : mutation::Verdict::kForbidden;
  }
  *ProcessIdentity() = before;
  SetPackagePassword(nullptr);
  if (VYNPackageMounted() != mountedBefore) {
    VYNPackageDelete(VYNPackageMounted());
    VYNPackageSetMounted(mountedBefore);
  }
  return mutation::Verdict::kAccepted;
}

const mutation::Reader kReaders[] = {{"package-image", ReadImage, 4000},
                                     {"signature", ReadSignature, 2000},
                                     {"signature-check", CheckSignature, 2000, "signature"}};
const mutation::Reader kImageReaders[] = {kReaders[0]};
const mutation::Reader kSignatureReaders[] = {kReaders[1], kReaders[2]};

// The seeds' own entries, for the generator below and the round trip.
void AddSeedEntries(VYNPACKAGE* package) {
  VYNPackageAddData(package, "\\pages\\", VYNPKG_CONTENT_TYPE_FOLDER, nullptr, 0);
  const char page[] = "<html><body>Ol\xE1, p\xE1gina inicial</body></html>";
  VYNPackageAddData(package, "\\pages\\index.html", VYNPKG_CONTENT_TYPE_FILE, page, sizeof(page) - 1);
  const char defs[] = "system\r\n\tname: Aplica\xE7\xE3o\r\n";
  VYNPackageAddData(package, "\\app.def:opt(nocache)", VYNPKG_CONTENT_TYPE_FILE, defs, sizeof(defs) - 1);
  std::string binary;
  for (int i = 0; i < 600; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  VYNPackageAddData(package, "\\img\\dot.bin", VYNPKG_CONTENT_TYPE_FILE, binary.data(),
                    static_cast<DWORD>(binary.size()));
}

std::string BuildSeedImage(uint32_t flags, uint32_t kind) {
  PackagePtr package(VYNPackageCreate(flags, "C:\\nowhere\\seed.pkg", kind, kSeedPassword));
  if (kind == VYNPKG_TYPE_MULTIPLE) {
    AddSeedEntries(package.get());
  } else {
    const char text[] = "<html>p\xE1gina \xFAnica</html>";
    VYNPackageWriteBuffer(sizeof(text) - 1, package.get(), text);
  }
  uint8_t* image = nullptr;
  DWORD size = 0;
  if (!VYNPackageBuildImage(package.get(), &image, &size)) return std::string();
  std::string bytes(reinterpret_cast<char*>(image), size);
  MemFree(image);
  return bytes;
}

// Signatures are enciphered with the build's own package key, so their seeds
// are made by the build under test, into its own folder, once per run.
bool WriteSignatureSeeds(const std::string& signatures) {
  SetResourceUpdateDelays(10, 10);
  std::string plain = BuildSeedImage(VYNPKG_TAGGED, VYNPKG_TYPE_MULTIPLE);
  std::string packed = BuildSeedImage(VYNPKG_TAGGED | VYNPKG_COMPRESS, VYNPKG_TYPE_MULTIPLE);
  if (plain.empty() || packed.empty()) return false;
  mutation::CreateFolderTree(signatures);
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string signTarget = self;
  signTarget = signTarget.substr(0, signTarget.rfind('\\') + 1) + "package_sign_target.exe";
  struct Case {
    const char* file;
    DWORD flags;
    const std::string* image;
  } cases[] = {{"attached-plain-package.bin", 0, &packed},
               {"attached-enciphered-package.bin", kSignatureAttachedEnciphered, &plain}};
  ScratchFolder scratch("mutation-seeds");
  for (const Case& c : cases) {
    std::string target = scratch / "target.exe";
    if (!CopyFileA(signTarget.c_str(), target.c_str(), FALSE)) return false;
    SignatureDescriptor descriptor;
    InitSignatureDescriptor(&descriptor);
    descriptor.identity.applicationId = 7;
    strcpy(descriptor.identity.loader, "\\pages\\index.html");
    strcpy(descriptor.identity.name, "Aplica\xE7\xE3o Semente");
    strcpy(descriptor.identity.version, "1.0.0.1");
    strcpy(descriptor.identity.packagePassword, kSeedPassword);  // the key of the enciphered attachment
    descriptor.flags = c.flags;
    if (VYNCCSign(target.c_str(), nullptr, &descriptor, c.image->data(), static_cast<DWORD>(c.image->size()), 0) != 1) {
      return false;
    }
    SignatureDescriptor read;
    uint8_t* resource = nullptr;
    DWORD size = 0;
    if (VYNCCGetSignature(target.c_str(), &read, &resource, &size) != 1) return false;
    bool written = mutation::WriteWholeFile(signatures + "/" + c.file, std::string(reinterpret_cast<char*>(resource), size));
    MemFree(resource);
    DeleteFileA(target.c_str());
    if (!written) return false;
  }
  return true;
}

// The seed root of the signature readers: made once per test process in the
// build folder; crashing inputs still go to the fixtures' crash folder.
const std::string& SignatureSeedRoot() {
  static const std::string root = [] {
    std::string folder = vyncc_testing::TestBinaryDir() + "/package/mutation-seeds";
    WriteSignatureSeeds(folder + "/signature");
    return folder;
  }();
  return root;
}

mutation::Target SignatureTarget(const mutation::Reader& reader) {
  mutation::Target target = mutation::MakeTarget(SignatureSeedRoot(), reader);
  target.crashFolder = kMutationData + "/crashes";
  return target;
}

}  // namespace

TEST(PackageMutation, SeedsAreReadAsTheyWereWritten) {
  EXPECT_EQ(mutation::SeedsNotAccepted(kMutationData, kImageReaders), "");
  EXPECT_EQ(mutation::SeedsNotAccepted(SignatureSeedRoot(), kSignatureReaders), "");
}

TEST(PackageMutation, Image) { EXPECT_TRUE(mutation::RunsClean(mutation::MakeTarget(kMutationData, kReaders[0]))); }

TEST(PackageMutation, Signature) { EXPECT_TRUE(mutation::RunsClean(SignatureTarget(kReaders[1]))); }

TEST(PackageMutation, SignatureCheck) {
  EXPECT_TRUE(mutation::RunsClean(SignatureTarget(kReaders[2])));
}

// A length word that says more (or less) than the content holds refuses the
// whole image.
TEST(PackageMutation, LengthWordsThatLieAreRefused) {
  std::vector<mutation::SeedInput> images = mutation::ReadSeedFolder(kMutationData + "/package-image");
  mutation::GuardedInput guarded;
  for (const char* name : {"entries-compressed.pkg", "entries-compressed-enciphered.pkg"}) {
    SCOPED_TRACE(name);
    std::string image;
    for (const auto& seed : images) {
      if (seed.name == name) image = seed.bytes;
    }
    ASSERT_GT(image.size(), kPackageHeaderSize + 4);
    ASSERT_EQ(ReadImage(guarded.Place(image), image.size()), mutation::Verdict::kAccepted);
    uint32_t stored;
    memcpy(&stored, &image[kPackageHeaderSize], 4);
    // Enciphered: the length word is the plain length before padding; 8 more
    // or 8 fewer would need other blocks. Compressed: one more byte than the
    // stream gives.
    uint32_t changes[] = {stored + 1, stored + 8, stored - 8, stored * 4};
    const bool enciphered = std::string(name).find("enciphered") != std::string::npos;
    for (uint32_t changed : changes) {
      // Within the same last block an enciphered length still fits its blocks.
      if (enciphered && (changed & ~7u) == (stored & ~7u)) continue;
      std::string lying = image;
      memcpy(&lying[kPackageHeaderSize], &changed, 4);
      EXPECT_EQ(ReadImage(guarded.Place(lying), lying.size()), mutation::Verdict::kRefused) << changed;
    }
  }
}

// Every input that once crashed a package reader is read again.
TEST(PackageMutation, SavedCrashesAreRefusedOrRead) { mutation::ReplaySavedInputs(kMutationData, kReaders); }

// Writes the seed fixtures again (run by hand after a format change:
// --gtest_also_run_disabled_tests --gtest_filter=*WriteSeeds).
TEST(PackageMutation, DISABLED_WriteSeeds) {
  SetResourceUpdateDelays(10, 10);
  std::string images = kMutationData + "/package-image";
  mutation::CreateFolderTree(images);
  std::string plain = BuildSeedImage(VYNPKG_TAGGED, VYNPKG_TYPE_MULTIPLE);
  std::string packed = BuildSeedImage(VYNPKG_TAGGED | VYNPKG_COMPRESS, VYNPKG_TYPE_MULTIPLE);
  std::string sealed = BuildSeedImage(VYNPKG_TAGGED | VYNPKG_COMPRESS | VYNPKG_ENCRYPT, VYNPKG_TYPE_MULTIPLE);
  std::string single = BuildSeedImage(VYNPKG_COMPRESS, VYNPKG_TYPE_SINGLE);
  ASSERT_TRUE(mutation::WriteWholeFile(images + "/entries-plain.pkg", plain));
  ASSERT_TRUE(mutation::WriteWholeFile(images + "/entries-compressed.pkg", packed));
  ASSERT_TRUE(mutation::WriteWholeFile(images + "/entries-compressed-enciphered.pkg", sealed));
  ASSERT_TRUE(mutation::WriteWholeFile(images + "/single-compressed.pkg", single));
}
