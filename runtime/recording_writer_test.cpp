#include "runtime/locks.h"
#include "runtime/recording_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"

namespace {

struct RecordingFixture : ::testing::Test {
  void SetUp() override {
    state.lock = new LockBlock("SIPREC");
    state.active = 1;
  }
  void TearDown() override {
    delete state.lock;
    if (state.memory) KeyedList::Delete(state.memory);
    delete state.cipher;
  }
  RecordingState state;
};

TEST_F(RecordingFixture, InactiveRecordingWritesNothing) {
  state.active = 0;
  state.memoryMode = 1;
  state.memory = KeyedList::Create();
  char data[8] = "abcdefg";
  EXPECT_EQ(1, RecordingWrite(data, &state, 8, 77));
  EXPECT_EQ(0, state.memory->Count());
  EXPECT_EQ(0, state.startMark);
}

TEST_F(RecordingFixture, MemoryModeKeepsEnciphredCopies) {
  state.memoryMode = 1;
  state.memory = KeyedList::Create();
  state.cipher = new BlowfishContext;
  ASSERT_EQ(1, BlowfishInit("chave", state.cipher, 5));

  std::vector<uint8_t> a(16, 'a'), b(16, 'a'), c(5, 'c');
  EXPECT_EQ(1, RecordingWrite(a.data(), &state, 16, 100));
  EXPECT_EQ(1, RecordingWrite(b.data(), &state, 16, 200));
  EXPECT_EQ(1, RecordingWrite(c.data(), &state, 5, 300));
  EXPECT_EQ(100, state.startMark);  // kept from the first write
  ASSERT_EQ(3, state.memory->Count());

  // The chaining value runs on across calls: the same as one 32-byte pass.
  std::vector<uint8_t> plain(32, 'a'), expected(32);
  BlowfishContext reference;
  BlowfishInit("chave", &reference, 5);
  BlowfishEncryptChained(32, expected.data(), kBlowfishCBC, &reference, plain.data());
  EXPECT_EQ(0, std::memcmp(expected.data(), a.data(), 16));
  EXPECT_EQ(0, std::memcmp(expected.data() + 16, b.data(), 16));
  EXPECT_EQ(0, std::memcmp(state.memory->GetNodeAt(0)->key, a.data(), 16));
  EXPECT_EQ(0, std::memcmp(state.memory->GetNodeAt(1)->key, b.data(), 16));
  // Five bytes are not a whole block: kept as they are.
  EXPECT_EQ(std::string(5, 'c'), std::string(reinterpret_cast<char*>(c.data()), 5));
  EXPECT_EQ(0, std::memcmp(state.memory->GetNodeAt(2)->key, "ccccc", 5));
}

TEST_F(RecordingFixture, FileModeWritesTheBytes) {
  std::string path = host_tools::TempFilePath("rec");
  state.file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, state.file);
  char one[] = "primeiro ";
  char two[] = "segundo";
  RecordingWrite(one, &state, 9, 0);
  RecordingWrite(two, &state, 7, 5);
  EXPECT_EQ(5, state.startMark);  // none stored by a mark of 0
  CloseOwnedHandle(state.file);
  state.file = nullptr;
  std::string content;
  ASSERT_TRUE(host_tools::ReadWholeFile(path, &content));
  EXPECT_EQ("primeiro segundo", content);
  DeleteFileA(path.c_str());
}

}  // namespace
