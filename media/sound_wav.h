// WAV files as the sound code reads and writes them: plain PCM WAV files
// with, at the end of the files the system writes, a trailer of its own (the
// "xVYN" chunk, always the last 4114 bytes) that carries an optional password
// check value and an info text. A password may also encipher the sample data
// (Blowfish, CBC, keyed with the password text); the player deciphers it.
//
// Readers never trust a size in the file: every chunk must lie inside the
// file, and a header whose numbers disagree (block align, bytes per second)
// is refused. Writers only rewrite files that have the plain 44-byte layout
// they write themselves.
//
// Plain functions on files; any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scoped_handle.h"

constexpr DWORD kSoundTrailerSize = 4114;
constexpr DWORD kSoundTrailerPayloadSize = 4106;
constexpr DWORD kSoundInfoTextSize = 4096;
constexpr DWORD kWavHeaderSize = 44;

// Status codes of the sound members.
constexpr LONG kSoundOk = 0;
constexpr LONG kSoundFailed = 2;
constexpr LONG kSoundNoFile = 104;
constexpr LONG kSoundWrongPassword = 501;
constexpr LONG kSoundNotPcmWav = 502;
constexpr LONG kSoundNotForCall = 503;

// The trailer's payload, as players, recorders and infos hold it: the 8-byte
// check value, a zero byte, the info text (NUL-terminated) and a spare byte.
struct SoundTrailerPayload {
  uint8_t bytes[kSoundTrailerPayloadSize] = {};

  uint8_t* CheckValue() { return bytes; }
  const uint8_t* CheckValue() const { return bytes; }
  bool HasCheckValue() const;
  // The info text (never longer than 4095 characters).
  std::string InfoText() const;
  // Stores the text, cut to 4095 characters; the rest of the area zeroed.
  void SetInfoText(const char* text);
  void Clear();
  // Records, in the spare last byte, whether the sample data under the
  // check value is enciphered with the password: the password member
  // enciphers the data and a call recording with a password is enciphered
  // as it is written, while the sound recorder, a saved recorded sound and a
  // new info text put the check value over plain data. Earlier versions
  // left the byte 0 (see WAVDataEnciphered).
  void MarkData(bool enciphered);
};

struct SoundFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t avgBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;

  // A PCM format of these numbers (block align and bytes per second
  // derived).
  static SoundFormat Pcm(int channels, int rate, int bits);
  // Whether the numbers agree with each other and can be played: PCM (tag 1,
  // or the extensible tag), 1 or 2 channels, 8/16/24/32 bits, 1000 to 192000
  // Hz, block align = channels * bits / 8, bytes per second = block align *
  // rate.
  bool IsPlayablePcm() const;
};

struct SoundInfo {
  int trailerPresent = 0;
  SoundTrailerPayload payload;
  SoundFormat format;
  float durationMs = 0;
};

// Where the chunks of a WAV file are.
struct WavLayout {
  SoundFormat format;
  DWORD dataOffset = 0;  // of the first sample byte
  DWORD dataSize = 0;    // as the "data" chunk says (fits in the file)
  DWORD fileSize = 0;
  bool plain = false;    // the 44-byte layout this code writes
  bool formatFirst = false;  // "fmt " (of any size) first, "data" right after it
  bool trailer = false;  // the last 4114 bytes are a trailer
};

// Walks the RIFF form of an open file: "RIFF", size, "WAVE", then chunks up
// to the RIFF size (never past the end of the file). false for a file that
// is not a WAV file, has no "fmt " before "data" (unless formatOptional:
// then the format stays zero), or whose "fmt " or "data" chunk does not fit
// in the file.
bool WAVReadLayout(HANDLE file, WavLayout* layout, bool formatOptional = false);
// The same walk over the bytes of a file held in memory.
bool WAVParseLayout(const uint8_t* data, size_t size, WavLayout* layout);

// The trailer of an open file in *payload (cleared first): true when the last
// 4114 bytes begin with "xVYN" and the length word 4106.
bool WAVReadTrailer(HANDLE file, SoundTrailerPayload* payload);

// The check value of a password for a format: the eight characters
// "%02X%04X%02X" of channels, rate and bits, enciphered with the MD5 hex
// digest of the password as the key.
void WAVMakeCheckValue(const char* password, int channels, int rate, int bits, uint8_t out[8]);

// 1 when both the password and the check value are empty, or when the check
// value deciphers to the format's text under the password; else 0.
int WAVCheckSoundPassword(const char* password, const SoundTrailerPayload& payload, int channels,
                          int rate, int bits);

// Rewrites bytes 0..43 of a file of at least 44 bytes as a PCM header for the
// format, the data size being dataSize (or, with -1, the file size - 44) and
// the RIFF size the file size - 8; with a payload, appends a trailer whose
// check value is made from the password (zeroed without one). The file
// position ends at the end. false when the file is shorter than 44 bytes or a
// write fails.
bool WAVWriteHeader(const SoundTrailerPayload* payload, HANDLE file, const char* password, int channels,
                    int rate, int bits, int64_t dataSize = -1);

// Whether the sample data of a file of this layout and trailer is
// enciphered with the password of its check value: marked so, or, in a file
// of an earlier version (marked neither way), when the data's padding to a
// multiple of 8 is stored after it, as the password member writes it. (Data
// whose length is a multiple of 8 has no padding to tell by: such a file of
// an earlier version counts as enciphered.)
bool WAVDataEnciphered(const SoundTrailerPayload& payload, const WavLayout& layout);

// What a writer is about to put into a file: its format (any, when null),
// the password of the check value it will write and whether its data is
// enciphered with that password.
struct SoundWriteForm {
  const SoundFormat* format = nullptr;
  const char* password = "";
  bool enciphered = false;
};

// Opens a file to write a recording into. A path beginning with "+" appends
// to that file. An existing file must have the plain layout and the form's
// format; when it has a check value the form's password must pass it; and
// data is only appended after data of the same kind that can continue it:
// plain after plain (enciphered data cannot follow existing data, as its
// cipher chain would start anew mid-file). A refused file is left as it was
// (*lastError ERROR_INVALID_DATA, or ERROR_INVALID_PASSWORD for the
// password). Else its trailer is read into *payload and cut off, and the
// position moves to the end. Other paths are created or truncated and get
// 44 bytes of room for the header. The system error of the open in
// *lastError when given. Paths are normalised ("vyn:" and "file:" forms,
// '/'). Invalid on failure.
ScopedHandle WAVCreateForWriting(DWORD* lastError, const char* path, SoundTrailerPayload* payload,
                                 const SoundWriteForm& form = SoundWriteForm());

// Whether data of the form may later be appended to the file (the path
// without its "+", normalised as for writing): no such file yet, an empty
// one, or one WAVCreateForWriting appends that form to. The reason of a
// refusal in *error when given.
bool WAVCanAppend(const char* path, const SoundWriteForm& form, DWORD* error = nullptr);

// The format, duration and trailer of a WAV file, or the duration of an MP3
// file (through a DirectShow graph); false when it cannot be read or the
// path ends in neither ".wav" nor ".mp3".
bool GetSoundInfo(const char* path, SoundInfo* info);

// Rewrites the trailer's info text of a plain-layout WAV file: kSoundOk,
// kSoundWrongPassword when the file's check value refuses the password, or
// kSoundFailed.
LONG WAVSetSoundInfo(const char* path, const char* password, const char* infoText);

// Sets, changes or removes (empty new password) the password of a PCM WAV
// file, enciphering the sample data: kSoundOk, kSoundNotPcmWav,
// kSoundNoFile, kSoundWrongPassword or kSoundFailed.
LONG WAVSetSoundPassword(const char* newPassword, const char* path, const char* oldPassword);

// The sample data of a WAV file for playing: its format, the data (the
// length the "data" chunk gives; when the data was enciphered with a
// password its padding up to a multiple of 8 is read too, when present), and
// the trailer. kSoundOk, kSoundFailed or kSoundWrongPassword (the password
// does not pass the trailer's check).
LONG WAVLoadForPlaying(const char* path, const char* password, SoundFormat* format,
                       std::vector<uint8_t>* data, SoundTrailerPayload* payload);

// Whether a path ends in "." and the extension (letter case ignored).
bool PathHasExtension(const char* path, const char* extension);

// Small file helpers shared by the sound code.
bool SoundReadAt(HANDLE file, DWORD offset, void* buffer, DWORD length);
bool SoundWriteAll(HANDLE file, const void* data, DWORD length);
DWORD SoundFileSize(HANDLE file);
