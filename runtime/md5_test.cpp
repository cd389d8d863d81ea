/*
 * Checks the MD5 functions against known digests, against each other and against the host's
 * md5sum. Buffer digests are first tied to fixed vectors; they then serve as the reference for
 * piecewise updates and for file reads on generated data. The last tests cover MD5FileToHex with a
 * handle that cannot be read and with a substitute reader.
 */
#include "runtime/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"

namespace {

std::string HexOf(const std::string& data) {
  char text[kMD5HexSize];
  EXPECT_EQ(1, MD5BufferToHex(data.size(), data.data(), text));
  return text;
}

// Deterministic pseudo-random bytes (xorshift).
std::vector<uint8_t> MakeBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  // The seed must not be 0: xorshift never leaves that state, and all bytes would be 0.
  uint32_t x = seed;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 11);
  }
  return bytes;
}

TEST(MD5Test, RfcTestSuite) {
  // The lengths are 0, 1, 3, 14, 26, 62 and 80 bytes. At 62 the length field no longer fits in the
  // first block, so padding runs into a second; 80 fills one block and leaves 16 bytes.
  struct Case {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.digest, HexOf(c.input)) << "input: " << c.input;
}

TEST(MD5Test, UpdateInPiecesEqualsOneUpdate) {
  std::vector<uint8_t> data = MakeBytes(100000, 7);
  char whole[kMD5HexSize];
  MD5BufferToHex(data.size(), data.data(), whole);
  // Piece sizes around the 64-byte block and the 56-byte padding limit.
  for (size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 4095u}) {
    MD5Context context;
    MD5Init(&context);
    for (size_t pos = 0; pos < data.size(); pos += piece) {
      // The last piece is cut to what remains: with pieces of 4095 bytes, 24 full ones are
      // followed by one of 1720.
      MD5Update(&context, data.data() + pos, std::min(piece, data.size() - pos));
    }
    uint8_t digest[16];
    MD5Final(digest, &context);
    char text[kMD5HexSize];
    MD5DigestToHex(digest, text);
    EXPECT_STREQ(whole, text) << "piece " << piece;
    // Final clears the context.
    MD5Context zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, std::memcmp(&zero, &context, sizeof(zero)));
  }
}

TEST(MD5Test, FileDigestEqualsBufferDigestAndMd5sum) {
  // Six full reads of 1 MB and one of 123 bytes. The odd tail leaves 59 bytes in the last block,
  // past the 56-byte limit, so padding takes an extra block.
  std::vector<uint8_t> data = MakeBytes(6 * 1024 * 1024 + 123, 12345);
  std::string path = host_tools::TempFilePath("md5");
  ASSERT_TRUE(host_tools::WriteWholeFile(path, data.data(), data.size()));

  char fromBuffer[kMD5HexSize];
  MD5BufferToHex(data.size(), data.data(), fromBuffer);

  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  char fromFile[kMD5HexSize];
  EXPECT_EQ(1, MD5FileToHex(file, fromFile));
  EXPECT_STREQ(fromBuffer, fromFile);

  // From the current position to the end.
  LARGE_INTEGER at;
  at.QuadPart = 1000;
  // The first digest left the position at the end of the file, so without this seek the second
  // would cover no bytes. Offset 1000 is not a multiple of 64, which shifts all block boundaries.
  SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  char tail[kMD5HexSize];
  EXPECT_EQ(1, MD5FileToHex(file, tail));
  char tailFromBuffer[kMD5HexSize];
  MD5BufferToHex(data.size() - 1000, data.data() + 1000, tailFromBuffer);
  EXPECT_STREQ(tailFromBuffer, tail);
  CloseOwnedHandle(file);

  std::string output;
  ASSERT_TRUE(host_tools::RunHostShell("md5sum '" + host_tools::UnixPathOf(path) + "'", &output));
  // md5sum prints the 32 hex digits first and the file name after them, so only the start is
  // compared.
  EXPECT_EQ(std::string(fromFile), output.substr(0, 32));
  DeleteFileA(path.c_str());
}

TEST(MD5Test, FileReadFailureReportsZero) {
  // Starts non-empty so that the check below proves the call itself emptied the text.
  char text[kMD5HexSize] = "x";
  EXPECT_EQ(0, MD5FileToHex(INVALID_HANDLE_VALUE, text));
  EXPECT_STREQ("", text);
}

TEST(MD5Test, CustomReaderIsUsed) {
  struct Source {
    static BOOL Read(HANDLE file, void* buffer, DWORD size, DWORD* read) {
      // The handle is really a pointer to the count of bytes left; MD5FileToHex only passes it
      // through to the reader.
      auto* remaining = reinterpret_cast<DWORD*>(file);
      // At most 7 bytes per call, however much is asked for. With 3 remaining, the first call
      // delivers 3 and the second 0, which ends the digest.
      DWORD n = std::min<DWORD>(size, std::min<DWORD>(*remaining, 7));
      std::memset(buffer, 'a', n);
      *remaining -= n;
      *read = n;
      return TRUE;
    }
  };
  DWORD remaining = 3;
  char text[kMD5HexSize];
  EXPECT_EQ(1, MD5FileToHex(reinterpret_cast<HANDLE>(&remaining), text, &Source::Read));
  EXPECT_STREQ("47bce5c74f589f4867dbd57e9ca9f808", text);  // "aaa"
}

}  // namespace
