/*
 * Checks the ring through its public calls and, where needed, its fields. Small rings of 8 bytes
 * make overflow, wrap-around, silence and skipping traceable by hand. A two-thread run then pushes
 * a computed byte pattern through a ring far smaller than the total. The last test covers the lock
 * helpers declared beside the buffer. Each test releases the references it holds, and nothing is
 * shared between tests.
 */
#include "runtime/audio_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/locks.h"

namespace {

std::string ReadText(VYNCBUFFER* buffer, DWORD length, int* result = nullptr) {
  // The '#' filling tells an untouched output (still '#') from silence (zero bytes).
  std::string out(length, '#');
  int r = VYNCBUFFER::Read(buffer, &out[0], length);
  if (result) *result = r;
  return out;
}

TEST(VYNCBUFFERTest, ConstructionAndRelease) {
  VYNCBUFFER* buffer = VYNCBUFFER::Create(16);
  EXPECT_TRUE(VYNCBUFFER::IsValid(buffer));
  EXPECT_TRUE(CheckRecordTag("+VYNCBUFFER", buffer));
  EXPECT_EQ(1, buffer->refCount);
  EXPECT_EQ(16u, buffer->capacity);
  EXPECT_STREQ("VYNCBUFFER", buffer->lock->name);
  EXPECT_EQ(4000u, buffer->lock->spinCount);
  for (DWORD i = 0; i < 16 + 3; i++) EXPECT_EQ(0, buffer->data[i]);
  // The count goes to 2 here, so the first Release leaves 1 and the second ends the buffer's life;
  // it must not be touched after that.
  EXPECT_EQ(buffer, VYNCBUFFER::AddRef(buffer));
  EXPECT_EQ(1, VYNCBUFFER::Release(buffer));
  EXPECT_EQ(0, VYNCBUFFER::Release(buffer));  // deleted
  int stack[1] = {};
  EXPECT_FALSE(VYNCBUFFER::IsValid(stack));
}

TEST(VYNCBUFFERTest, OverflowKeepsTheNewestBytes) {
  VYNCBUFFER* buffer = VYNCBUFFER::Create(8);
  // Goes in as pieces of 8 and 2, and the second one overwrites "01".
  EXPECT_LT(VYNCBUFFER::Write(buffer, "0123456789", 10), 0);
  EXPECT_EQ(8u, VYNCBUFFER::Available(buffer));
  int result = 0;
  EXPECT_EQ("23456789", ReadText(buffer, 8, &result));
  EXPECT_EQ(1, result);
  EXPECT_EQ(0u, VYNCBUFFER::Available(buffer));

  // Overwriting part of what is buffered reports the bytes lost.
  EXPECT_EQ(0, VYNCBUFFER::Write(buffer, "abcdef", 6));
  // Six bytes are buffered and five arrive: 11 - 8 = 3 lost, "abc". The write position had wrapped
  // to 0, so all five fit in one piece and the result is the full loss.
  EXPECT_EQ(-3, VYNCBUFFER::Write(buffer, "ghijk", 5));
  EXPECT_EQ("defghijk", ReadText(buffer, 8));

  // A write many times the capacity leaves its last bytes.
  std::string big;
  for (int i = 0; i < 1000; i++) big += static_cast<char>('A' + i % 26);
  // Writing starts at position 5, so the pieces are 3 bytes, then 124 times 8, then 5. The eight
  // survivors are "EFGHIJKL" and lie across the ring's end.
  VYNCBUFFER::Write(buffer, big.data(), static_cast<DWORD>(big.size()));
  EXPECT_EQ(big.substr(big.size() - 8), ReadText(buffer, 8));
  VYNCBUFFER::Release(buffer);
}

TEST(VYNCBUFFERTest, ShortReadGivesSilenceAndConsumesNothing) {
  VYNCBUFFER* buffer = VYNCBUFFER::Create(8);
  VYNCBUFFER::Write(buffer, "xyz", 3);
  // Starts at a value Read does not return, so the 0 expected below must come from the call.
  int result = -1;
  EXPECT_EQ(std::string(4, '\0'), ReadText(buffer, 4, &result));
  EXPECT_EQ(0, result);
  EXPECT_EQ(3u, VYNCBUFFER::Available(buffer));
  // The failed read of 4 left all three bytes in place, so a request that fits still gets them.
  EXPECT_EQ("xyz", ReadText(buffer, 3));
  // An empty ring reads silence.
  EXPECT_EQ(std::string(5, '\0'), ReadText(buffer, 5, &result));
  EXPECT_EQ(0, result);
  VYNCBUFFER::Release(buffer);
}

TEST(VYNCBUFFERTest, WrappingReadAndNullOutput) {
  VYNCBUFFER* buffer = VYNCBUFFER::Create(8);
  VYNCBUFFER::Write(buffer, "abcdef", 6);
  EXPECT_EQ(1, VYNCBUFFER::Read(buffer, nullptr, 5));  // consumes without copying
  // Only "f" is left, at position 5. "gh" fills positions 6 and 7 and "ijk" goes to 0 to 2, so the
  // read below needs both of its copies.
  VYNCBUFFER::Write(buffer, "ghijk", 5);                // wraps at the end
  EXPECT_EQ(6u, VYNCBUFFER::Available(buffer));
  EXPECT_EQ("fghijk", ReadText(buffer, 6));
  VYNCBUFFER::Release(buffer);
}

TEST(VYNCBUFFERTest, SkipCountSkipsReads) {
  VYNCBUFFER* buffer = VYNCBUFFER::Create(8);
  VYNCBUFFER::Write(buffer, "abcd", 4);
  VYNCBUFFER::SetSkipCount(buffer, 2);
  int result = -1;
  EXPECT_EQ("##", ReadText(buffer, 2, &result));
  EXPECT_EQ(0, result);
  EXPECT_EQ("##", ReadText(buffer, 2, &result));
  EXPECT_EQ(0, result);
  // Starts at "a": the two skipped reads consumed nothing.
  EXPECT_EQ("ab", ReadText(buffer, 2, &result));
  EXPECT_EQ(1, result);
  VYNCBUFFER::Release(buffer);
}

TEST(VYNCBUFFERTest, ClearAndReset) {
  VYNCBUFFER* buffer = VYNCBUFFER::Create(8);
  VYNCBUFFER::Write(buffer, "abcd", 4);
  VYNCBUFFER::SetSkipCount(buffer, 3);
  VYNCBUFFER::Clear(buffer);
  EXPECT_EQ(0u, VYNCBUFFER::Available(buffer));
  EXPECT_EQ(0, buffer->skipCount);
  EXPECT_EQ(0, buffer->data[0]);
  VYNCBUFFER::Write(buffer, "abcd", 4);
  VYNCBUFFER::Reset(buffer, 32);
  EXPECT_EQ(32u, buffer->capacity);
  EXPECT_EQ(0u, VYNCBUFFER::Available(buffer));
  std::string text(20, 'q');
  // Twenty bytes would overflow the old ring of 8, so a result of 0 shows that the new capacity is
  // in force.
  EXPECT_EQ(0, VYNCBUFFER::Write(buffer, text.data(), 20));
  EXPECT_EQ(text, ReadText(buffer, 20));
  VYNCBUFFER::Release(buffer);

  VYNCBUFFER* empty = VYNCBUFFER::Create(0);  // a ring of nothing keeps nothing
  EXPECT_EQ(0, VYNCBUFFER::Write(empty, "ab", 2));
  // The fill of 0 is below 2, so Read takes its silence path and never divides by the zero
  // capacity.
  EXPECT_EQ(std::string(2, '\0'), ReadText(empty, 2));
  VYNCBUFFER::Release(empty);
}

// Makes each byte a function of its absolute stream index, so both threads can compute it without
// sharing data, and lost, repeated or shifted bytes show up as mismatches.
uint8_t PatternByte(uint64_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 13); }

TEST(VYNCBUFFERTest, HundredMegabytesThroughASmallRing) {
  constexpr uint64_t kTotal = 100ull * 1024 * 1024;
  constexpr DWORD kCapacity = 4099;  // odd size: pieces wrap at every offset
  VYNCBUFFER* buffer = VYNCBUFFER::Create(kCapacity);
  VYNCBUFFER::AddRef(buffer);  // one reference for each thread

  std::atomic<bool> failed{false};
  std::thread producer([&] {
    std::vector<uint8_t> chunk(1237);
    uint64_t sent = 0;
    while (sent < kTotal && !failed) {
      DWORD n = static_cast<DWORD>(std::min<uint64_t>(chunk.size(), kTotal - sent));
      // The writer never blocks: the producer paces itself so that nothing
      // buffered is overwritten.
      if (kCapacity - VYNCBUFFER::Available(buffer) < n) {
        SwitchToThread();
        continue;
      }
      for (DWORD i = 0; i < n; i++) chunk[i] = PatternByte(sent + i);
      // Available and Write lock separately, which is enough here: this is the one writer, so the
      // free space seen can only grow before the write. A non-zero result means that unread bytes
      // were overwritten.
      if (VYNCBUFFER::Write(buffer, chunk.data(), n) != 0) failed = true;
      sent += n;
    }
    // Drops the producer's own reference; the main thread's keeps the buffer alive for the checks
    // after the join.
    VYNCBUFFER::Release(buffer);
  });

  uint64_t received = 0;
  uint64_t silentReads = 0;
  std::vector<uint8_t> chunk(1000);
  while (received < kTotal && !failed) {
    // Shrinks the last request to what remains: 104857600 bytes leave 600 after the full
    // thousands. Asking for 1000 there would stay short forever.
    DWORD n = static_cast<DWORD>(std::min<uint64_t>(chunk.size(), kTotal - received));
    if (!VYNCBUFFER::Read(buffer, chunk.data(), n)) {
      for (DWORD i = 0; i < n; i++) {
        if (chunk[i] != 0) failed = true;  // a short read is silence
      }
      silentReads++;
      SwitchToThread();
      continue;
    }
    for (DWORD i = 0; i < n; i++) {
      if (chunk[i] != PatternByte(received + i)) {
        ADD_FAILURE() << "byte " << received + i << " differs";
        failed = true;
        break;
      }
    }
    received += n;
  }
  // Both loops also end on failed, so the join returns after a mismatch too.
  producer.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(kTotal, received);
  EXPECT_EQ(0u, VYNCBUFFER::Available(buffer));
  std::printf("100 MB through a %lu-byte ring; %llu reads found it short\n",
              static_cast<unsigned long>(kCapacity), static_cast<unsigned long long>(silentReads));
  EXPECT_EQ(0, VYNCBUFFER::Release(buffer));
}

TEST(VYNCBUFFERTest, LockBlockHelpers) {
  VYNCBUFFER* buffer = VYNCBUFFER::Create(8);
  EXPECT_EQ(&buffer->lock->section, LockBlockSection(buffer->lock));
  EXPECT_TRUE(TryEnterObjectLock(buffer->lock));
  // Another thread cannot take the lock while this one holds it.
  bool other = true;
  // Needs a second thread, because a critical section lets its owning thread in again. The join
  // completes before the result is read.
  std::thread([&] { other = TryEnterObjectLock(buffer->lock); }).join();
  EXPECT_FALSE(other);
  // Balances the successful try above, so that the section is free before Release destroys it.
  LeaveObjectLock(buffer->lock);
  EXPECT_FALSE(TryEnterObjectLock(nullptr));
  EXPECT_EQ(nullptr, LockBlockSection(nullptr));
  VYNCBUFFER::Release(buffer);
}

}  // namespace
