/*
 * Checks the load cache and the whole-file reader at their edges: path forms, replacement, expiry
 * arithmetic, the lock around the clock, and the buffer limit. The cache tests share one
 * process-wide list, which the fixture empties before and after each of them, and they steer time
 * by writing `tickStamp` by hand and running passes on a fake clock. The reader tests make real
 * files in the temporary folder and preset the out parameters with values the reader must
 * overwrite.
 */
#include "package/load_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "package/vfs.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/scoped_handle.h"
#include "testing/resource_growth.h"

namespace {

std::string TempPath(const char* name) {
  char folder[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

// Each test starts from an empty cache (the cache is process-wide).
class LoadCache : public ::testing::Test {
 protected:
  void SetUp() override { LoadCacheList()->Clear(false); }
  void TearDown() override { LoadCacheList()->Clear(false); }
};

// The clock of the expiry passes below; it checks that a pass reads it with
// the cache's lock held.
DWORD g_now = 0;
// Stays set once FakeNow has seen an unlocked read, so a test clears it before its passes and
// looks at it afterwards.
bool g_clockReadUnlocked = false;
DWORD FakeNow() {
  CRITICAL_SECTION* section = LoadCacheList()->Section();
  // Windows keeps the owner's thread id in OwningThread while a critical section is held; another
  // value means the pass asked for the time without the lock.
  if (HandleToULong(section->OwningThread) != GetCurrentThreadId()) g_clockReadUnlocked = true;
  return g_now;
}
// Sets the fake time before the pass reads it; the answer is the number of nodes that this one
// pass removed.
int Expire(DWORD now) {
  g_now = now;
  return LoadCacheExpire(FakeNow);
}

int g_released = 0;
int __stdcall CountRelease(LLITEM* node, void*) {
  ++g_released;
  return 1;
}

// One node answers to other case, forward slashes, the "vyn:" prefix and dot segments: in the last
// form "x\.." and "." drop out before the lookup. Empty and null paths are refused by the add.
TEST_F(LoadCache, EveryFormOfAPathFindsTheSameNode) {
  std::string path = "C:\\cache\\skins\\main.hdc";
  int data = 0;
  LLITEM* node = LoadCacheAdd(path.c_str(), &data, 0, kLoadCacheForever);
  ASSERT_NE(node, nullptr);
  for (const std::string& form : {path, std::string("c:/CACHE/skins/main.hdc"),
                                  std::string("vyn:C:\\cache\\skins\\main.hdc"),
                                  std::string("C:\\cache\\x\\..\\skins\\.\\main.hdc")}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(LoadCacheFind(form.c_str()), node);
  }
  EXPECT_EQ(LoadCacheFind("C:\\cache\\skins\\other.hdc"), nullptr);
  EXPECT_EQ(LoadCacheFind(""), nullptr);
  EXPECT_EQ(LoadCacheAdd("", &data, 0, 1), nullptr);
  EXPECT_EQ(LoadCacheAdd(nullptr, &data, 0, 1), nullptr);
}

TEST_F(LoadCache, AddingAgainReplacesTheEntry) {
  int first = 0;
  int second = 0;
  LONG before = LoadCacheList()->Count();
  LoadCacheAdd("C:\\cache\\twice.def", &first, 1, 100);
  // The second spelling differs in case and slashes but names the same file, so the count rises by
  // one for both adds together, and data, size and lifetime are those of the later add.
  LLITEM* node = LoadCacheAdd("c:/cache/TWICE.def", &second, 2, 200);
  EXPECT_EQ(LoadCacheList()->Count(), before + 1);
  EXPECT_EQ(LoadCacheFind("C:\\cache\\twice.def"), node);
  EXPECT_EQ(node->data, &second);
  EXPECT_EQ(LoadCacheEntrySize(node), 2u);
  EXPECT_EQ(LoadCacheEntryLifetime(node), 200u);
}

TEST_F(LoadCache, EntriesExpireOneLifetimeAfterTheirLastUse) {
  g_released = 0;
  LLITEM* node = LoadCacheAdd("C:\\cache\\expiring.bmp", nullptr, 0, 30000);
  ASSERT_NE(node, nullptr);
  node->releaseCallback = CountRelease;
  LLITEM* forever = LoadCacheAdd("C:\\cache\\forever.def", nullptr, 0, kLoadCacheForever);
  DWORD stamp = 1000;
  node->tickStamp = stamp;
  forever->tickStamp = stamp;

  // At 30999 the age is 29999 of 30000 ms, one tick short of expiry.
  EXPECT_EQ(Expire(stamp + 29999), 0);
  EXPECT_EQ(LoadCacheFind("C:\\cache\\expiring.bmp"), node);  // a hit renews the stamp
  // The find above replaced the hand-made stamp by the real tick count, so the next two passes
  // have to count from this value and not from 1000.
  DWORD renewed = node->tickStamp;
  EXPECT_EQ(Expire(renewed + 29999), 0);
  // An age equal to the lifetime already expires the node, and its callback runs once.
  EXPECT_EQ(Expire(renewed + 30000), 1);
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(LoadCacheFind("C:\\cache\\expiring.bmp"), nullptr);
  // Never-expiring entries stay, however old.
  EXPECT_EQ(Expire(stamp + 0x7FFFFFFF), 0);
  EXPECT_EQ(LoadCacheFind("C:\\cache\\forever.def"), forever);
}

// The stamp lies 16 ticks before the 32-bit counter returns to 0, so the later time is the smaller
// number and a plain comparison of the two would mislead.
TEST_F(LoadCache, ExpiryAcrossATickCounterWrap) {
  LLITEM* node = LoadCacheAdd("C:\\cache\\wrap.bmp", nullptr, 0, 100);
  node->tickStamp = 0xFFFFFFF0;
  // The counter wrapped between stamp and now: one more tick is taken off.
  EXPECT_EQ(Expire(0x10), 0);  // 0x20 ticks later
  EXPECT_EQ(Expire(0x54), 0);  // 0x64 - 1 = 99
  EXPECT_EQ(Expire(0x55), 1);  // 0x65 - 1 = 100
}

// Three neighbours reach their lifetime of 10 in the same pass (510 - 500), so removing one must
// not make the walk step over the next.
TEST_F(LoadCache, AdjacentExpiredEntriesAreAllRemoved) {
  for (const char* path : {"C:\\cache\\run\\a", "C:\\cache\\run\\b", "C:\\cache\\run\\c"}) {
    LoadCacheAdd(path, nullptr, 0, 10)->tickStamp = 500;
  }
  EXPECT_EQ(Expire(510), 3);
  EXPECT_EQ(LoadCacheFind("C:\\cache\\run\\b"), nullptr);
}

TEST_F(LoadCache, APassReadsTheClockUnderTheCachesLock) {
  // A find that stamps a node while the pass waits for the lock must not
  // make the node look older than the pass: the clock is read after it.
  g_clockReadUnlocked = false;
  LLITEM* node = LoadCacheAdd("C:\\cache\\stamped.bmp", nullptr, 0, 30000);
  ASSERT_NE(node, nullptr);
  node->tickStamp = 5000;
  // The node is one tick old. By the wrap rule, a time read too early, such as 4999 against the
  // stamp 5000, would count as nearly the whole 32-bit range and expire it.
  EXPECT_EQ(Expire(5001), 0);
  EXPECT_FALSE(g_clockReadUnlocked);
  EXPECT_EQ(LoadCacheFind("C:\\cache\\stamped.bmp"), node);
  // The timer's own clock: a node just used stays.
  EXPECT_EQ(LoadCacheExpire(), 0);
  EXPECT_EQ(LoadCacheFind("C:\\cache\\stamped.bmp"), node);
}

// The sum must stay two bytes below the limit: 0xFFFFFFFF - 518 plus 516 is 0xFFFFFFFD and passes,
// while one byte more gives 0xFFFFFFFE and the answer 0.
TEST(ReadFileToBuffer, TheBufferSizeNeverWrapsInA32BitBuild) {
  const size_t limit32 = 0xFFFFFFFFu;
  struct Case {
    DWORD size;
    size_t bytes;
  } cases[] = {
      {0, 516},
      {10, 526},
      {0xFFFFFFFFu - 518, 0xFFFFFFFFu - 2},
      {0xFFFFFFFFu - 517, 0},
      {0xFFFFFFFEu, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeFileBufferSize(c.size, limit32), c.bytes) << c.size;
  }
  EXPECT_EQ(WholeFileBufferSize(0xFFFFFFFEu), static_cast<size_t>(0xFFFFFFFEu) + 516);
}

// A file whose buffer would not fit is refused: no buffer, no count, the
// error said, and the file is not left open.
TEST(ReadFileToBuffer, AFileTooLargeForTheBufferIsRefused) {
  std::string path = TempPath("rftb_large.bin");
  std::string bytes(2000, 'x');
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseOwnedHandle(file);

  // Neither preset is a value the refusal may leave behind, so the checks below prove that it
  // clears both.
  char* buffer = reinterpret_cast<char*>(1);
  DWORD count = 99;
  SetLastError(0);
  // 2516 bytes would just hold the file and its zero bytes, but not the two spare bytes of the
  // heap.
  EXPECT_EQ(ReadFileToBufferWithin(path.c_str(), &buffer, &count, 2000 + 516), 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The refused read closed its handle: the file opens without sharing.
  HANDLE alone = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(alone, INVALID_HANDLE_VALUE) << GetLastError();
  if (alone != INVALID_HANDLE_VALUE) CloseOwnedHandle(alone);

  // Room for the file, its zero bytes and the heap's spare bytes: read.
  ASSERT_EQ(ReadFileToBufferWithin(path.c_str(), &buffer, &count, WholeFileBufferSize(2000) + 2), 1);
  EXPECT_EQ(count, 2000u);
  EXPECT_EQ(std::string(buffer), bytes);
  MemFree(buffer);
  DeleteFileA(path.c_str());
}

TEST(ReadFileToBuffer, EmptyMissingPlainAndPackageFiles) {
  AllowResourceGrowth("adds an entry to the process-wide virtual file table");
  std::string empty = TempPath("rftb_empty.txt");
  HANDLE file = CreateFileA(empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseOwnedHandle(file);
  char* buffer = reinterpret_cast<char*>(1);
  DWORD count = 99;
  ASSERT_EQ(ReadFileToBuffer(empty.c_str(), &buffer, &count), 1);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(count, 0u);
  // With no content the buffer is still allocated and consists of the 516 zero bytes alone.
  for (int i = 0; i < 516; ++i) ASSERT_EQ(buffer[i], 0) << i;
  MemFree(buffer);
  DeleteFileA(empty.c_str());

  buffer = reinterpret_cast<char*>(1);
  count = 99;
  EXPECT_EQ(ReadFileToBuffer(TempPath("rftb_missing.txt").c_str(), &buffer, &count), 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A null buffer address has to be answered with 0, not written through.
  EXPECT_EQ(ReadFileToBuffer(empty.c_str(), nullptr, &count), 0);

  std::string plain = TempPath("rftb_plain.txt");
  file = CreateFileA(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "plain text", 10, &written, nullptr);
  CloseOwnedHandle(file);
  ASSERT_EQ(ReadFileToBuffer(plain.c_str(), &buffer, &count), 1);
  EXPECT_EQ(count, 10u);
  EXPECT_STREQ(buffer, "plain text");
  MemFree(buffer);
  DeleteFileA(plain.c_str());

  InitVFSRootPath(VFSRootPath);
  std::string entry = std::string(VFSRootPath) + "\\rftb\\entry.txt";
  VFSAddEntry(entry.c_str(), "from the package", 16);
  ASSERT_EQ(ReadFileToBuffer(("vyn:" + entry).c_str(), &buffer, nullptr), 1);
  EXPECT_STREQ(buffer, "from the package");
  // The last of the zero bytes behind the 16 bytes of the entry.
  EXPECT_EQ(buffer[16 + 515], 0);
  MemFree(buffer);
}

}  // namespace
