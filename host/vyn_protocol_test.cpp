/*
 * Checks the protocol's address rules through its free functions and a whole request through the
 * class factory, without a browser. The request test installs its own page loader and hands Start
 * a sink that notes what it is told, then reads the resource in small pieces. A second Start on
 * the same object follows the failure path. The loader is global to the process, so that test puts
 * the built-in one back at its end.
 */
#include "host/vyn_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/heap.h"

namespace {

TEST(VynProtocolTest, MimeTypesFollowTheExtensionWhenTheSystemHasNone) {
  struct Case {
    const char* url;
    const char* type;
  } cases[] = {
      {"vyn:/a/core.vyn", "text/javascript"}, {"vyn:/a/page.hdc", "text/x-mireldefs"},
      {"vyn:/a/b.htc", "text/x-component"},   {"vyn:/a/noextension", "text/plain"},
  };
  for (const Case& c : cases) {
    char type[256];
    ASSERT_TRUE(GetMimeTypeFromURL(c.url, type, sizeof(type)));
    EXPECT_STREQ(type, c.type) << c.url;
  }
  // Empty and null addresses are the refused ones; others get a type, "text/plain" at worst.
  char type[256];
  EXPECT_FALSE(GetMimeTypeFromURL("", type, sizeof(type)));
  EXPECT_FALSE(GetMimeTypeFromURL(nullptr, type, sizeof(type)));
  // Pages and scripts are known to the system or to the table alike.
  ASSERT_TRUE(GetMimeTypeFromURL("vyn:/a/page.htm", type, sizeof(type)));
  EXPECT_STREQ(type, "text/html");
}

// The cases cover a bare drive path, an address that already has its scheme, "https" turned into
// "http", and three that are left to the default action.
TEST(VynProtocolTest, SecurityUrlsNameTheFileOrWebLocation) {
  struct Case {
    const wchar_t* url;
    HRESULT answer;
    const wchar_t* result;
  } cases[] = {
      {L"vyn:C:\\app\\page.htm", S_OK, L"file:///C:\\app\\page.htm"},
      {L"vyn:file:///C:/app/page.htm", S_OK, L"file:///C:/app/page.htm"},
      {L"vyn:https://host/page.htm", S_OK, L"http://host/page.htm"},
      {L"VYN:https://host/page.htm", INET_E_DEFAULT_ACTION, nullptr},  // no lower-case prefix
      {L"vyn:/page.htm", INET_E_DEFAULT_ACTION, nullptr},
      {L"http://host/page.htm", INET_E_DEFAULT_ACTION, nullptr},
  };
  for (const Case& c : cases) {
    wchar_t result[300] = {};
    DWORD length = 0;
    EXPECT_EQ(VynParseSecurityUrl(c.url, result, 300, &length), c.answer) << c.url;
    if (c.result) {
      EXPECT_STREQ(result, c.result) << c.url;
    }
  }
  wchar_t small[8];
  DWORD length = 0;
  // 8 wide characters are below the 25 needed, so the call answers S_FALSE and reports the need
  // without writing to the buffer.
  EXPECT_EQ(VynParseSecurityUrl(L"vyn:C:\\app\\page.htm", small, 8, &length), S_FALSE);
  EXPECT_EQ(length, wcslen(L"file:///") + wcslen(L"C:\\app\\page.htm") + 2);
}

TEST(VynProtocolTest, RelativeLinksResolveAgainstThePageFolder) {
  wchar_t result[600] = {};
  DWORD length = 0;
  ASSERT_EQ(VynCombineUrl(L"vyn:C:\\app\\pages\\page.htm", L"script.js", result, 600, &length), S_OK);
  EXPECT_STREQ(result, L"vyn:C:\\app\\pages\\script.js");
  // The reported length includes the terminator.
  EXPECT_EQ(length, wcslen(result) + 1);
  ASSERT_EQ(VynCombineUrl(L"vyn:C:\\app\\page.htm", L"#top", result, 600, &length), S_OK);
  EXPECT_STREQ(result, L"vyn:C:\\app\\page.htm#top");
  EXPECT_EQ(VynCombineUrl(L"vyn:C:\\app\\page.htm", L"", result, 600, &length), INET_E_DEFAULT_ACTION);
  // The joined text has 23 characters, so a capacity of 5 is refused before anything is written.
  EXPECT_EQ(VynCombineUrl(L"vyn:C:\\app\\page.htm", L"#top", result, 5, &length), S_FALSE);
}

TEST(VynProtocolTest, PathKindsIgnoreTheSchemePrefix) {
  EXPECT_TRUE(IsAbsolutePathW(L"vyn:C:\\a"));
  EXPECT_TRUE(IsAbsolutePathW(L"\\\\server\\share"));
  EXPECT_TRUE(IsAbsolutePathW(L"FILE:///c:/a"));
  // One leading slash is not enough; a network path needs two.
  EXPECT_FALSE(IsAbsolutePathW(L"/a/b"));
  EXPECT_TRUE(IsURLPathW(L"vyn:www.example.com"));
  EXPECT_TRUE(IsURLPathW(L"HTTPS://x"));
  EXPECT_FALSE(IsURLPathW(L"C:\\a"));
}

TEST(VynProtocolTest, ProtocolObjectsAnswerTheirInterfaces) {
  IClassFactory* factory = CreateVynProtocolFactory();
  IUnknown* protocol = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&protocol)), S_OK);
  IUnknown* other = nullptr;
  EXPECT_EQ(protocol->QueryInterface(IID_IInternetProtocolInfo, reinterpret_cast<void**>(&other)), S_OK);
  other->Release();
  // A refused query sets "other" to null, so there is nothing to release after it.
  EXPECT_EQ(protocol->QueryInterface(IID_IWinInetInfo, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
  protocol->Release();
  // Any non-null outer will do: the factory refuses every interface but IUnknown before it makes
  // an object.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory);
  EXPECT_EQ(factory->CreateInstance(outer, IID_IInternetProtocol, reinterpret_cast<void**>(&protocol)),
            CLASS_E_NOAGGREGATION);
  factory->Release();
}

// A protocol sink that records what the protocol reports.
class RecordingSink : public IInternetProtocolSink {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IServiceProvider is refused as well, so GetBindingWindow finds no window and a failed import
    // looks for no page to tell.
    if (iid != IID_IUnknown && iid != IID_IInternetProtocolSink) return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  // The sinks live on the test's stack, so the counts are fixed numbers and nothing is ever
  // deleted.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // A refused switch makes Start call Continue itself, so a failure is already recorded when Start
  // returns.
  STDMETHODIMP Switch(PROTOCOLDATA*) override { return E_FAIL; }
  STDMETHODIMP ReportProgress(ULONG status, LPCWSTR text) override {
    if (status == BINDSTATUS_MIMETYPEAVAILABLE && text) mime = text;
    return S_OK;
  }
  STDMETHODIMP ReportData(DWORD flags, ULONG, ULONG maximum) override {
    dataFlags = flags;
    size = maximum;
    return S_OK;
  }
  STDMETHODIMP ReportResult(HRESULT hr, DWORD, LPCWSTR) override {
    result = hr;
    ++results;
    return S_OK;
  }
  std::wstring mime;
  ULONG size = 0;
  DWORD dataFlags = 0;
  // E_PENDING is a value the protocol does not report, so it shows that no result has come.
  HRESULT result = E_PENDING;
  // Counts the calls, to prove that a failure is reported once and not twice.
  int results = 0;
};

// Serves addresses that contain "present.htm" and fails for others. The buffer comes from MemAlloc
// because the protocol frees it with MemFree; it has 13 bytes with the terminator, of which 12 are
// reported.
int TwelveBytes(char** data, DWORD* size, IInternetProtocolSink*, const char* url) {
  if (!strstr(url, "present.htm")) return 0;
  *data = static_cast<char*>(MemAlloc(13));
  memcpy(*data, "twelve bytes", 13);
  *size = 12;
  return 1;
}

TEST(VynProtocolTest, StartReportsTheWholeResourceAndReadHandsItOut) {
  SetPageLoader(TwelveBytes);
  IClassFactory* factory = CreateVynProtocolFactory();
  IInternetProtocol* protocol = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&protocol)), S_OK);
  RecordingSink sink;
  EXPECT_EQ(protocol->Start(L"vyn:/present.htm", nullptr, nullptr, 0, 0), E_POINTER);
  // The same null sink is accepted here, because the parse-only flag is looked at first.
  EXPECT_EQ(protocol->Start(L"vyn:/present.htm", nullptr, nullptr, PI_PARSE_URL, 0), S_OK);
  ASSERT_EQ(protocol->Start(L"vyn:/present.htm", &sink, nullptr, 0, 0), S_OK);
  EXPECT_EQ(sink.size, 12u);
  EXPECT_EQ(sink.dataFlags, DWORD(BSCF_DATAFULLYAVAILABLE)) << "the whole resource is there at once";
  EXPECT_EQ(sink.result, S_OK);
  EXPECT_NE(sink.mime.find(L"charset=utf-8"), std::wstring::npos) << sink.mime.c_str();
  // Smaller than the resource on purpose: 12 bytes come out as 8, then 4, then S_FALSE.
  char buffer[8];
  ULONG read = 0;
  EXPECT_EQ(protocol->Read(buffer, 8, &read), S_OK);
  EXPECT_EQ(read, 8u);
  EXPECT_EQ(protocol->Read(buffer, 8, &read), S_OK);  // the last chunk still answers S_OK
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(buffer, 4), "ytes");
  EXPECT_EQ(protocol->Read(buffer, 8, &read), S_FALSE);
  EXPECT_EQ(protocol->Terminate(0), S_OK);
  // A resource the loader cannot give ends with S_FALSE and no data.
  RecordingSink missing;
  // The same object is started again after Terminate, so this also shows that the first resource's
  // size is not carried over.
  ASSERT_EQ(protocol->Start(L"vyn:/absent.htm", &missing, nullptr, 0, 0), S_OK);
  EXPECT_EQ(missing.results, 1);
  EXPECT_EQ(missing.result, S_FALSE);
  EXPECT_EQ(missing.size, 0u);
  protocol->Terminate(0);
  protocol->Release();
  factory->Release();
  SetPageLoader(nullptr);
}

}  // namespace
