#include "media/sound_wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/sound_test_util.h"

namespace {

using sound_test::Host;
using sound_test::Quoted;

std::vector<uint8_t> Ramp(size_t length) {
  std::vector<uint8_t> data(length);
  for (size_t i = 0; i < length; i++) data[i] = static_cast<uint8_t>(i * 7 + 3);
  return data;
}

uint32_t Le32At(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A WAV file in the system's own layout with the data and a trailer.
std::string WriteSystemWav(const std::vector<uint8_t>& data, const char* password, int channels = 1,
                           int rate = 8000, int bits = 16) {
  std::string path = host_tools::TempFilePath("sound_wav") + ".wav";
  SoundTrailerPayload payload;
  ScopedHandle file = WAVCreateForWriting(nullptr, path.c_str(), &payload);
  EXPECT_TRUE(file);
  EXPECT_TRUE(SoundWriteAll(file.get(), data.data(), static_cast<DWORD>(data.size())));
  EXPECT_TRUE(WAVWriteHeader(&payload, file.get(), password, channels, rate, bits));
  return path;
}

// The same without the trailer: a plain WAV file as other programs write it.
std::string WritePlainWav(const std::vector<uint8_t>& data) {
  std::string path = WriteSystemWav(data, nullptr);
  std::string plain = sound_test::ReadFile(path);
  plain.resize(plain.size() - kSoundTrailerSize);
  EXPECT_TRUE(host_tools::WriteWholeFile(path, plain.data(), plain.size()));
  return path;
}

// The data a player gets of the file under the password (empty when refused).
std::vector<uint8_t> DataForPlaying(const std::string& path, const char* password) {
  SoundFormat format;
  std::vector<uint8_t> data;
  SoundTrailerPayload payload;
  return WAVLoadForPlaying(path.c_str(), password, &format, &data, &payload) == kSoundOk ? data : std::vector<uint8_t>();
}

TEST(SoundWav, WrittenFileHasTheHeaderSizesAndATrailerAfterTheRiffForm) {
  std::string path = WriteSystemWav(Ramp(16000), "");
  std::string bytes = sound_test::ReadFile(path);
  ASSERT_EQ(44u + 16000 + 4114, bytes.size());
  EXPECT_EQ(16036u, Le32At(bytes, 4));
  EXPECT_EQ(16000u, Le32At(bytes, 40));
  EXPECT_EQ("xVYN", bytes.substr(44 + 16000, 4));
  EXPECT_EQ(4106u, Le32At(bytes, 44 + 16000 + 4));
  // The host's sox reads it as a plain WAV file.
  std::string soxi = Host("soxi -r " + Quoted(path) + "; soxi -c " + Quoted(path) + "; soxi -s " + Quoted(path));
  if (!soxi.empty()) {
    EXPECT_EQ("8000\n1\n8000", soxi);
  }
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ(1, info.trailerPresent);
  EXPECT_FLOAT_EQ(1000.0f, info.durationMs);
  EXPECT_FALSE(info.payload.HasCheckValue());
  DeleteFileA(path.c_str());
}

TEST(SoundWav, CheckValueIsTheEnciphersFormatText) {
  SoundTrailerPayload payload;
  WAVMakeCheckValue("secret", 1, 8000, 16, payload.CheckValue());
  EXPECT_TRUE(payload.HasCheckValue());
  EXPECT_NE(0, memcmp(payload.CheckValue(), "011F4010", 8));
  EXPECT_EQ(1, WAVCheckSoundPassword("secret", payload, 1, 8000, 16));
  EXPECT_EQ(0, WAVCheckSoundPassword("other", payload, 1, 8000, 16));
  EXPECT_EQ(0, WAVCheckSoundPassword("", payload, 1, 8000, 16));
  EXPECT_EQ(0, WAVCheckSoundPassword("secret", payload, 2, 8000, 16));  // another format
  SoundTrailerPayload empty;
  EXPECT_EQ(1, WAVCheckSoundPassword("", empty, 1, 8000, 16));
  EXPECT_EQ(1, WAVCheckSoundPassword(nullptr, empty, 1, 8000, 16));
  EXPECT_EQ(0, WAVCheckSoundPassword("secret", empty, 1, 8000, 16));
}

TEST(SoundWav, TruncatedOrLyingHeadersAreRefused) {
  std::string good = sound_test::ReadFile(WriteSystemWav(Ramp(1600), ""));
  ASSERT_GT(good.size(), 44u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  auto patch32 = [&](size_t at, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  auto patch16 = [&](size_t at, uint16_t value) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
  };
  std::string dataFirst = good.substr(0, 12) + good.substr(36, 8) + good.substr(44, 1600) + good.substr(12, 24);
  const Case cases[] = {
      {"empty", ""},
      {"eleven bytes", good.substr(0, 11)},
      {"no WAVE", patch32(8, 0x45564157u + 1)},
      {"data larger than the file", patch32(40, 0x7FFFFFF0u)},
      {"data one byte past the end", good.substr(0, 44 + 1599)},
      {"header only, data claimed", good.substr(0, 44)},
      {"fmt larger than the file", patch32(16, 0x10000000u)},
      {"fmt shorter than 16", patch32(16, 8)},
      {"data before fmt", dataFirst},
      {"block align that lies", patch16(32, 3)},
      {"bytes per second that lie", patch32(28, 1234)},
      {"no channels", patch16(22, 0)},
  };
  for (const Case& c : cases) {
    std::string path = host_tools::TempFilePath("sound_bad") + ".wav";
    ASSERT_TRUE(host_tools::WriteWholeFile(path, c.bytes.data(), c.bytes.size()));
    SoundFormat format;
    std::vector<uint8_t> data;
    SoundTrailerPayload payload;
    LONG loaded = WAVLoadForPlaying(path.c_str(), nullptr, &format, &data, &payload);
    bool refused = loaded != kSoundOk || !format.IsPlayablePcm();
    EXPECT_TRUE(refused) << c.name;
    EXPECT_TRUE(data.empty() || !format.IsPlayablePcm()) << c.name;
    if (c.bytes == dataFirst) {
      // Its data comes before any format: its information has a zero
      // format and duration (and its trailer state), though it does not play.
      SoundInfo info;
      info.format.channels = 9;
      info.durationMs = 5;
      ASSERT_TRUE(GetSoundInfo(path.c_str(), &info)) << c.name;
      EXPECT_EQ(0, info.format.formatTag);
      EXPECT_EQ(0, info.format.channels);
      EXPECT_EQ(0u, info.format.samplesPerSecond);
      EXPECT_EQ(0u, info.format.avgBytesPerSecond);
      EXPECT_EQ(0, info.format.blockAlign);
      EXPECT_EQ(0, info.format.bitsPerSample);
      EXPECT_EQ(0.0f, info.durationMs);
      EXPECT_EQ(0, info.trailerPresent);
    }
    DeleteFileA(path.c_str());
  }
}

TEST(SoundWav, PasswordEnciphersTheDataAndKeepsItsTrueLength) {
  for (size_t length : {16000u, 1001u}) {
    std::vector<uint8_t> original = Ramp(length);
    std::string path = WriteSystemWav(original, "");
    size_t padded = (length + 7) / 8 * 8;
    ASSERT_EQ(kSoundOk, WAVSetSoundPassword("first", path.c_str(), ""));
    std::string bytes = sound_test::ReadFile(path);
    EXPECT_EQ(44 + padded + 4114, bytes.size()) << length;
    EXPECT_EQ(length, Le32At(bytes, 40));
    EXPECT_NE(0, memcmp(bytes.data() + 44, original.data(), 16));
    SoundInfo info;
    ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
    EXPECT_TRUE(info.payload.HasCheckValue());
    // A second password replaces the first; the size does not grow.
    EXPECT_EQ(kSoundWrongPassword, WAVSetSoundPassword("second", path.c_str(), "wrong"));
    ASSERT_EQ(kSoundOk, WAVSetSoundPassword("second", path.c_str(), "first"));
    EXPECT_EQ(44 + padded + 4114, sound_test::ReadFile(path).size());
    SoundFormat format;
    std::vector<uint8_t> data;
    SoundTrailerPayload payload;
    EXPECT_EQ(kSoundWrongPassword, WAVLoadForPlaying(path.c_str(), "first", &format, &data, &payload));
    EXPECT_EQ(kSoundWrongPassword, WAVLoadForPlaying(path.c_str(), "", &format, &data, &payload));
    ASSERT_EQ(kSoundOk, WAVLoadForPlaying(path.c_str(), "second", &format, &data, &payload));
    EXPECT_EQ(original, data);
    // Removing the password gives the plain data back.
    ASSERT_EQ(kSoundOk, WAVSetSoundPassword("", path.c_str(), "second"));
    ASSERT_EQ(kSoundOk, WAVLoadForPlaying(path.c_str(), "", &format, &data, &payload));
    EXPECT_EQ(original, data);
    EXPECT_EQ(44 + length + 4114, sound_test::ReadFile(path).size());
    DeleteFileA(path.c_str());
  }
}

TEST(SoundWav, PasswordOnAFileWithoutTrailerAddsOne) {
  std::string path = WritePlainWav(Ramp(800));
  ASSERT_EQ(kSoundOk, WAVSetSoundPassword("pw", path.c_str(), ""));
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ(1, info.trailerPresent);
  EXPECT_EQ("1234567890", info.payload.InfoText());
  EXPECT_EQ(kSoundNotPcmWav, WAVSetSoundPassword("pw", "C:\\nothing.mp3", ""));
  EXPECT_EQ(kSoundNoFile, WAVSetSoundPassword("pw", (path + ".missing.wav").c_str(), ""));
  DeleteFileA(path.c_str());
}

TEST(SoundWav, InfoTextIsRewrittenUnderThePassword) {
  std::string path = WriteSystemWav(Ramp(1600), "pw");
  EXPECT_EQ(kSoundWrongPassword, WAVSetSoundInfo(path.c_str(), "nope", "x"));
  std::string longest(4095, 'i');
  ASSERT_EQ(kSoundOk, WAVSetSoundInfo(path.c_str(), "pw", longest.c_str()));
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ(longest, info.payload.InfoText());
  EXPECT_EQ(44u + 1600 + 4114, sound_test::ReadFile(path).size());
  EXPECT_EQ(1, WAVCheckSoundPassword("pw", info.payload, 1, 8000, 16));
  // A longer text is cut to the area.
  std::string longer(5000, 'j');
  ASSERT_EQ(kSoundOk, WAVSetSoundInfo(path.c_str(), "pw", longer.c_str()));
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ(std::string(4095, 'j'), info.payload.InfoText());
  EXPECT_EQ(44u + 1600 + 4114, sound_test::ReadFile(path).size());
  DeleteFileA(path.c_str());
}

TEST(SoundWav, FilesOfAnotherLayoutAreNotDamaged) {
  // As other writers lay files out: an 18-byte "fmt ", a LIST chunk before
  // "data", no trailer.
  std::string path = WriteSystemWav(Ramp(1600), nullptr);
  std::string plain = sound_test::ReadFile(path);
  std::string other = plain.substr(0, 12) + std::string("fmt \x12\0\0\0", 8) + plain.substr(20, 16) +
                      std::string(2, '\0') + std::string("LIST\x05\0\0\0abcde\0", 14) + plain.substr(36, 8 + 1600);
  for (int i = 0; i < 4; i++) other[4 + i] = static_cast<char>((other.size() - 8) >> (8 * i));
  ASSERT_TRUE(host_tools::WriteWholeFile(path, other.data(), other.size()));
  std::string before = sound_test::ReadFile(path);
  std::string soxi = Host("soxi -s " + Quoted(path));
  if (!soxi.empty()) {
    EXPECT_EQ("800", soxi);  // a valid file for other readers
  }
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ(8000u, info.format.samplesPerSecond);
  EXPECT_NEAR(100.0f, info.durationMs, 1.0f);
  EXPECT_EQ(kSoundFailed, WAVSetSoundInfo(path.c_str(), "", "text"));
  EXPECT_EQ(kSoundFailed, WAVSetSoundPassword("pw", path.c_str(), ""));
  SoundTrailerPayload payload;
  EXPECT_FALSE(WAVCreateForWriting(nullptr, ("+" + path).c_str(), &payload));
  EXPECT_EQ(before, sound_test::ReadFile(path));
  DeleteFileA(path.c_str());
}

// A password put over plain data (by a new info text, as the recorder and a
// saved recorded sound do) leaves the data plain: the player takes it as it
// is, and the password member enciphers the audio itself.
TEST(SoundWav, AnInfoTextsPasswordLeavesTheDataPlain) {
  const std::vector<uint8_t> original = Ramp(1600);
  // A WAV file of another program (no trailer) takes a text and a password.
  std::string path = WritePlainWav(original);
  ASSERT_EQ(kSoundOk, WAVSetSoundInfo(path.c_str(), "pw", "text"));
  std::string bytes = sound_test::ReadFile(path);
  EXPECT_EQ(0, memcmp(bytes.data() + 44, original.data(), original.size()));
  EXPECT_TRUE(DataForPlaying(path, "").empty()) << "refused without the password";
  EXPECT_EQ(original, DataForPlaying(path, "pw"));
  ASSERT_EQ(kSoundOk, WAVSetSoundPassword("next", path.c_str(), "pw"));
  EXPECT_NE(0, memcmp(sound_test::ReadFile(path).data() + 44, original.data(), 16)) << "enciphered now";
  EXPECT_EQ(original, DataForPlaying(path, "next"));
  // A new info text under the password keeps the enciphered data as it is.
  ASSERT_EQ(kSoundOk, WAVSetSoundInfo(path.c_str(), "next", "other"));
  EXPECT_EQ(original, DataForPlaying(path, "next"));
  DeleteFileA(path.c_str());
}

// The password member takes a PCM file whose "fmt " chunk has 18 bytes (an
// empty extension) with "data" right after it, and writes it back in the
// 44-byte layout.
TEST(SoundWav, PasswordOnAFileWithAnEighteenByteFormat) {
  const std::vector<uint8_t> original = Ramp(1600);
  std::string path = WritePlainWav(original);
  std::string plain = sound_test::ReadFile(path);
  std::string longer = plain.substr(0, 12) + std::string("fmt \x12\0\0\0", 8) + plain.substr(20, 16) +
                       std::string(2, '\0') + plain.substr(36);
  for (int i = 0; i < 4; i++) longer[4 + i] = static_cast<char>((longer.size() - 8) >> (8 * i));
  ASSERT_TRUE(host_tools::WriteWholeFile(path, longer.data(), longer.size()));
  ASSERT_EQ(kSoundOk, WAVSetSoundPassword("pw", path.c_str(), ""));
  EXPECT_EQ(original, DataForPlaying(path, "pw"));
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ(8000u, info.format.samplesPerSecond);
  const std::string bytes = sound_test::ReadFile(path);
  EXPECT_EQ(16u, Le32At(bytes, 16)) << "the 44-byte layout";
  EXPECT_EQ(44u + original.size() + kSoundTrailerSize, bytes.size());
  DeleteFileA(path.c_str());
}

// A path for writing is taken as the file system takes it: "vyn:" and
// "file:" forms and forward slashes, for a new file and for appending.
TEST(SoundWav, PathsForWritingAreNormalised) {
  const std::string path = host_tools::TempFilePath("sound_wav_path") + ".wav";
  std::string slashed = path;
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  // Each writes 10 ms: a new file has that, each append adds it.
  const struct {
    std::string given;
    float durationMs;
  } cases[] = {{"vyn:" + path, 10.0f}, {"file:///" + slashed, 10.0f}, {"+vyn:" + path, 20.0f},
               {"+file:///" + slashed, 30.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    SoundTrailerPayload payload;
    ScopedHandle file = WAVCreateForWriting(nullptr, c.given.c_str(), &payload);
    ASSERT_TRUE(file);
    std::vector<uint8_t> data = Ramp(160);
    ASSERT_TRUE(SoundWriteAll(file.get(), data.data(), 160));
    ASSERT_TRUE(WAVWriteHeader(&payload, file.get(), "", 1, 8000, 16));
    file.reset();
    SoundInfo info;
    ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
    EXPECT_FLOAT_EQ(c.durationMs, info.durationMs);
  }
  // Whether a recording may later be appended is asked of the same file
  // (another format is refused: the file was found).
  const SoundFormat mono = SoundFormat::Pcm(1, 8000, 16), stereo = SoundFormat::Pcm(2, 8000, 16);
  for (const std::string& given : {"vyn:" + path, "file:///" + slashed, slashed}) {
    SCOPED_TRACE(given);
    EXPECT_TRUE(WAVCanAppend(given.c_str(), SoundWriteForm{&mono}));
    DWORD error = 0;
    EXPECT_FALSE(WAVCanAppend(given.c_str(), SoundWriteForm{&stereo}, &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), error);
  }
  DeleteFileA(path.c_str());
}

TEST(SoundWav, AppendingKeepsTheOldTrailerText) {
  std::string path = WriteSystemWav(Ramp(1600), "");
  ASSERT_EQ(kSoundOk, WAVSetSoundInfo(path.c_str(), "", "kept"));
  SoundTrailerPayload payload;
  SoundFormat format = SoundFormat::Pcm(1, 8000, 16);
  ScopedHandle file = WAVCreateForWriting(nullptr, ("+" + path).c_str(), &payload, SoundWriteForm{&format});
  ASSERT_TRUE(file);
  EXPECT_EQ("kept", payload.InfoText());
  std::vector<uint8_t> more = Ramp(800);
  ASSERT_TRUE(SoundWriteAll(file.get(), more.data(), 800));
  ASSERT_TRUE(WAVWriteHeader(&payload, file.get(), "", 1, 8000, 16));
  file.reset();
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_FLOAT_EQ(150.0f, info.durationMs);
  EXPECT_EQ("kept", info.payload.InfoText());
  // Another format is not appended.
  SoundFormat stereo = SoundFormat::Pcm(2, 8000, 16);
  EXPECT_FALSE(WAVCreateForWriting(nullptr, ("+" + path).c_str(), &payload, SoundWriteForm{&stereo}));
  DeleteFileA(path.c_str());
}

// A file of an earlier version says nothing of its data in the trailer:
// its data counts as enciphered only when its padding to a multiple of 8 is
// stored after it, as the password member wrote it. A check value an
// earlier recorder put over plain data thus keeps the data plain when the
// password changes. (A length that is a multiple of 8, such as 1600 bytes,
// has no padding to tell by: such a file counts as enciphered, as the
// password member's files outnumber the recorder's.)
TEST(SoundWav, EarlierVersionsDataKeepsItsFormThroughAPasswordChange) {
  const std::vector<uint8_t> original = Ramp(1002);
  for (bool enciphered : {false, true}) {
    for (const char* next : {"new", ""}) {
      SCOPED_TRACE(std::string(enciphered ? "enciphered" : "plain") + " -> '" + next + "'");
      std::string path;
      if (enciphered) {
        path = WriteSystemWav(original, "");
        ASSERT_EQ(kSoundOk, WAVSetSoundPassword("pw", path.c_str(), ""));
      } else {
        path = WriteSystemWav(original, "pw");  // the recorder's check value over plain data
      }
      std::string bytes = sound_test::ReadFile(path);
      bytes.back() = '\0';  // unmarked, as earlier versions wrote it
      ASSERT_TRUE(host_tools::WriteWholeFile(path, bytes.data(), bytes.size()));
      EXPECT_EQ(original, DataForPlaying(path, "pw"));
      ASSERT_EQ(kSoundOk, WAVSetSoundPassword(next, path.c_str(), "pw"));
      EXPECT_EQ(original, DataForPlaying(path, next));
      DeleteFileA(path.c_str());
    }
  }
}

// Appending ("+") continues a file only with data of its kind: plain after
// plain, under the file's password when it has one. Enciphered data starts
// its cipher chain anew, so it goes only into a file without data. A refused
// file is left as it was.
TEST(SoundWav, AppendingOnlyContinuesDataOfTheSameKind) {
  enum Kind { kPlain, kPlainUnderPassword, kEnciphered, kEncipheredEmpty };
  auto make = [](Kind kind, const std::vector<uint8_t>& data) {
    if (kind == kPlainUnderPassword) {
      // A check value put over plain data (by a new info text).
      std::string path = WritePlainWav(data);
      EXPECT_EQ(kSoundOk, WAVSetSoundInfo(path.c_str(), "pw", "text"));
      return path;
    }
    std::string path = WriteSystemWav(kind == kEncipheredEmpty ? std::vector<uint8_t>() : data, "");
    if (kind == kEnciphered || kind == kEncipheredEmpty) {
      EXPECT_EQ(kSoundOk, WAVSetSoundPassword("pw", path.c_str(), ""));
    }
    return path;
  };
  const DWORD ok = 0, data = ERROR_INVALID_DATA, password = ERROR_INVALID_PASSWORD;
  const struct {
    Kind kind;
    const char* password;
    bool enciphered;
    DWORD refusal;
  } cases[] = {
      {kPlain, "", false, ok},                         {kPlain, "pw", false, ok},
      {kPlain, "pw", true, data},                      {kPlainUnderPassword, "pw", false, ok},
      {kPlainUnderPassword, "", false, password},      {kPlainUnderPassword, "other", false, password},
      {kPlainUnderPassword, "pw", true, data},         {kEnciphered, "pw", false, data},
      {kEnciphered, "", false, password},              {kEnciphered, "pw", true, data},
      {kEncipheredEmpty, "pw", true, ok},              {kEncipheredEmpty, "other", true, password},
  };
  const std::vector<uint8_t> original = Ramp(1600), more = Ramp(800);
  const SoundFormat format = SoundFormat::Pcm(1, 8000, 16);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", '" << c.password << "'"
                                    << (c.enciphered ? " enciphered" : " plain"));
    const std::string path = make(c.kind, original);
    SoundWriteForm form{&format, c.password, c.enciphered};
    DWORD error = 1;
    EXPECT_EQ(c.refusal == ok, WAVCanAppend(path.c_str(), form, &error));
    EXPECT_EQ(c.refusal, error);
    const std::string before = sound_test::ReadFile(path);
    SoundTrailerPayload payload;
    error = 1;
    ScopedHandle file = WAVCreateForWriting(&error, ("+" + path).c_str(), &payload, form);
    if (c.refusal != ok) {
      EXPECT_FALSE(file);
      EXPECT_EQ(c.refusal, error);
      EXPECT_TRUE(before == sound_test::ReadFile(path)) << "left as it was";
    } else if (!c.enciphered) {
      // The old and the new part play as they were.
      ASSERT_TRUE(file);
      ASSERT_TRUE(SoundWriteAll(file.get(), more.data(), static_cast<DWORD>(more.size())));
      payload.MarkData(false);
      ASSERT_TRUE(WAVWriteHeader(&payload, file.get(), c.password, 1, 8000, 16));
      file.reset();
      std::vector<uint8_t> whole = original;
      whole.insert(whole.end(), more.begin(), more.end());
      EXPECT_EQ(whole, DataForPlaying(path, c.password));
    } else {
      EXPECT_TRUE(file);
    }
    file.reset();
    DeleteFileA(path.c_str());
  }
}

}  // namespace
