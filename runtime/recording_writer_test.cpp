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
  // Five bytes are not a whole block: held back, nothing stored yet.
  ASSERT_EQ(2, state.memory->Count());
  EXPECT_EQ(1, RecordingFinish(&state));
  ASSERT_EQ(3, state.memory->Count());

  // The chaining value runs on across calls: the same as one pass over the
  // bytes with the last block padded with zeros.
  std::vector<uint8_t> plain(40, 'a'), expected(40);
  memset(plain.data() + 32, 'c', 5);
  memset(plain.data() + 37, 0, 3);
  BlowfishContext reference;
  BlowfishInit("chave", &reference, 5);
  BlowfishEncryptChained(40, expected.data(), kBlowfishCBC, &reference, plain.data());
  EXPECT_EQ(0, std::memcmp(state.memory->GetNodeAt(0)->key, expected.data(), 16));
  EXPECT_EQ(0, std::memcmp(state.memory->GetNodeAt(1)->key, expected.data() + 16, 16));
  EXPECT_EQ(8, state.memory->GetNodeAt(2)->keyLength);
  EXPECT_EQ(0, std::memcmp(state.memory->GetNodeAt(2)->key, expected.data() + 32, 8));
}

// Frames of 10 ms at 11025 Hz are 220 bytes, not a multiple of 8: every
// byte of the recording is still enciphered, and the stored stream is one
// CBC stream of whole blocks that deciphers to the audio (then silence).
TEST_F(RecordingFixture, FramesThatAreNotWholeBlocksAreEncipheredAsOneStream) {
  std::string path = host_tools::TempFilePath("rec");
  state.file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, state.file);
  state.cipher = new BlowfishContext;
  ASSERT_EQ(1, BlowfishInit("segredo", state.cipher, 7));
  std::string audio;
  for (int frame = 0; frame < 3; ++frame) {
    std::vector<uint8_t> bytes(220);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>('A' + (frame * 7 + i) % 26);
    audio.append(bytes.begin(), bytes.end());
    RecordingWrite(bytes.data(), &state, static_cast<DWORD>(bytes.size()), 11025);
  }
  RecordingFinish(&state);
  CloseOwnedHandle(state.file);
  state.file = nullptr;
  std::string stored;
  ASSERT_TRUE(host_tools::ReadWholeFile(path, &stored));
  DeleteFileA(path.c_str());
  ASSERT_EQ(stored.size(), 664u);  // 660 bytes of audio and 4 of padding
  // No clear frame tail: no run of 8 stored bytes is found in the audio.
  for (size_t at = 0; at + 8 <= stored.size(); at += 4) {
    EXPECT_EQ(audio.find(stored.substr(at, 8)), std::string::npos) << at;
  }
  BlowfishContext reader;
  BlowfishInit("segredo", &reader, 7);
  std::string plain(stored.size(), 0);
  ASSERT_EQ(1, BlowfishDecryptChained(stored.size(), &plain[0], kBlowfishCBC, &reader, stored.data()));
  EXPECT_EQ(plain.substr(0, audio.size()), audio);
  EXPECT_EQ(plain.substr(audio.size()), std::string(4, '\0'));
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
