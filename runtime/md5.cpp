/*
 * Computes MD5 digests of memory and files and renders them as hex text. A digest takes MD5Init,
 * then MD5Update calls, then one MD5Final; between calls the context carries the chaining state,
 * the bit count and a partly filled 64-byte block. MD5Update hands full blocks to MD5Transform and
 * buffers the rest, and MD5Final sends the padding and length through MD5Update as well.
 * MD5BufferToHex and MD5FileToHex run that sequence on a local context and format the result with
 * MD5DigestToHex.
 */
#include "runtime/md5.h"

#include <cstring>

namespace {

// A multiple of 64, so the context's buffer is empty again after each full piece.
constexpr size_t kBufferPiece = 0x8000;
constexpr DWORD kFileReadPiece = 1 << 20;

// n must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; the steps use 4 to
// 23.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// F picks bits of y where x is set and bits of z elsewhere; G does the same with z as the selector
// between x and y.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Expands to two bare statements that bring their own semicolons, so it must not be the body of an
// if or loop without braces. Only the first word is changed; callers rotate the order of a, b, c,
// d instead of moving values between them.
#define MD5_STEP(f, a, b, c, d, x, s, ac) \
  (a) += f((b), (c), (d)) + (x) + (uint32_t)(ac); \
  (a) = RotateLeft((a), (s)) + (b);

// A single one bit followed by zeros. 64 bytes suffice because MD5Final asks for 1 to 64 of them.
const uint8_t kPadding[64] = {0x80};

// Gives ReadFile the shape of MD5FileReadFunction. The null OVERLAPPED makes each read continue at
// the handle's current position.
BOOL ReadWithReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read) {
  return ReadFile(file, buffer, size, read, nullptr);
}

}  // namespace

void MD5Init(MD5Context* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  std::memset(context->buffer, 0, sizeof(context->buffer));
}

void MD5Update(MD5Context* context, const void* data, size_t length) {
  const uint8_t* input = static_cast<const uint8_t*>(data);
  while (length > 0) {
    // Feed at most 256 MB per round so that the 32-bit bit count stays exact.
    uint32_t part = length > 0x10000000 ? 0x10000000 : static_cast<uint32_t>(length);
    // Bytes already waiting in the buffer, taken from the count before this part is added to it.
    uint32_t index = (context->count[0] >> 3) & 0x3F;
    uint32_t bits = part << 3;
    context->count[0] += bits;
    // An unsigned sum smaller than what was added has wrapped, so the carry goes to the high word.
    if (context->count[0] < bits) context->count[1]++;
    context->count[1] += part >> 29;

    uint32_t room = 64 - index;
    uint32_t i = 0;
    // Complete the waiting block first, then transform straight from the input. With index 60 and
    // part 100, 4 bytes fill the buffer, bytes 4 to 67 are transformed in place, and the last 32
    // are kept at the buffer's start.
    if (part >= room) {
      MD5CopyBytes(&context->buffer[index], input, room);
      MD5Transform(context->state, context->buffer);
      for (i = room; i + 63 < part; i += 64) MD5Transform(context->state, &input[i]);
      index = 0;
    }
    // When no block was completed, i is still 0 and index unchanged, so this appends the whole
    // part to the waiting bytes.
    MD5CopyBytes(&context->buffer[index], &input[i], part - i);
    input += part;
    length -= part;
  }
}

void MD5Final(uint8_t digest[16], MD5Context* context) {
  uint8_t bits[8];
  // Save the message length now, because the padding below goes through MD5Update and raises the
  // count.
  MD5Encode(bits, context->count, 8);
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. An index of 55 needs 1 byte;
  // 56 needs 64, which spills into another block, because at least the 0x80 byte must be added.
  uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, padLength);
  // These 8 bytes fill the block exactly, so MD5Update transforms it and nothing is left waiting
  // when the state is read.
  MD5Update(context, bits, 8);
  MD5Encode(digest, context->state, 16);
  SecureZeroMemory(context, sizeof(*context));
}

// Mixes one block into the state in four rounds of 16 steps, each round reading the words in a
// different order. The block may lie at any address, as MD5Decode reads it byte by byte.
void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], x[16];
  MD5Decode(x, block, 64);

  MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478)
  MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756)
  MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db)
  MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee)
  MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf)
  MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a)
  MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613)
  MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501)
  MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8)
  MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af)
  MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1)
  MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be)
  MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122)
  MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193)
  MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e)
  MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821)

  MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562)
  MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340)
  MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51)
  MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa)
  MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d)
  MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453)
  MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681)
  MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8)
  MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6)
  MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6)
  MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87)
  MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed)
  MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905)
  MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8)
  MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9)
  MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a)

  MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942)
  MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681)
  MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122)
  MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c)
  MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44)
  MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9)
  MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60)
  MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70)
  MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6)
  MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa)
  MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085)
  MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05)
  MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039)
  MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5)
  MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8)
  MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665)

  MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244)
  MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97)
  MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7)
  MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039)
  MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3)
  MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92)
  MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d)
  MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1)
  MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f)
  MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0)
  MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314)
  MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1)
  MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82)
  MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235)
  MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb)
  MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391)

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  SecureZeroMemory(x, sizeof(x));
}

// length counts output bytes and must be a multiple of 4, since each turn writes a whole word.
// 0x67452301 becomes 01 23 45 67.
void MD5Encode(uint8_t* output, const uint32_t* input, size_t length) {
  for (size_t i = 0, j = 0; j < length; i++, j += 4) {
    output[j] = static_cast<uint8_t>(input[i]);
    output[j + 1] = static_cast<uint8_t>(input[i] >> 8);
    output[j + 2] = static_cast<uint8_t>(input[i] >> 16);
    output[j + 3] = static_cast<uint8_t>(input[i] >> 24);
  }
}

void MD5Decode(uint32_t* output, const uint8_t* input, size_t length) {
  for (size_t i = 0, j = 0; j < length; i++, j += 4) {
    // The casts come before the shifts because a byte would otherwise promote to signed int, and a
    // value of 0x80 or more shifted by 24 would not fit.
    output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8) |
                (static_cast<uint32_t>(input[j + 2]) << 16) |
                (static_cast<uint32_t>(input[j + 3]) << 24);
  }
}

void MD5CopyBytes(void* output, const void* input, size_t length) {
  // memcpy needs valid pointers even for zero bytes, so an empty copy skips it.
  if (length) std::memcpy(output, input, length);
}

void MD5DigestToHex(const uint8_t digest[16], char* text) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; i++) {
    // High half first: the byte 0xd4 gives 'd', then '4'.
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  text[32] = 0;
}

// A length of 0 skips the loop without touching data and gives the digest of the empty message.
int MD5BufferToHex(size_t length, const void* data, char* text) {
  MD5Context context;
  MD5Init(&context);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (length > 0) {
    size_t piece = length > kBufferPiece ? kBufferPiece : length;
    MD5Update(&context, bytes, piece);
    bytes += piece;
    length -= piece;
  }
  uint8_t digest[16];
  MD5Final(digest, &context);
  if (text) MD5DigestToHex(digest, text);
  return 1;
}

int MD5FileToHex(HANDLE file, char* text, MD5FileReadFunction reader) {
  if (text) text[0] = 0;
  if (!reader) reader = ReadWithReadFile;
  // On the heap because a piece of 1 MB would exhaust a default thread stack.
  uint8_t* buffer = new uint8_t[kFileReadPiece];
  MD5Context context;
  MD5Init(&context);
  int result = 1;
  for (;;) {
    DWORD read = 0;
    if (!reader(file, buffer, kFileReadPiece, &read)) {
      result = 0;
      break;
    }
    // Only a count of 0 ends the file; a reader may return less than a full piece at any time, as
    // MD5Update accepts any split.
    if (read == 0) break;
    MD5Update(&context, buffer, read);
  }
  delete[] buffer;
  uint8_t digest[16];
  DWORD error = GetLastError();
  // Also runs after a failed read, to clear the context; the partial digest is then not written to
  // text.
  MD5Final(digest, &context);
  if (result && text) MD5DigestToHex(digest, text);
  SetLastError(error);
  return result;
}
