/*
 * Checks the cipher against known answers, then its chaining, refusals, Base64 form, password
 * storage and padding arithmetic. Vectors are kept as hex text, turned into bytes by FromHex and
 * compared again as text through ToHex, so a failure prints readable values. The chained tests set
 * up a context themselves, while the buffer tests let the library do it. The password test works
 * on process-wide state and clears it at its end.
 */
#include "runtime/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/base64.h"
#include "runtime/blowfish_test_util.h"
#include "runtime/heap.h"

namespace {

// Takes two digits per byte and ignores an odd last digit. std::stoul throws when a pair does not
// start with a hex digit, so a badly damaged constant fails the test that uses it.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string ToHex(const uint8_t* data, size_t size) {
  // Upper case, because the results are compared as strings with the upper-case constants.
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < size; i++) {
    s += kHex[data[i] >> 4];
    s += kHex[data[i] & 15];
  }
  return s;
}

// The published ECB test vectors of the cipher (key, plain, cipher).
const char* kEcbVectors[][3] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// Cipher of FEDCBA9876543210 under the first 1..24 bytes of the key below.
const char kVariableKey[] = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
// Entry i belongs to a key of i + 1 bytes, so the 24 entries match the 24 bytes of kVariableKey;
// the two must grow together.
const char* kVariableKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
    "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
    "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
    "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
    "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// The published chaining vectors: key, initial vector and the text
// "7654321 Now is the time for " with its terminating zero, padded with
// zeros to 32 bytes.
const char kChainKey[] = "0123456789ABCDEFF0E1D2C3B4A59687";
const char kChainIV[] = "FEDCBA9876543210";
// The text has 28 characters; with its zero that makes 29 bytes, and 3 more zeros fill the fourth
// block.
const char kChainPlain[] = "37363534333231204E6F77206973207468652074696D6520666F722000000000";
const char kCbcCipher[] = "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC";
// CFB-64 of the 29 bytes; the fourth block continues with the zero padding.
const char kCfbCipherPrefix[] = "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3";

TEST(BlowfishTest, EcbVectors) {
  for (const auto& v : kEcbVectors) {
    std::vector<uint8_t> key = FromHex(v[0]), plain = FromHex(v[1]);
    BlowfishContext context;
    ASSERT_EQ(1, BlowfishInit(key.data(), &context, key.size()));
    uint8_t out[8];
    // ECB neither reads nor changes the chaining value, so this one context also serves the
    // decryption and the block calls below without another BlowfishInit.
    ASSERT_EQ(1, BlowfishEncryptChained(8, out, kBlowfishECB, &context, plain.data()));
    EXPECT_EQ(v[2], ToHex(out, 8)) << "key " << v[0];
    uint8_t back[8];
    ASSERT_EQ(1, BlowfishDecryptChained(8, back, kBlowfishECB, &context, out));
    EXPECT_EQ(v[1], ToHex(back, 8));
    // The block form with big-endian words.
    uint32_t block[2] = {0, 0};
    // Builds both words with the first byte highest, the order the chained functions use when they
    // load a block, so both forms must give the same cipher.
    for (int i = 0; i < 4; i++) {
      block[0] = (block[0] << 8) | plain[i];
      block[1] = (block[1] << 8) | plain[4 + i];
    }
    BlowfishEncryptBlock(&context, block);
    char words[17];
    // The width of 8 with leading zeros matters: a word such as 0x0ACEAB0F would otherwise lose a
    // digit and the comparison would fail.
    std::snprintf(words, sizeof(words), "%08X%08X", block[0], block[1]);
    EXPECT_EQ(v[2], std::string(words));
    BlowfishDecryptBlock(&context, block);
    std::snprintf(words, sizeof(words), "%08X%08X", block[0], block[1]);
    EXPECT_EQ(v[1], std::string(words));
  }
}

TEST(BlowfishTest, VariableKeyLengths) {
  std::vector<uint8_t> key = FromHex(kVariableKey);
  std::vector<uint8_t> plain = FromHex("FEDCBA9876543210");
  // The same key buffer is passed each time and only the length changes. At length 1 a single byte
  // is repeated through the whole key schedule.
  for (size_t length = 1; length <= key.size(); length++) {
    uint8_t out[8];
    ASSERT_EQ(1, BlowfishEncryptBuffer(length, 8, key.data(), plain.data(), out, kBlowfishECB));
    EXPECT_EQ(kVariableKeyCiphers[length - 1], ToHex(out, 8)) << "key length " << length;
  }
}

TEST(BlowfishTest, KeyLongerThan56BytesIsCut) {
  std::vector<uint8_t> key(60);
  // Gives 60 different byte values, so dropping or adding a key byte changes the schedule instead
  // of going unnoticed.
  for (size_t i = 0; i < key.size(); i++) key[i] = static_cast<uint8_t>(i * 7 + 1);
  std::vector<uint8_t> plain = FromHex("0123456789ABCDEF0011223344556677");
  uint8_t a[16], b[16];
  ASSERT_EQ(1, BlowfishEncryptBuffer(60, 16, key.data(), plain.data(), a, kBlowfishCBC));
  ASSERT_EQ(1, BlowfishEncryptBuffer(56, 16, key.data(), plain.data(), b, kBlowfishCBC));
  EXPECT_EQ(ToHex(a, 16), ToHex(b, 16));
  // The counter-check: with 55 bytes the result must differ, which shows that the 56th byte still
  // counts and the cut is not made too early.
  ASSERT_EQ(1, BlowfishEncryptBuffer(55, 16, key.data(), plain.data(), b, kBlowfishCBC));
  EXPECT_NE(ToHex(a, 16), ToHex(b, 16));
}

TEST(BlowfishTest, ChainedModesMatchPublishedVectors) {
  std::vector<uint8_t> key = FromHex(kChainKey), iv = FromHex(kChainIV), plain = FromHex(kChainPlain);
  ASSERT_EQ(32u, plain.size());
  struct Mode {
    int mode;
    std::string expected;
  } modes[] = {{kBlowfishCBC, kCbcCipher}, {kBlowfishCFB, kCfbCipherPrefix}};
  for (const auto& m : modes) {
    BlowfishContext context;
    // Each run starts with a new BlowfishInit, because the chained calls move the chaining value
    // on and the next run needs the initial vector back.
    ASSERT_EQ(1, BlowfishInit(key.data(), &context, key.size(), iv.data()));
    std::vector<uint8_t> out(32);
    ASSERT_EQ(1, BlowfishEncryptChained(32, out.data(), m.mode, &context, plain.data()));
    // Compares only as many digits as are expected: all 32 bytes for CBC, the first 29 for CFB.
    EXPECT_EQ(m.expected, ToHex(out.data(), 32).substr(0, m.expected.size())) << "mode " << m.mode;

    // The same in two calls: the chaining value runs on.
    ASSERT_EQ(1, BlowfishInit(key.data(), &context, key.size(), iv.data()));
    std::vector<uint8_t> split(32);
    // Two blocks per call. The second call gives the right third block only if the context kept
    // the second cipher block from the first call.
    ASSERT_EQ(1, BlowfishEncryptChained(16, split.data(), m.mode, &context, plain.data()));
    ASSERT_EQ(1, BlowfishEncryptChained(16, split.data() + 16, m.mode, &context, plain.data() + 16));
    EXPECT_EQ(out, split);

    // Decryption in place restores the text.
    ASSERT_EQ(1, BlowfishInit(key.data(), &context, key.size(), iv.data()));
    // Input and output are the same buffer here, so this also covers the saving of each cipher
    // block before it is overwritten.
    ASSERT_EQ(1, BlowfishDecryptChained(32, out.data(), m.mode, &context, out.data()));
    EXPECT_EQ(plain, out) << "mode " << m.mode;
  }
}

TEST(BlowfishTest, ChainingHidesEqualBlocks) {
  const char key[] = "segredo";
  uint8_t plain[16];
  std::memset(plain, 'A', sizeof(plain));
  uint8_t ecb[16], cbc[16];
  ASSERT_EQ(1, BlowfishEncryptBuffer(7, 16, key, plain, ecb, kBlowfishECB));
  ASSERT_EQ(1, BlowfishEncryptBuffer(7, 16, key, plain, cbc, kBlowfishCBC));
  // Without chaining, two equal plain blocks give two equal cipher blocks; with CBC the second is
  // mixed with the first cipher block and differs.
  EXPECT_EQ(0, std::memcmp(ecb, ecb + 8, 8));
  EXPECT_NE(0, std::memcmp(cbc, cbc + 8, 8));
  // The first CBC block is xored with zero before it is enciphered, so it equals the ECB block.
  EXPECT_EQ(0, std::memcmp(ecb, cbc, 8));  // zero initial vector
  uint8_t back[16];
  // Mode 7 is not defined and must fall back to ECB in both directions, or the round trip would
  // fail.
  for (int mode : {kBlowfishECB, kBlowfishCBC, kBlowfishCFB, 7}) {
    uint8_t enc[16];
    ASSERT_EQ(1, BlowfishEncryptBuffer(7, 16, key, plain, enc, mode));
    ASSERT_EQ(1, BlowfishDecryptBuffer(7, 16, key, enc, back, mode));
    EXPECT_EQ(0, std::memcmp(plain, back, 16)) << "mode " << mode;
  }
}

TEST(BlowfishTest, RefusedLengthsAndArguments) {
  BlowfishContext context;
  ASSERT_EQ(1, BlowfishInit("k", &context, 1));
  uint8_t in[16] = {1, 2, 3};
  uint8_t out[16];
  // A known fill pattern makes any write by the refused calls visible in the loop below.
  std::memset(out, 0x5A, sizeof(out));
  EXPECT_EQ(0, BlowfishEncryptChained(12, out, kBlowfishCBC, &context, in));
  EXPECT_EQ(0, BlowfishDecryptChained(12, out, kBlowfishCBC, &context, in));
  for (uint8_t b : out) EXPECT_EQ(0x5A, b);

  // In turn: no data, a length that is not whole blocks, no key bytes, a null key and a null
  // input. The first is refused by the buffer form alone, since the chained functions accept
  // length 0.
  EXPECT_EQ(0, BlowfishEncryptBuffer(1, 0, "k", in, out, kBlowfishCBC));
  EXPECT_EQ(0, BlowfishEncryptBuffer(1, 12, "k", in, out, kBlowfishCBC));
  EXPECT_EQ(0, BlowfishEncryptBuffer(0, 16, "k", in, out, kBlowfishCBC));
  EXPECT_EQ(0, BlowfishEncryptBuffer(1, 16, nullptr, in, out, kBlowfishCBC));
  EXPECT_EQ(0, BlowfishDecryptBuffer(1, 16, "k", nullptr, out, kBlowfishCBC));
  EXPECT_EQ(0, BlowfishInit("k", &context, 0));
}

TEST(BlowfishTest, EncryptToBase64PadsOneToEightBytes) {
  struct Case {
    const char* text;
    // Base64 gives 4 characters for each 3 bytes begun. The empty text pads to 8 bytes and 12
    // characters, 8 characters pad to 16 bytes and 24, and the last text pads to 24 bytes and 32.
    size_t characters;
  } cases[] = {{"", 12}, {"1234567", 12}, {"12345678", 24}, {"Configuração da conta", 32}};
  for (const auto& c : cases) {
    // Copied before the call, so that the comparison below would notice a change to the caller's
    // text.
    std::string original = c.text;
    char* encoded = EncryptToBase64(c.text, "chave");
    ASSERT_NE(nullptr, encoded);
    EXPECT_EQ(c.characters, std::strlen(encoded)) << c.text;
    EXPECT_EQ(original, c.text);  // the caller's text is left as it was
    // The helper stops at the first zero byte, so the padding drops off and the original text must
    // come back exactly.
    EXPECT_EQ(original, DecryptFromBase64(encoded, "chave"));
    MemFree(encoded);
  }
  EXPECT_EQ(nullptr, EncryptToBase64(nullptr, "chave"));
  EXPECT_EQ(nullptr, EncryptToBase64("texto", ""));
}

TEST(BlowfishTest, PackagePassword) {
  char a[kPackagePasswordSize], b[kPackagePasswordSize];
  // The built-in default serves as the reference for the rest of the test. Its content is not
  // spelled out; only its length is checked.
  GetPackagePassword(a, 1);
  EXPECT_EQ(kDefaultPackagePasswordLength, std::strlen(a));
  // Holds only while no password has been configured earlier in the same process.
  GetPackagePassword(b, 0);  // nothing configured
  EXPECT_STREQ(a, b);

  SetPackagePassword("minha senha");
  GetPackagePassword(b, 0);
  EXPECT_STREQ("minha senha", b);
  // A configured password must not show through when the default is asked for explicitly.
  GetPackagePassword(b, 1);
  EXPECT_STREQ(a, b);

  std::string longPassword(100, 'x');
  SetPackagePassword(longPassword.c_str());
  GetPackagePassword(b, 0);
  // 100 characters are cut to 64, which leaves the last of the 65 bytes for the terminator.
  EXPECT_EQ(longPassword.substr(0, 64), std::string(b));

  // Checks that null clears the password and also leaves the global state as the test found it.
  SetPackagePassword(nullptr);
  GetPackagePassword(b, 0);
  EXPECT_STREQ(a, b);
}

TEST(BlowfishTest, PaddedLength) {
  // The last byte is 3, so 8 - 3 = 5 remain. The two 4s before it show that the other padding
  // bytes are not looked at.
  uint8_t data[8] = {'a', 'b', 'c', 'd', 'e', 4, 4, 3};
  EXPECT_EQ(5u, PaddedLength(8, data));
  data[7] = 9;  // more padding than data: nothing removed
  EXPECT_EQ(8u, PaddedLength(8, data));
  EXPECT_EQ(0u, PaddedLength(0, data));
}

}  // namespace
