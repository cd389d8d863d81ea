/*
 * Tests the codec against known vectors, against the host's base64 command and against itself. The
 * Encode and Decode helpers do a whole text in one call with a fresh state, and the streaming
 * tests compare their joined pieces with that result. Buffers are sized by the library's own size
 * functions in many places, so these tests check those as well. Test data comes from a fixed
 * generator, so a failure repeats.
 */
#include "runtime/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"

namespace {

std::string Encode(const std::string& data, int flags) {
  // The extra character keeps the vector non-empty for empty data.
  std::vector<char> out(Base64EncodedSize(data.size(), flags) + 1, '\0');
  Base64EncodeState state = {};
  size_t n = Base64Encode(out.data(), data.data(), &state, data.size(), flags);
  EXPECT_LE(n, Base64EncodedSize(data.size(), flags));
  return std::string(out.data(), n);
}

std::string Decode(const std::string& text) {
  std::vector<char> out(Base64DecodedSize(text.c_str()) + 1, '\0');
  Base64DecodeState state = {};
  // The limit passed is exactly Base64DecodedSize, without the spare character, so a size reported
  // too low would cut the result and fail the comparison.
  size_t n = Base64Decode(&state, text.c_str(), out.data(), out.size() - 1);
  return std::string(out.data(), n);
}

std::string Bytes(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed | 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
    // steps.
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// Evens out line ends: carriage returns go, and so do trailing newlines, since a text may or may
// not end in a break depending on its length and on who encoded it.
std::string WithoutCR(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(Base64Test, Rfc4648Vectors) {
  const char* cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                            {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"}};
  for (auto& c : cases) {
    EXPECT_EQ(c[1], Encode(c[0], 0));
    EXPECT_EQ(c[0], Decode(c[1]));
  }
}

TEST(Base64Test, LineBreaksAfter76Characters) {
  // 57 bytes are 19 groups of three, exactly one full line, so the break follows at once: 76 + 2 =
  // 78.
  std::string data = Bytes(57, 1);
  std::string text = Encode(data, kBase64LineBreak);
  ASSERT_EQ(78u, text.size());
  EXPECT_EQ("\r\n", text.substr(76));
  EXPECT_EQ(Encode(data, 0), text.substr(0, 76));
  // Two bytes without flags: three characters and one "=".
  EXPECT_EQ("YWI=", Encode("ab", 0));
}

TEST(Base64Test, EqualsHostBase64) {
  // The sizes cover each remainder modulo 3, one byte either side of a full line, and two full
  // lines.
  for (size_t size : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 114u, 1000u, 100000u}) {
    std::string data = Bytes(size, static_cast<uint32_t>(size) + 3);
    std::string path = host_tools::TempFilePath("b64");
    ASSERT_TRUE(host_tools::WriteWholeFile(path, data.data(), data.size()));
    std::string unixPath = host_tools::UnixPathOf(path);
    std::string wrapped, plain;
    ASSERT_TRUE(host_tools::RunHostShell("base64 '" + unixPath + "'", &wrapped));
    // The option -w0 turns off the command's line wrapping, so this output is compared with the
    // encoder's unbroken text.
    ASSERT_TRUE(host_tools::RunHostShell("base64 -w0 '" + unixPath + "'", &plain));
    DeleteFileA(path.c_str());
    EXPECT_EQ(plain, Encode(data, 0)) << "size " << size;
    EXPECT_EQ(WithoutCR(wrapped), WithoutCR(Encode(data, kBase64LineBreak))) << "size " << size;
    // Decodes the wrapped output as it came, so the line ends must be skipped.
    EXPECT_EQ(data, Decode(wrapped)) << "size " << size;
  }
}

TEST(Base64Test, StreamingEqualsOneCall) {
  std::string data = Bytes(1000, 9);
  for (int flags : {0, kBase64LineBreak}) {
    for (size_t piece : {1u, 2u, 4u, 5u, 57u, 100u}) {
      std::vector<char> out(Base64EncodedSize(data.size(), flags) + 64, '\0');
      Base64EncodeState state = {};
      std::string text;
      for (size_t pos = 0; pos < data.size(); pos += piece) {
        size_t n = std::min(piece, data.size() - pos);
        size_t written = Base64Encode(out.data(), data.data() + pos, &state, n, flags | kBase64Stream);
        // Holds for each single piece, including one that completes a carried group and ends a
        // line: one byte can write 4 + 2 characters, and the size for one byte is 6.
        ASSERT_LE(written, Base64EncodedSize(n, flags));
        text.append(out.data(), written);
      }
      // Base64EncodeFinish adds to this length and returns the sum, so the last call's count has
      // to go first.
      state.outputLength = 0;
      size_t last = Base64EncodeFinish(out.data(), &state);
      text.append(out.data(), last);
      // Works with line breaks because 1000 bytes make 334 groups and the last is the 11th on its
      // line: the finish call, which writes no break, owes none.
      EXPECT_EQ(Encode(data, flags), text) << "flags " << flags << " piece " << piece;
    }
  }
  // Four bytes in two calls of two, then finish, as one call of four.
  Base64EncodeState state = {};
  char out[16] = {};
  std::string text;
  EXPECT_EQ(0u, Base64Encode(out, "ab", &state, 2, kBase64Stream));
  EXPECT_EQ(2, state.carryLength);
  // "c" completes the carried "ab" and is written with it; "d" becomes the new carry and is padded
  // by the finish call.
  size_t n = Base64Encode(out, "cd", &state, 2, kBase64Stream);
  text.append(out, n);
  state.outputLength = 0;
  n = Base64EncodeFinish(out, &state);
  text.append(out, n);
  EXPECT_EQ(Encode("abcd", 0), text);
  EXPECT_EQ(0u, Base64Encode(out, "", &state, 0, 0));
}

TEST(Base64Test, DecodingInPiecesEqualsOneCall) {
  std::string data = Bytes(1000, 11);
  for (int flags : {0, kBase64LineBreak}) {
    std::string text = Encode(data, flags);
    // Pieces that split quads (and line breaks) at every offset.
    for (size_t piece : {1u, 2u, 3u, 5u, 77u, 78u, 79u, 100u}) {
      // One buffer serves every piece, as no call can write more than the whole data.
      std::vector<char> out(data.size() + 8, '\0');
      Base64DecodeState state = {};
      std::string back;
      for (size_t pos = 0; pos < text.size(); pos += piece) {
        std::string chunk = text.substr(pos, piece);
        size_t n = Base64Decode(&state, chunk.c_str(), out.data(), out.size());
        EXPECT_EQ(state.outputLength, static_cast<int>(n));
        // The whole chunk counts as consumed even when its last characters only wait in the quad.
        EXPECT_EQ(state.inputPosition, static_cast<int>(chunk.size()));
        back.append(out.data(), n);
      }
      EXPECT_EQ(data, back) << "flags " << flags << " piece " << piece;
      // The encoder pads its text to whole quads, so nothing may be left waiting at the end.
      EXPECT_EQ(0, state.quadPosition);
    }
  }
}

TEST(Base64Test, DecodeSkipsForeignCharactersAndDropsIncompleteQuad) {
  EXPECT_EQ("foobar", Decode("Zm9v\r\nYm Fy"));
  EXPECT_EQ("foobar", Decode("Zm9v\tYmFy\r\n"));
  // "Ym" stays in the state as half a quad, and the helper discards that state.
  EXPECT_EQ("foo", Decode("Zm9vYm"));
  EXPECT_EQ("", Decode(""));
  Base64DecodeState state = {};
  char out[4];
  // A null text returns before the output is touched, so out needs no initial value.
  EXPECT_EQ(0u, Base64Decode(&state, nullptr, out, sizeof(out)));
}

TEST(Base64Test, DecodedSizeNeverBelowWhatDecodeWrites) {
  struct Case {
    const char* text;
    size_t size;
  } cases[] = {
      {"Zm9vYmFy", 6}, {"Zm9vYg==", 4}, {"Zm9vYmE=", 5}, {"", 0},
      // Malformed: the padding stands after a complete quad.
      {"QUJD==", 3},
      // Padding in the middle.
      {"QQ==QQ==", 4},
  };
  for (const auto& c : cases) {
    // Checks the promise to callers first, then the exact figure. For "QQ==QQ==" the length rule
    // gives 4 although only 2 bytes are written, and the larger number stands.
    EXPECT_GE(Base64DecodedSize(c.text), Decode(c.text).size()) << c.text;
    EXPECT_EQ(c.size, Base64DecodedSize(c.text)) << c.text;
  }
  EXPECT_EQ(0u, Base64DecodedSize(nullptr));
}

// A text decoded in chunks: a chunk that completes the quad the state
// carries writes at most 3 bytes more than the chunk's own size says, and
// nothing is lost across the cuts.
TEST(Base64Test, ChunkedDecodeStaysWithinTheSizeAndThreeBytes) {
  const std::string text = "Zm9vYmFyYmF6cXV4";  // "foobarbazqux"
  // Cuts 0 and 16 make one chunk empty, which must leave the state as it is.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    Base64DecodeState state = {};
    std::string decoded;
    for (const std::string& chunk : {text.substr(0, cut), text.substr(cut)}) {
      // The three extra bytes can all be needed. With a cut at 5 the second chunk has 11
      // characters and a size of 6, but the carried "Y" makes it three quads, 9 bytes.
      std::vector<char> out(Base64DecodedSize(chunk.c_str()) + 3);
      size_t written = Base64Decode(&state, chunk.c_str(), out.data(), out.size());
      EXPECT_LE(written, Base64DecodedSize(chunk.c_str()) + 3);
      decoded.append(out.data(), written);
    }
    EXPECT_EQ(decoded, "foobarbazqux");
  }
}

TEST(Base64Test, DecodeStopsAtOutputSize) {
  // The last byte is a marker that shows a write running to the end of the array.
  char out[8] = {0, 0, 0, 0, 0, 0, 0, 0x55};
  Base64DecodeState state = {};
  // The limit falls inside the second quad: of "bar" only "b" is written, and out[4] stays 0.
  EXPECT_EQ(4u, Base64Decode(&state, "Zm9vYmFy", out, 4));
  EXPECT_EQ(std::string("foob"), std::string(out, 4));
  EXPECT_EQ(0, out[4]);
  EXPECT_EQ(0x55, out[7]);
}

}  // namespace
