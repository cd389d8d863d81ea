/*
 * Reads, checks and rewrites RIFF WAVE files that may end in a private trailer holding a password
 * check value, an info text and a mark telling whether the data is enciphered. One chunk walk
 * finds format, data and trailer for files and memory alike, and the functions that read, append,
 * change a password or load for playing decide from its result. Writing has a fixed order: cut the
 * old trailer, put the data after a 44-byte header space, then call WAVWriteHeader, which takes
 * its sizes from the file and appends the trailer last. The check value is ciphered under the MD5
 * hex text of the password, the sound data under the password itself.
 */
#include "media/sound_wav.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "media/sound_graph.h"
#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/byte_order.h"
#include "runtime/md5.h"
#include "runtime/paths.h"

namespace {

constexpr char kTrailerId[] = "xVYN";
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;


// Rounds up to a whole Blowfish block: 0 stays 0, 8 stays 8, 9 becomes 16.
size_t PadTo8(size_t length) { return (length + 7) & ~static_cast<size_t>(7); }

// The file functions go through the virtual file system's family, so that
// sounds in the mounted package read as files do (and refuse every write).
bool SeekTo(HANDLE file, DWORD offset) {
  // The distance is passed as a signed LONG, so a larger offset would turn negative.
  if (offset > 0x7FFFFFFF) return false;
  DWORD at = VFSSetFilePointer(file, FILE_BEGIN, static_cast<LONG>(offset));
  return at == offset;
}

bool SetFileEnd(HANDLE file, DWORD size) { return SeekTo(file, size) && VFSSetEndOfFile(file); }

// The returned position can equal INVALID_SET_FILE_POINTER without a failure, so the last error is
// cleared first and decides between the two.
bool SeekToEnd(HANDLE file) {
  SetLastError(0);
  return VFSSetFilePointer(file, FILE_END, 0) != INVALID_SET_FILE_POINTER || GetLastError() == 0;
}

ScopedVFSHandle OpenForReading(const char* path) {
  return ScopedVFSHandle(CreateFileExt(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN));
}

// Shares nothing, so the open fails while another handle to the file is open. The handle comes
// straight from CreateFileA, yet it is later passed to the VFS calls, which therefore have to go
// on accepting plain system handles.
ScopedHandle OpenExclusive(const char* path, DWORD disposition) {
  return ScopedHandle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Gives eight hex digits, exactly one cipher block: 2 channels, 44100 Hz and 16 bits make
// "02AC4410". Only the low 16 bits of the rate count, so 96000 (0x17700) appears as "7700". The
// masks keep the width fixed, which the 8-byte copy in WAVMakeCheckValue relies on.
void FormatCheckText(int channels, int rate, int bits, char text[16]) {
  snprintf(text, 16, "%02X%04X%02X", channels & 0xFF, rate & 0xFFFF, bits & 0xFF);
}

// Fills key with the 32 hex digits of the MD5 and their terminator. A null or empty password has
// no key and leaves the buffer unset, so callers have to test the result before using it.
bool PasswordKey(const char* password, char key[33]) {
  if (!password || !*password) return false;
  MD5BufferToHex(strlen(password), password, key);
  return true;
}

// Blowfish CBC over the whole length (a multiple of 8) with a text key.
bool CipherData(const char* key, uint8_t* data, size_t length, bool encipher) {
  // Works in place. An empty key, an empty buffer or a partial block is refused with the data
  // untouched, and key bytes past kBlowfishMaxKeyLength are ignored.
  if (!key || !*key || length == 0 || length % 8 != 0) return false;
  size_t keyLength = strlen(key);
  if (keyLength > kBlowfishMaxKeyLength) keyLength = kBlowfishMaxKeyLength;
  return encipher ? BlowfishEncryptBuffer(keyLength, length, key, data, data, kBlowfishCBC) != 0
                  : BlowfishDecryptBuffer(keyLength, length, key, data, data, kBlowfishCBC) != 0;
}

}  // namespace

// Eight zero bytes stand for "no password", which is what WAVWriteHeader stores when it is given
// none.
bool SoundTrailerPayload::HasCheckValue() const {
  for (int i = 0; i < 8; i++) {
    if (bytes[i]) return true;
  }
  return false;
}

std::string SoundTrailerPayload::InfoText() const {
  const char* text = reinterpret_cast<const char*>(bytes + 9);
  // The bound keeps the read inside the field even when the bytes from a file hold no terminator.
  size_t length = strnlen(text, kSoundInfoTextSize - 1);
  return std::string(text, length);
}

void SoundTrailerPayload::SetInfoText(const char* text) {
  // Clearing the whole field first removes the rest of a longer earlier text and leaves a
  // terminator behind a text cut to kSoundInfoTextSize - 1 bytes.
  memset(bytes + 9, 0, kSoundInfoTextSize);
  if (!text) return;
  size_t length = strnlen(text, kSoundInfoTextSize - 1);
  memcpy(bytes + 9, text, length);
}

void SoundTrailerPayload::Clear() { memset(bytes, 0, sizeof(bytes)); }

namespace {

// The spare byte's values: 0 says nothing (files of earlier versions).
constexpr uint8_t kDataEnciphered = 1;
constexpr uint8_t kDataPlain = 2;
// The last payload byte, behind the info text, so SetInfoText never disturbs the mark.
constexpr DWORD kDataFormByte = kSoundTrailerPayloadSize - 1;

}  // namespace

void SoundTrailerPayload::MarkData(bool enciphered) {
  bytes[kDataFormByte] = enciphered ? kDataEnciphered : kDataPlain;
}

// Derives the two dependent fields: stereo, 44100 Hz and 16 bits give a blockAlign of 4 and 176400
// bytes per second.
SoundFormat SoundFormat::Pcm(int channels, int rate, int bits) {
  SoundFormat format;
  format.formatTag = kFormatPcm;
  format.channels = static_cast<uint16_t>(channels);
  format.samplesPerSecond = static_cast<uint32_t>(rate);
  format.bitsPerSample = static_cast<uint16_t>(bits);
  format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  format.avgBytesPerSecond = format.blockAlign * format.samplesPerSecond;
  return format;
}

bool SoundFormat::IsPlayablePcm() const {
  if (formatTag != kFormatPcm && formatTag != kFormatExtensible) return false;
  if (channels < 1 || channels > 2) return false;
  if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) return false;
  if (samplesPerSecond < 1000 || samplesPerSecond > 192000) return false;
  // The derived fields must agree with the basic ones. A header with a zero or contradictory block
  // size or byte rate is refused here, before anything divides or steps by it.
  if (blockAlign != channels * bitsPerSample / 8) return false;
  return avgBytesPerSecond == static_cast<uint32_t>(blockAlign) * samplesPerSecond;
}

// All or nothing: a short read counts as failure, so after true the whole buffer is filled.
bool SoundReadAt(HANDLE file, DWORD offset, void* buffer, DWORD length) {
  if (!SeekTo(file, offset)) return false;
  DWORD read = 0;
  return VFSReadFile(file, buffer, length, &read) && read == length;
}

bool SoundWriteAll(HANDLE file, const void* data, DWORD length) {
  DWORD written = 0;
  return VFSWriteFile(file, data, length, &written) && written == length;
}

// Returns 0 for an empty file, a failed query and a size of 2 GB or more alike. The limit matches
// the one in SeekTo, so each offset inside an accepted size can be reached.
DWORD SoundFileSize(HANDLE file) {
  DWORD size = VFSGetFileSize(file);
  return size == INVALID_FILE_SIZE || size > 0x7FFFFFFF ? 0 : size;
}

bool PathHasExtension(const char* path, const char* extension) {
  if (!path || !extension) return false;
  size_t length = strlen(path), extLength = strlen(extension);
  // The length test comes first so that the index cannot fall before the start: "a.wav" looks at
  // position 1, while a bare "wav" is already too short.
  if (length < extLength + 1 || path[length - extLength - 1] != '.') return false;
  return _stricmp(path + length - extLength, extension) == 0;
}

namespace {

// The chunk walk over any byte source: read(offset, buffer, length) answers
// whether those bytes exist; fileSize bounds every read.
template <typename Read>
bool ParseLayout(DWORD fileSize, Read read, WavLayout* layout, bool formatOptional = false) {
  *layout = WavLayout();
  uint8_t head[12];
  if (fileSize < 12 || !read(0, head, 12)) return false;
  if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) return false;
  layout->fileSize = fileSize;
  // The walk ends at the RIFF size, and never past the end of the file.
  uint64_t end = static_cast<uint64_t>(Le32(head + 4)) + 8;
  // The RIFF size leaves out its own first 8 bytes, hence the 8 added above. Data behind that
  // size, such as the trailer, is not walked as a chunk.
  if (end > fileSize) end = fileSize;
  bool haveFormat = false;
  // Offsets are 64 bits wide so that a chunk size near 0xFFFFFFFF cannot wrap round to an earlier
  // place and keep the walk going; it moves past the end and the loop stops.
  uint64_t offset = 12;
  DWORD formatOffset = 0, formatSize = 0;
  while (offset + 8 <= end) {
    uint8_t chunk[8];
    if (!read(static_cast<DWORD>(offset), chunk, 8)) return false;
    uint64_t size = Le32(chunk + 4);
    uint64_t body = offset + 8;
    if (memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      // Only the first 16 bytes are used, but the whole chunk must lie in the file; longer format
      // chunks are accepted and their extension is skipped.
      if (size < 16 || body + size > fileSize || !read(static_cast<DWORD>(body), fmt, 16)) return false;
      layout->format.formatTag = Le16(fmt);
      layout->format.channels = Le16(fmt + 2);
      layout->format.samplesPerSecond = Le32(fmt + 4);
      layout->format.avgBytesPerSecond = Le32(fmt + 8);
      layout->format.blockAlign = Le16(fmt + 12);
      layout->format.bitsPerSample = Le16(fmt + 14);
      haveFormat = true;
      formatOffset = static_cast<DWORD>(offset);
      formatSize = static_cast<DWORD>(size);
    } else if (memcmp(chunk, "data", 4) == 0) {
      // A data chunk that claims more than the file holds is a truncated or
      // lying file: refused rather than read short.
      if ((!haveFormat && !formatOptional) || body + size > fileSize) return false;
      layout->dataOffset = static_cast<DWORD>(body);
      layout->dataSize = static_cast<DWORD>(size);
      // Plain means the exact 44-byte header: 12 for RIFF/WAVE, 8 + 16 for the format chunk and 8
      // for the data chunk's head. Only such a file can have its header overwritten without moving
      // the data.
      layout->plain = formatOffset == 12 && formatSize == 16 && body == kWavHeaderSize;
      // The looser test allows a longer format chunk directly followed by the data: with 18 bytes
      // the body starts at 12 + 8 + 18 + 8 = 46. Both flags stay false when no format chunk came
      // first.
      layout->formatFirst = formatOffset == 12 && body == 12 + 8 + formatSize + (formatSize & 1) + 8;
      uint8_t trailer[8];
      uint64_t trailerAt = static_cast<uint64_t>(fileSize) - kSoundTrailerSize;
      // The size comparison has to come before the read: it proves that trailerAt did not wrap
      // below zero and that the trailer does not overlap the data.
      layout->trailer = fileSize >= body + size + kSoundTrailerSize &&
                        read(static_cast<DWORD>(trailerAt), trailer, 8) && memcmp(trailer, kTrailerId, 4) == 0 &&
                        Le32(trailer + 4) == kSoundTrailerPayloadSize;
      // The walk stops at the first data chunk; chunks after it are not examined.
      return true;
    }
    // Chunks start on even offsets: a 5-byte body at 44 ends at 49 and the next chunk begins at
    // 50.
    offset = body + size + (size & 1);
  }
  return false;
}

}  // namespace

// With formatOptional a data chunk is accepted before any format chunk, and layout->format then
// keeps its default values. GetSoundInfo asks for this; the playing and rewriting paths do not.
bool WAVReadLayout(HANDLE file, WavLayout* layout, bool formatOptional) {
  return ParseLayout(SoundFileSize(file),
                     [file](DWORD offset, void* buffer, DWORD length) {
                       return SoundReadAt(file, offset, buffer, length);
                     },
                     layout, formatOptional);
}

bool WAVParseLayout(const uint8_t* data, size_t size, WavLayout* layout) {
  // This early refusal leaves *layout as it was; later failures leave it reset or partly filled,
  // so use it only after true.
  if (size > 0x7FFFFFFF) return false;
  return ParseLayout(static_cast<DWORD>(size),
                     [data, size](DWORD offset, void* buffer, DWORD length) {
                       // Testing offset first keeps size - offset from wrapping, and the
                       // subtraction avoids an overflow that offset + length could have.
                       if (offset > size || length > size - offset) return false;
                       memcpy(buffer, data + offset, length);
                       return true;
                     },
                     layout);
}

bool WAVDataEnciphered(const SoundTrailerPayload& payload, const WavLayout& layout) {
  if (!payload.HasCheckValue()) return false;
  const uint8_t form = payload.bytes[kDataFormByte];
  // A mark written by MarkData settles the question; the size test below serves only payloads
  // whose mark is 0.
  if (form != 0) return form == kDataEnciphered;
  // Unmarked: enciphered data carries its padding up to a multiple of 8.
  const uint64_t end = layout.trailer ? layout.fileSize - kSoundTrailerSize : layout.fileSize;
  // Example: 1001 bytes at offset 44 need 1008 when enciphered, so the file must reach 1052 before
  // the trailer; one ending at 1045 counts as plain. A length that is already a multiple of 8
  // needs no padding and so counts as enciphered.
  return static_cast<uint64_t>(layout.dataOffset) + PadTo8(layout.dataSize) <= end;
}

// Looks only at the last kSoundTrailerSize bytes, whatever the chunks say. The payload is cleared
// on each failure, so a caller that ignores the result sees a file without check value.
bool WAVReadTrailer(HANDLE file, SoundTrailerPayload* payload) {
  payload->Clear();
  DWORD fileSize = SoundFileSize(file);
  if (fileSize < kSoundTrailerSize) return false;
  uint8_t head[8];
  DWORD at = fileSize - kSoundTrailerSize;
  if (!SoundReadAt(file, at, head, 8)) return false;
  if (memcmp(head, kTrailerId, 4) != 0 || Le32(head + 4) != kSoundTrailerPayloadSize) return false;
  if (!SoundReadAt(file, at + 8, payload->bytes, kSoundTrailerPayloadSize)) {
    payload->Clear();
    return false;
  }
  payload->bytes[kSoundTrailerPayloadSize - 2] = 0;  // the info text always ends
  return true;
}

// Enciphers the format text under the password's key. The value thus depends on channels, rate and
// bits as well as on the password, and must be made anew when one of them changes. Without a
// password it is all zeros.
void WAVMakeCheckValue(const char* password, int channels, int rate, int bits, uint8_t out[8]) {
  memset(out, 0, 8);
  char key[33];
  if (!PasswordKey(password, key)) return;
  char text[16];
  FormatCheckText(channels, rate, bits, text);
  memcpy(out, text, 8);
  CipherData(key, out, 8, true);
}

// Returns 1 when the password opens the file. No password passes only if there is no check value;
// a password given for a file without one is still put to the comparison below, not accepted
// outright.
int WAVCheckSoundPassword(const char* password, const SoundTrailerPayload& payload, int channels, int rate,
                          int bits) {
  bool noPassword = !password || !*password;
  if (noPassword && !payload.HasCheckValue()) return 1;
  char key[33];
  if (!PasswordKey(password, key)) return 0;
  // The ninth byte stays zero and ends the deciphered text for strcmp.
  uint8_t value[9] = {};
  memcpy(value, payload.CheckValue(), 8);
  if (!CipherData(key, value, 8, false)) return 0;
  char text[16];
  FormatCheckText(channels, rate, bits, text);
  return strcmp(reinterpret_cast<char*>(value), text) == 0 ? 1 : 0;
}

// Expects the file to hold just the header space and the stored data, with any old trailer already
// cut off, because the RIFF size is taken from the current length. The trailer is appended
// afterwards and so lies outside the RIFF form. The file position may be anywhere on entry.
bool WAVWriteHeader(const SoundTrailerPayload* payload, HANDLE file, const char* password, int channels,
                    int rate, int bits, int64_t dataSize) {
  DWORD fileSize = SoundFileSize(file);
  if (fileSize < kWavHeaderSize) return false;
  // A negative or too large size means "all that follows the header". A smaller one is kept, which
  // is how padding stays out of the data size: 1001 true bytes stored as 1008 give a RIFF size of
  // 1044 and a data size of 1001.
  if (dataSize < 0 || dataSize > fileSize - kWavHeaderSize) dataSize = fileSize - kWavHeaderSize;
  uint8_t h[kWavHeaderSize];
  memcpy(h, "RIFF", 4);
  PutLe32(h + 4, fileSize - 8);
  memcpy(h + 8, "WAVEfmt ", 8);
  PutLe32(h + 16, 16);
  uint16_t blockAlign = static_cast<uint16_t>((bits * channels) / 8);
  PutLe16(h + 20, kFormatPcm);
  PutLe16(h + 22, static_cast<uint16_t>(channels));
  PutLe32(h + 24, static_cast<uint32_t>(rate));
  PutLe32(h + 28, static_cast<uint32_t>(rate) * blockAlign);
  PutLe16(h + 32, blockAlign);
  PutLe16(h + 34, static_cast<uint16_t>(bits));
  memcpy(h + 36, "data", 4);
  PutLe32(h + 40, static_cast<uint32_t>(dataSize));
  if (!SeekTo(file, 0) || !SoundWriteAll(file, h, sizeof(h))) return false;
  if (!SeekToEnd(file)) return false;
  if (!payload) return true;
  // Works on a copy, so the caller's payload keeps its old check value.
  SoundTrailerPayload written = *payload;
  if (password && *password) {
    WAVMakeCheckValue(password, channels, rate, bits, written.CheckValue());
    written.bytes[8] = 0;
  } else {
    // Without a password the check value is wiped, which makes the file open to everyone; info
    // text and data mark are kept.
    memset(written.bytes, 0, 9);
  }
  uint8_t head[8];
  memcpy(head, kTrailerId, 4);
  PutLe32(head + 4, kSoundTrailerPayloadSize);
  return SoundWriteAll(file, head, 8) && SoundWriteAll(file, written.bytes, kSoundTrailerPayloadSize);
}

namespace {

// The name as the file system takes it ("vyn:" and "file:" forms, '/'),
// without a leading "+" (which *append tells of).
std::vector<char> NormalizedPathForWriting(const char* path, bool* append) {
  *append = path[0] == '+';
  // The end of the range takes the terminator along. The path is then rewritten in place, so the
  // buffer gets spare room beyond the text.
  std::vector<char> normalized(path + (*append ? 1 : 0), path + strlen(path) + 1);
  normalized.resize(normalized.size() + kPathSpareRoom, '\0');
  SmartNormalizePath(normalized.data(), normalized.size());
  return normalized;
}

// Whether data of the form may be appended to the open, non-empty file (0)
// or why not. Appending is only safe onto the plain layout (the header is
// rewritten as 44 bytes) in the same format; a check value must let the
// writer's password in (the trailer written at the end carries it for the
// whole file); and the new data must continue the old: enciphered data
// starts its cipher chain anew, so it goes into no file that has data, and
// plain data does not follow enciphered data.
DWORD AppendRefusal(HANDLE file, const SoundWriteForm& form, WavLayout* layout, SoundTrailerPayload* old) {
  // Cleared first: for a file without a trailer, the tests below then see no check value and treat
  // its data as plain.
  old->Clear();
  if (!WAVReadLayout(file, layout) || !layout->plain) return ERROR_INVALID_DATA;
  const SoundFormat& have = layout->format;
  if (form.format && (have.channels != form.format->channels ||
                      have.samplesPerSecond != form.format->samplesPerSecond ||
                      have.bitsPerSample != form.format->bitsPerSample)) {
    return ERROR_INVALID_DATA;
  }
  // The walk found a trailer, so failing to read it is an error and must not pass for "no
  // password".
  if (layout->trailer && !WAVReadTrailer(file, old)) return ERROR_INVALID_DATA;
  if (old->HasCheckValue() && !WAVCheckSoundPassword(form.password, *old, have.channels,
                                                     static_cast<int>(have.samplesPerSecond),
                                                     have.bitsPerSample)) {
    return ERROR_INVALID_PASSWORD;
  }
  if (layout->dataSize > 0 && (form.enciphered || WAVDataEnciphered(*old, *layout))) return ERROR_INVALID_DATA;
  return 0;
}

}  // namespace

// Applies the rules of WAVCreateForWriting without changing the file. A leading "+" is dropped and
// makes no difference here. A file that does not exist or is empty can be appended to, with *error
// left at 0.
bool WAVCanAppend(const char* path, const SoundWriteForm& form, DWORD* error) {
  if (error) *error = 0;
  if (!path || !*path) return false;
  bool append = false;
  std::vector<char> name = NormalizedPathForWriting(path, &append);
  ScopedVFSHandle file = OpenForReading(name.data());
  if (!file.IsValid()) {
    // Fetched right after the open, before another call can replace it.
    DWORD openError = GetLastError();
    if (error && openError != ERROR_FILE_NOT_FOUND) *error = openError;
    return openError == ERROR_FILE_NOT_FOUND;
  }
  if (SoundFileSize(file.Get()) == 0) return true;
  WavLayout layout;
  SoundTrailerPayload old;
  DWORD refusal = AppendRefusal(file.Get(), form, &layout, &old);
  if (error) *error = refusal;
  return refusal == 0;
}

// Returns a handle placed where the next sound data belongs: behind the old data when appending,
// or behind 44 zero bytes in a new file. The header is not valid until the caller finishes with
// WAVWriteHeader. *payload is set only when the appended file had a trailer, so that the caller
// can write it again at the end.
ScopedHandle WAVCreateForWriting(DWORD* lastError, const char* path, SoundTrailerPayload* payload,
                                 const SoundWriteForm& form) {
  if (lastError) *lastError = 0;
  if (!path || !*path) return ScopedHandle();
  bool append = false;
  std::vector<char> normalized = NormalizedPathForWriting(path, &append);
  const char* name = normalized.data();
  if (!*name) return ScopedHandle();
  ScopedHandle file = OpenExclusive(name, append ? OPEN_ALWAYS : CREATE_ALWAYS);
  // Must directly follow the open: with OPEN_ALWAYS, a success also sets ERROR_ALREADY_EXISTS when
  // the file was there, and that is the only sign of it.
  DWORD error = GetLastError();
  // An appending caller gets ERROR_ALREADY_EXISTS along with a valid handle. For a replaced file
  // the same code would say nothing useful and is reported as 0.
  if (lastError) *lastError = file ? (append ? error : 0) : error;
  if (!file) return ScopedHandle();
  // An existing but empty file takes the path of a new one and gets its header space.
  bool existed = append && error == ERROR_ALREADY_EXISTS && SoundFileSize(file.get()) > 0;
  if (existed) {
    WavLayout layout;
    SoundTrailerPayload old;
    if (DWORD refusal = AppendRefusal(file.get(), form, &layout, &old)) {
      if (lastError) *lastError = refusal;
      return ScopedHandle();
    }
    if (layout.trailer) {
      if (payload) *payload = old;
      // The old trailer has to go before new data is written, or it would end up in the middle of
      // the sound.
      if (!SetFileEnd(file.get(), layout.fileSize - kSoundTrailerSize)) return ScopedHandle();
    }
    if (!SeekToEnd(file.get())) return ScopedHandle();
    return file;
  }
  // Holds the header's place; WAVWriteHeader refuses files shorter than this.
  uint8_t room[kWavHeaderSize] = {};
  if (!SetFileEnd(file.get(), 0) || !SoundWriteAll(file.get(), room, sizeof(room))) return ScopedHandle();
  return file;
}

bool GetSoundInfo(const char* path, SoundInfo* info) {
  *info = SoundInfo();
  // For mp3 only the duration is filled in; format and trailer fields keep their defaults.
  if (PathHasExtension(path, "mp3")) {
    SoundGraph graph;
    if (!DirectShowGraphOpen(path, &graph, 0)) return false;
    info->durationMs = static_cast<float>(graph.durationMs);
    return true;
  }
  if (!PathHasExtension(path, "wav")) return false;
  ScopedVFSHandle file = OpenForReading(path);
  if (!file.IsValid()) return false;
  WavLayout layout;
  // A "data" chunk before any "fmt " chunk is told with a zero format (and
  // duration); such a file is still refused for playing.
  if (!WAVReadLayout(file.Get(), &layout, true)) return false;
  info->format = layout.format;
  // Data bytes over bytes per second: 176400 bytes at 88200 give 2000 ms. A zero byte rate gives 0
  // instead of a division by zero.
  info->durationMs = layout.format.avgBytesPerSecond
                         ? static_cast<float>(static_cast<double>(layout.dataSize) /
                                              layout.format.avgBytesPerSecond * 1000.0)
                         : 0.0f;
  info->trailerPresent = WAVReadTrailer(file.Get(), &info->payload) ? 1 : 0;
  return true;
}

// Replaces the info text and leaves the sound bytes alone. An existing trailer requires its
// password; the same password then goes to WAVWriteHeader, which renews the check value from it.
LONG WAVSetSoundInfo(const char* path, const char* password, const char* infoText) {
  SoundInfo info;
  if (!GetSoundInfo(path, &info)) return kSoundFailed;
  if (info.trailerPresent && !WAVCheckSoundPassword(password, info.payload, info.format.channels,
                                                    static_cast<int>(info.format.samplesPerSecond),
                                                    info.format.bitsPerSample)) {
    return kSoundWrongPassword;
  }
  // Possible only because GetSoundInfo has closed its own handle by now; this open shares nothing.
  ScopedHandle file = OpenExclusive(path, OPEN_EXISTING);
  if (!file) return kSoundFailed;
  WavLayout layout;
  // The header is rewritten in the 44-byte layout: other layouts are left
  // alone rather than damaged.
  if (!WAVReadLayout(file.get(), &layout) || !layout.plain || layout.format.formatTag != kFormatPcm) {
    return kSoundFailed;
  }
  DWORD end = layout.trailer ? layout.fileSize - kSoundTrailerSize : layout.fileSize;
  // Cuts the trailer only. Padding behind enciphered data stays, and passing layout.dataSize below
  // keeps the true length in the header.
  if (!SetFileEnd(file.get(), end)) return kSoundFailed;
  // A check value put over data that had none leaves the data plain; one
  // that was there stays with the data as it is.
  if (!info.trailerPresent || !info.payload.HasCheckValue()) info.payload.MarkData(false);
  info.payload.SetInfoText(infoText);
  bool ok = WAVWriteHeader(&info.payload, file.get(), password, layout.format.channels,
                           static_cast<int>(layout.format.samplesPerSecond), layout.format.bitsPerSample,
                           layout.dataSize);
  return ok ? kSoundOk : kSoundFailed;
}

// Changes, sets or removes the password by taking the whole data into memory, deciphering it with
// the old one, enciphering it with the new one and writing the file again. A null or empty
// newPassword removes the protection. The result tells a missing file, a file that is not PCM WAV,
// a wrong password and other failures apart.
LONG WAVSetSoundPassword(const char* newPassword, const char* path, const char* oldPassword) {
  if (!PathHasExtension(path, "wav")) return kSoundNotPcmWav;
  ScopedHandle file = OpenExclusive(path, OPEN_EXISTING);
  if (!file) return kSoundNoFile;
  uint8_t head[20];
  DWORD fileSize = SoundFileSize(file.get());
  if (fileSize < 12 || !SoundReadAt(file.get(), 0, head, 12)) return kSoundFailed;
  if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) return kSoundFailed;
  // Checked ahead of the chunk walk so that a RIFF file starting with another chunk is reported as
  // kSoundNotPcmWav and not as a general failure.
  if (fileSize < 20 || !SoundReadAt(file.get(), 12, head, 8) || memcmp(head, "fmt ", 4) != 0) {
    return kSoundNotPcmWav;
  }
  WavLayout layout;
  if (!WAVReadLayout(file.get(), &layout)) return kSoundFailed;
  if (layout.format.formatTag != kFormatPcm) return kSoundNotPcmWav;
  // "data" must follow the "fmt " chunk (of 16 bytes, or a longer one such
  // as the 18 bytes of a format with an empty extension); the file is
  // rewritten in the 44-byte layout.
  if (!layout.formatFirst) return kSoundFailed;
  SoundTrailerPayload payload;
  bool hasPayload = WAVReadTrailer(file.get(), &payload);
  int channels = layout.format.channels, bits = layout.format.bitsPerSample;
  int rate = static_cast<int>(layout.format.samplesPerSecond);
  bool protectedFile = hasPayload && payload.HasCheckValue();
  if (protectedFile && !WAVCheckSoundPassword(oldPassword, payload, channels, rate, bits)) {
    return kSoundWrongPassword;
  }
  // Only data that was enciphered is deciphered: plain data under a check
  // value would turn into noise.
  bool decipher = hasPayload && WAVDataEnciphered(payload, layout);
  // The data keeps its true length in the header; enciphered data carries
  // its padding to the next multiple of 8 after it (inside the RIFF form).
  DWORD trueLength = layout.dataSize;
  DWORD end = hasPayload ? fileSize - kSoundTrailerSize : fileSize;
  // For 1001 true bytes the buffer works on 1008. An enciphered file supplies all of them; a plain
  // one ending at 1001 supplies those, and the zeros of the vector fill the last block.
  size_t working = PadTo8(trueLength);
  DWORD stored = end > layout.dataOffset ? end - layout.dataOffset : 0;
  if (stored > working) stored = static_cast<DWORD>(working);
  std::vector<uint8_t> data(working + 8, 0);
  if (stored && !SoundReadAt(file.get(), layout.dataOffset, data.data(), stored)) return kSoundFailed;
  if (decipher && working) CipherData(oldPassword, data.data(), working, false);
  bool enciphered = newPassword && *newPassword;
  if (enciphered) {
    // The check value and the mark live in the trailer, so a file without one gets it now.
    if (!hasPayload) {
      payload.Clear();
      payload.SetInfoText("1234567890");
      hasPayload = true;
    }
    payload.MarkData(true);
    if (working) CipherData(newPassword, data.data(), working, true);
  } else {
    std::fill(data.begin() + trueLength, data.end(), 0);
    if (hasPayload) payload.MarkData(false);
  }
  // Enciphered data is stored with its padding, since the last block cannot be deciphered without
  // it; plain data goes back to its true length.
  DWORD written = enciphered ? static_cast<DWORD>(working) : trueLength;
  // SetFileEnd leaves the position at 44, so the write follows directly. The cut also drops the
  // old trailer and a longer format chunk, moving data that began at 46 to 44; all data must be in
  // memory by then.
  if (!SetFileEnd(file.get(), kWavHeaderSize) || !SoundWriteAll(file.get(), data.data(), written)) {
    return kSoundFailed;
  }
  bool ok = WAVWriteHeader(hasPayload ? &payload : nullptr, file.get(), newPassword, channels, rate, bits,
                           trueLength);
  return ok ? kSoundOk : kSoundFailed;
}

// Delivers the deciphered samples at their true length. *data is empty after each failure, while
// *format is already set when the password is refused.
LONG WAVLoadForPlaying(const char* path, const char* password, SoundFormat* format, std::vector<uint8_t>* data,
                       SoundTrailerPayload* payload) {
  data->clear();
  ScopedVFSHandle file = OpenForReading(path);
  if (!file.IsValid()) return kSoundFailed;
  WavLayout layout;
  if (!WAVReadLayout(file.Get(), &layout)) return kSoundFailed;
  *format = layout.format;
  // The result is not needed: without a trailer the payload is clear, and the check below then
  // passes for an empty password.
  WAVReadTrailer(file.Get(), payload);
  if (!WAVCheckSoundPassword(password, *payload, layout.format.channels,
                             static_cast<int>(layout.format.samplesPerSecond), layout.format.bitsPerSample)) {
    return kSoundWrongPassword;
  }
  DWORD length = layout.dataSize;
  bool enciphered = password && *password && WAVDataEnciphered(*payload, layout);
  if (enciphered) {
    // The padding of enciphered data follows it when the file has it.
    DWORD end = layout.trailer ? layout.fileSize - kSoundTrailerSize : layout.fileSize;
    DWORD padded = static_cast<DWORD>(PadTo8(length));
    // Padding is read only when it lies before the trailer, so trailer bytes are never taken for
    // cipher text.
    if (layout.dataOffset + padded <= end) length = padded;
  }
  data->resize(length);
  if (length && !SoundReadAt(file.Get(), layout.dataOffset, data->data(), length)) {
    data->clear();
    return kSoundFailed;
  }
  // Whole blocks only: when the padding was not in the file and the length is no multiple of 8,
  // the bytes are left as read.
  if (enciphered && length % 8 == 0 && length) CipherData(password, data->data(), length, false);
  // Drops the padding again, so 1008 bytes read become the 1001 the header names.
  data->resize(layout.dataSize);
  return kSoundOk;
}
