#include "runtime/system_helpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

TEST(SystemHelpersTest, VersionRules) {
  struct Case {
    DWORD platform, major, minor;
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
  EXPECT_EQ(IsWindowsXP() ? 11 : 12, GetDefaultSystemFontSize());
  EXPECT_EQ(IsWindowsVistaOrLater(), IsNT6OrLater());
}

TEST(SystemHelpersTest, RandomSeedFollowsTheHashRule) {
  // Hand-computed: h over "5" then "a": ((0 + 53) * 31 + 1) = 1644;
  // (1644 + 97) * 31 + 1 = 53972; seed = 7 + 53972 * 31 + 1 = 1673140.
  EXPECT_EQ(1673140u, RandomSeedOf(5, 7, "a"));
  EXPECT_EQ(RandomSeedOf(5, 7, ""), RandomSeedOf(5, 7, nullptr));
  // Signed characters count as negative numbers.
  uint32_t h = (0u + 49u) * 31u + 1u;                                 // "1"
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
  for (int error : {0, 10035, 10049, 10055, 10056, 10058, 10060, 10100}) {
    EXPECT_FALSE(IsSocketDisconnectError(error)) << error;
  }
}

TEST(SystemHelpersTest, DurationAndFileTimeTexts) {
  struct Case {
    uint32_t seconds;
    const char* text;
  } cases[] = {
      {0, ""},
      {3660, "01 hr 01 min"},
      {3661, "01 hr 01 min 01 seg"},
      {3601, "01 hr 01 seg"},
      {7200, "02 hr"},
      {61, "01 min 01 seg"},
      {120, "02 min"},
      {9, "09 seg"},
  };
  for (const Case& c : cases) {
    char text[kDurationTextBytes];
    EXPECT_EQ(c.text[0] != 0, DurationText(c.seconds, text)) << c.seconds;
    EXPECT_STREQ(c.text, text);
  }
  char text[20];
  EXPECT_EQ(1, FileTimeText(text, FALSE, FILETIME{0, 0}));
  EXPECT_STREQ("00/00/0000 00:00:00", text);
  SYSTEMTIME st = {2024, 3, 0, 15, 13, 45, 30, 0};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  FileTimeText(text, FALSE, ft);
  EXPECT_STREQ("03/15/2024 13:45:30", text);
}

TEST(SystemHelpersTest, TimeDifferencesAndLocalConversions) {
  SYSTEMTIME a = {2024, 1, 0, 1, 0, 0, 0, 0};
  SYSTEMTIME b = {2024, 1, 0, 1, 1, 0, 2, 500};
  EXPECT_DOUBLE_EQ(3602500.0, SystemTimeDiffMs(a, b));
  EXPECT_DOUBLE_EQ(3602500.0, SystemTimeDiffMs(b, a));
  EXPECT_DOUBLE_EQ(0.0, SystemTimeDiffMs(a, a));

  FILETIME utc;
  ASSERT_TRUE(SystemTimeToFileTime(&b, &utc));
  FILETIME expectedLocal;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &expectedLocal));
  FILETIME inPlace = utc;
  EXPECT_EQ(&inPlace, FileTimeToLocalInPlace(&inPlace));
  EXPECT_EQ(0, std::memcmp(&expectedLocal, &inPlace, sizeof(FILETIME)));
  FILETIME both = utc;
  SYSTEMTIME local;
  EXPECT_TRUE(FileTimeToLocalSystemTime(&both, &local));
  EXPECT_EQ(0, std::memcmp(&expectedLocal, &both, sizeof(FILETIME)));
  EXPECT_EQ(FileTimeToLocalInPlace(nullptr), nullptr);
}

TEST(SystemHelpersTest, ApplicationIdTextIsMadeOnce) {
  SetApplicationIdNumbers(0x12, 0xABCD, 7);
  EXPECT_STREQ(".VYN{0012.0000.ABCD.0007}", FormatApplicationIdText());
  EXPECT_EQ(FormatApplicationIdText(), FormatApplicationIdText());
}

TEST(SystemHelpersTest, FirstAdapterAddressIsSixteenHexDigits) {
  char text[17] = "untouched";
  if (!GetFirstAdapterAddress(text)) {
    EXPECT_STREQ("untouched", text);
    GTEST_SKIP() << "no network adapter can be read here";
  }
  ASSERT_EQ(16u, std::strlen(text));
  for (char c : std::string(text)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) &&
                                                !std::islower(static_cast<unsigned char>(c)));
}

TEST(SystemHelpersTest, RegistryTextWithoutTerminatorAndHeapSize) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VYNCC-test-helpers", 0,
                                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, write_registry("valor", key, "texto"));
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
  EXPECT_EQ(10u + kHeapSpareBytes, HeapBlockSize(block));
  MemFree(block);
  EXPECT_EQ(0u, HeapBlockSize(nullptr));
  volatile LONG counter = 1;
  EXPECT_EQ(2, InterlockedIncrementOf(&counter));
  EXPECT_EQ(1, InterlockedDecrementOf(&counter));
}

TEST(SystemHelpersTest, HandleCountersPerKindAndIdentity) {
  LockedSharedPointer<VYNHANDLE> first(new VYNHANDLE());
  first->kind = 20;
  first->identity = 0xABC;
  LockedSharedPointer<VYNHANDLE> sameResource(new VYNHANDLE());
  sameResource->kind = 20;
  sameResource->identity = 0xABC;
  LockedSharedPointer<VYNHANDLE> otherKind(new VYNHANDLE());
  otherKind->kind = 21;
  otherKind->identity = 0xABC;

  EXPECT_EQ(1, AdjustHandleCounter(1, first));
  EXPECT_EQ(2, AdjustHandleCounter(1, sameResource));
  EXPECT_EQ(1, AdjustHandleCounter(1, otherKind));
  EXPECT_EQ(1, AdjustHandleCounter(-1, first));
  EXPECT_EQ(0, AdjustHandleCounter(-1, first));
  EXPECT_EQ(0, AdjustHandleCounter(1, LockedSharedPointer<VYNHANDLE>()));
  // The holder copies are released again: only the originals share.
  EXPECT_EQ(1, first.ShareCount());

  EXPECT_TRUE(IsVYNHANDLEOfKind(20, first));
  EXPECT_FALSE(IsVYNHANDLEOfKind(21, first));
  EXPECT_FALSE(IsVYNHANDLEOfKind(0, LockedSharedPointer<VYNHANDLE>()));
  EXPECT_EQ(1, first.ShareCount());
}

}  // namespace
