/*
 * Tests the version rules, the seed hash, the socket error classes, the application id and the
 * small system wrappers. Rules that can be computed are checked with fixed tables and hand-worked
 * numbers, while answers of the running machine are checked only for form or for agreement with
 * each other. The version override and the application id numbers are process-wide, so what one
 * test sets is seen by later ones in the same run. The override is therefore taken back within its
 * test.
 */
#include "runtime/system_helpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "runtime/heap.h"

namespace {

TEST(SystemHelpersTest, VersionRules) {
  struct Case {
    DWORD platform, major, minor;
    // Expected answers in the order of the checks below. 5.2 and 10.0 match none of the four exact
    // versions, and the last two rows show that the right numbers on another platform do not
    // count.
    bool xp, vista, seven, eight, vistaOrLater;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 5, 1, true, false, false, false, false},
      {VER_PLATFORM_WIN32_NT, 5, 2, false, false, false, false, false},
      {VER_PLATFORM_WIN32_NT, 6, 0, false, true, false, false, true},
      {VER_PLATFORM_WIN32_NT, 6, 1, false, false, true, false, true},
      {VER_PLATFORM_WIN32_NT, 6, 2, false, false, false, true, true},
      {VER_PLATFORM_WIN32_NT, 10, 0, false, false, false, false, true},
      {VER_PLATFORM_WIN32_WINDOWS, 5, 1, false, false, false, false, false},
      {VER_PLATFORM_WIN32_WINDOWS, 6, 1, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor);
    OSVERSIONINFOA version = {};
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    EXPECT_EQ(c.xp, IsVersionExactly(version, 5, 1));
    EXPECT_EQ(c.vista, IsVersionExactly(version, 6, 0));
    EXPECT_EQ(c.seven, IsVersionExactly(version, 6, 1));
    EXPECT_EQ(c.eight, IsVersionExactly(version, 6, 2));
    EXPECT_EQ(c.vistaOrLater, IsVersionVistaOrLater(version));
  }
  // The running system answers consistently.
  EXPECT_TRUE(IsWindowsNT());
  // Both sides come from the running system, so this holds on each Windows version.
  EXPECT_EQ(IsWindowsXP() ? 11 : 12, GetDefaultSystemFontSize());
  EXPECT_EQ(IsWindowsVistaOrLater(), IsNT6OrLater());
}

TEST(SystemHelpersTest, AVersionSetForTestsIsAnsweredUntilItIsTakenBack) {
  // Read before the override, to have the system's own answer for the comparison at the end.
  const bool vista = IsWindowsVistaOrLater();
  OSVERSIONINFOA xp = {};
  xp.dwOSVersionInfoSize = sizeof(xp);
  xp.dwPlatformId = VER_PLATFORM_WIN32_NT;
  xp.dwMajorVersion = 5;
  xp.dwMinorVersion = 1;
  SetSystemVersionForTests(&xp);
  EXPECT_TRUE(IsWindowsXP());
  EXPECT_FALSE(IsWindowsVistaOrLater());
  EXPECT_EQ(11, GetDefaultSystemFontSize());
  // Without this, later tests in the process would go on seeing Windows XP.
  SetSystemVersionForTests(nullptr);
  EXPECT_EQ(vista, IsWindowsVistaOrLater());
}

TEST(SystemHelpersTest, RandomSeedFollowsTheHashRule) {
  // Hand-computed: h over "5" then "a": ((0 + 53) * 31 + 1) = 1644;
  // (1644 + 97) * 31 + 1 = 53972; seed = 7 + 53972 * 31 + 1 = 1673140.
  EXPECT_EQ(1673140u, RandomSeedOf(5, 7, "a"));
  // Null adds nothing to the hash, just like an empty text.
  EXPECT_EQ(RandomSeedOf(5, 7, ""), RandomSeedOf(5, 7, nullptr));
  // Signed characters count as negative numbers.
  uint32_t h = (0u + 49u) * 31u + 1u;                                 // "1"
  // 0xE9 as a signed byte is 233 - 256 = -23.
  h = (h + static_cast<uint32_t>(-23)) * 31u + 1u;                    // 0xE9
  EXPECT_EQ(h * 31u + 1u, RandomSeedOf(1, 0, "\xE9"));
  EXPECT_NE(RandomSeedOf(5, 7, "a"), RandomSeedOf(6, 7, "a"));
  // The generator itself only has to give a value without trouble.
  GenerateRandomValue("seed text");
}

TEST(SystemHelpersTest, SocketDisconnectErrors) {
  for (int error : {10038, 10050, 10051, 10052, 10053, 10054, 10057, 10101}) {
    EXPECT_TRUE(IsSocketDisconnectError(error)) << error;
  }
  // Mostly the direct neighbours of the accepted values, plus would-block (10035) and timeout
  // (10060), which do not count as a lost connection.
  for (int error : {0, 10035, 10049, 10055, 10056, 10058, 10060, 10100}) {
    EXPECT_FALSE(IsSocketDisconnectError(error)) << error;
  }
}

TEST(SystemHelpersTest, ApplicationIdTextIsMadeOnce) {
  // Three different numbers show which group each one lands in, and 0x12 and 7 show the padding to
  // four digits.
  SetApplicationIdNumbers(0x12, 0xABCD, 7);
  EXPECT_STREQ(".VYN{0012.0000.ABCD.0007}", FormatApplicationIdText());
  // This compares the pointers, not the characters: both calls must give the same kept buffer.
  EXPECT_EQ(FormatApplicationIdText(), FormatApplicationIdText());
}

TEST(SystemHelpersTest, FirstAdapterAddressIsSixteenHexDigits) {
  // The preset text shows whether a failed call leaves the buffer alone; 17 bytes are exactly 16
  // digits and the terminator.
  char text[17] = "untouched";
  if (!GetFirstAdapterAddress(text)) {
    EXPECT_STREQ("untouched", text);
    GTEST_SKIP() << "no network adapter can be read here";
  }
  ASSERT_EQ(16u, std::strlen(text));
  // isxdigit also accepts a to f, so lower case is ruled out separately.
  for (char c : std::string(text)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) &&
                                                !std::islower(static_cast<unsigned char>(c)));
}

TEST(SystemHelpersTest, RegistryTextWithoutTerminatorAndHeapSize) {
  HKEY key;
  // The key lies under the current user, where no administrator rights are needed, and is deleted
  // again below.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VYNCC-test-helpers", 0,
                                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, write_registry("valor", key, "texto"));
  // The value is stored without a terminator, so the zeroed buffer supplies it for the text
  // comparison.
  char value[32] = {};
  DWORD size = sizeof(value);
  DWORD type = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "texto", nullptr, &type,
                                            reinterpret_cast<BYTE*>(value), &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_STREQ("valor", value);
  RegCloseKey(key);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VYNCC-test-helpers");

  void* block = MemAlloc(10);
  // The heap reports the whole block, so the spare bytes of MemAlloc are counted too.
  EXPECT_EQ(10u + kHeapSpareBytes, HeapBlockSize(block));
  MemFree(block);
  EXPECT_EQ(0u, HeapBlockSize(nullptr));
  volatile LONG counter = 1;
  EXPECT_EQ(2, InterlockedIncrementOf(&counter));
  EXPECT_EQ(1, InterlockedDecrementOf(&counter));
}

}  // namespace
