// The HTTP client object through IDispatch against a local Python server
// (run on the Linux host over 127.0.0.1).
#include "net/http_client.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include <functional>
#include <string>
#include <vector>

#include "net/loopback_test_util.h"
#include "net/script_call_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/variant_helpers.h"
#include "script/return_object.h"
#include "script/script_test_support.h"
#include "testing/test_paths.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

using net_test::CallMember;
using net_test::LongArgument;
using net_test::TextArgument;

// The Python server in a folder of its own; stopped by its pid.
class ClientServer {
 public:
  explicit ClientServer(bool tls = false) {
    folder_ = host_tools::TempFilePath("httpc");
    CreateDirectoryA(folder_.c_str(), nullptr);
    unix_ = host_tools::UnixPathOf(folder_);
    port_ = net_test::FreeLoopbackPort();
    std::string script =
        host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/net/testdata/http-client-server.py");
    std::string output, tlsArgs;
    if (tls) {
      host_tools::RunHostShell("/usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + unix_ +
                                   "/key.pem' -out '" + unix_ + "/cert.pem' -days 1 -subj /CN=localhost -addext "
                                   "subjectAltName=DNS:localhost >/dev/null 2>&1; echo made",
                               &output);
      tlsArgs = " '" + unix_ + "/cert.pem' '" + unix_ + "/key.pem'";
    }
    host_tools::RunHostShell("/usr/bin/python3 '" + script + "' " + std::to_string(port_) + " '" + unix_ + "'" +
                                 tlsArgs + " >/dev/null 2>&1 &",
                             &output);
    for (int i = 0; i < 1000 && !(host_tools::ReadWholeFile(folder_ + "\\ready", &pid_) && !pid_.empty()); i++) Sleep(10);
  }
  ~ClientServer() {
    std::string output;
    if (!pid_.empty()) host_tools::RunHostShell("kill " + pid_, &output);
    host_tools::RunHostShell("rm -rf '" + unix_ + "'", &output);
  }
  bool ok() const { return !pid_.empty(); }
  int Port() const { return port_; }
  // The server holds the requests for /held until ReleaseHeld.
  void HoldRequests() const { DeleteFileA((folder_ + "\\release").c_str()); }
  void ReleaseHeld() const {
    HANDLE file = CreateFileA((folder_ + "\\release").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  std::wstring Url(const std::string& path, const char* scheme = "http", const char* host = "127.0.0.1") const {
    std::string url = std::string(scheme) + "://" + host + ":" + std::to_string(port_) + path;
    return std::wstring(url.begin(), url.end());
  }

 private:
  std::string folder_, unix_, pid_;
  int port_ = 0;
};

std::wstring Property(const VARIANT& object, const wchar_t* name) {
  IDispatch* dispatch = VariantGetDispatch(&object);
  if (!dispatch) return L"<no object>";
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  std::wstring out = L"<none>";
  if (SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT value, text;
    VariantInit(&value);
    VariantInit(&text);
    dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    if (SUCCEEDED(VariantChangeType(&text, &value, VARIANT_ALPHABOOL, VT_BSTR)))
      out.assign(text.bstrVal, SysStringLen(text.bstrVal));
    VariantClear(&value);
    VariantClear(&text);
  }
  dispatch->Release();
  return out;
}

// A page thread whose page calls a fake script serves, with the VYNHTTP class
// of its window.
struct ScriptPage {
  ScriptPage() = default;
  ScriptPage(const ScriptPage&) = delete;
  ScriptPage& operator=(const ScriptPage&) = delete;
  ~ScriptPage() { httpClass->Release(); }
  PageThread page;
  FakeScript script{page.ThreadId()};
  FakeSite site{&script};
  CVYNDispatchEx* httpClass =
      CVYNDispatchEx::Create(L"VYNHTTP", page.Window(), VYNHTTPGetDispID, HTTPObjectDispatch, 0x10001);
};

// Puts a handler function on one of the object's handler members.
HRESULT SetHandler(CVYNDispatchEx* http, const wchar_t* member, CVYNDispatchEx* handler) {
  VARIANT value;
  MakeVariantDispatch(&value, handler);
  HRESULT hr = CallMember(http, member, DISPATCH_PROPERTYPUT, {value}, nullptr);
  VariantClear(&value);
  return hr;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    classObject_ = CVYNDispatchEx::Create(L"VYNHTTP", nullptr, VYNHTTPGetDispID, HTTPObjectDispatch, 0x10001);
  }
  void TearDown() override {
    classObject_->Release();
    CoUninitialize();
  }
  CVYNDispatchEx* New() {
    HRESULT hr;
    return net_test::ConstructObject(classObject_, {}, &hr);
  }
  // Opens, sends and waits for the whole response; the result object.
  VARIANT Fetch(CVYNDispatchEx* http, const wchar_t* verb, const std::wstring& url, const wchar_t* body = L"") {
    VARIANT result;
    EXPECT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(verb), TextArgument(url.c_str())}, &result));
    EXPECT_EQ(L"0", Property(result, L"ErrorCode")) << url;
    VariantClear(&result);
    EXPECT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD,
                               {TextArgument(body), LongArgument(kHttpSendAsynch | kHttpSendWaitResponse)}, &result));
    return result;
  }
  CVYNDispatchEx* classObject_ = nullptr;
};

TEST_F(HttpClientTest, GetPostHeadersAndStatus) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  CVYNDispatchEx* http = New();
  ASSERT_NE(nullptr, http);
  VARIANT result;
  // Before Open: headers cannot be added; the status is unknown.
  ASSERT_EQ(S_OK, CallMember(http, L"AddHeader", DISPATCH_METHOD, {TextArgument(L"X"), TextArgument(L"1")}, &result));
  EXPECT_EQ(L"105", Property(result, L"ErrorCode"));
  VariantClear(&result);
  ASSERT_EQ(S_OK, CallMember(http, L"StatusCode", DISPATCH_PROPERTYGET, {}, &result));
  EXPECT_EQ(VT_NULL, result.vt);
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET")}, &result));

  VARIANT answer = Fetch(http, L"GET", server.Url("/hello"));
  EXPECT_EQ(L"hello", Property(answer, L"Content"));
  EXPECT_EQ(L"200", Property(answer, L"HeaderStatusCode"));
  EXPECT_EQ(L"True", Property(answer, L"Finished"));
  EXPECT_EQ(L"5", Property(answer, L"BytesReceived"));
  EXPECT_EQ(L"4", Property(answer, L"VYNState"));  // reading
  VariantClear(&answer);
  // The response went into the URL cache: locking its entry answers the
  // cached file, which holds the body.
  ASSERT_EQ(S_OK, CallMember(http, L"LockCache", DISPATCH_METHOD, {}, &answer));
  std::wstring cached = Property(answer, L"CacheLocalFile");
  EXPECT_EQ(L"5", Property(answer, L"CacheLocalFileSize")) << cached;
  std::string body;
  EXPECT_TRUE(host_tools::ReadWholeFile(std::string(cached.begin(), cached.end()), &body)) << cached;
  EXPECT_EQ("hello", body);
  VariantClear(&answer);
  ASSERT_EQ(S_OK, CallMember(http, L"UnlockCache", DISPATCH_METHOD, {}, &answer));
  VariantClear(&answer);
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(L"http://x/")}, &result));
  EXPECT_EQ(L"105", Property(result, L"ErrorCode"));  // already open
  VariantClear(&result);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();

  http = New();
  VARIANT opened;
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"POST"), TextArgument(server.Url("/echo").c_str())}, &opened));
  VariantClear(&opened);
  ASSERT_EQ(S_OK, CallMember(http, L"AddHeader", DISPATCH_METHOD, {TextArgument(L"X-Test"), TextArgument(L"yes")}, &result));
  EXPECT_EQ(L"True", Property(result, L"Success"));
  VariantClear(&result);
  // A line break in a header would add one of its own: refused.
  ASSERT_EQ(S_OK, CallMember(http, L"AddHeader", DISPATCH_METHOD, {TextArgument(L"X-Bad"), TextArgument(L"a\r\nX-Evil: 1")}, &result));
  EXPECT_EQ(L"False", Property(result, L"Success"));
  VariantClear(&result);
  ASSERT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD,
                             {TextArgument(L"a=1&b=2"), LongArgument(kHttpSendAsynch | kHttpSendWaitResponse)}, &answer));
  EXPECT_EQ(L"got:a=1&b=2|yes", Property(answer, L"Content"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
}

// WinINet runs in its asynchronous mode: the sends and reads that answer
// ERROR_IO_PENDING are finished by the status callback, and Close ends a
// request still waiting for its answer.
TEST_F(HttpClientTest, WinINetRunsAsynchronouslyThroughTheStatusCallback) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  LONG before = HttpClientCallbackCompletions();
  CVYNDispatchEx* http = New();
  ASSERT_NE(nullptr, http);
  VARIANT answer = Fetch(http, L"POST", server.Url("/echo"), L"through the callback");
  EXPECT_EQ(L"got:through the callback|", Property(answer, L"Content"));
  EXPECT_EQ(L"0", Property(answer, L"ErrorCode"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
  // The send answers ERROR_IO_PENDING and is finished by the callback (reads
  // of bytes already there may complete at once).
  EXPECT_GE(HttpClientCallbackCompletions() - before, 1);

  http = New();
  VARIANT result;
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(server.Url("/slow").c_str())}, &result));
  VariantClear(&result);
  ASSERT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD, {TextArgument(L""), LongArgument(kHttpSendAsynch)}, &result));
  VariantClear(&result);
  Sleep(300);
  DWORD started = GetTickCount();
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  // The server answers after ten seconds; the close does not wait for it.
  EXPECT_LT(GetTickCount() - started, 8000u);
  http->Release();
}

TEST_F(HttpClientTest, RedirectsCookiesMultipleHeadersChunksAndUtf8) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  struct Case {
    const char* path;
    const wchar_t* content;
  } cases[] = {{"/redirect", L"hello"}, {"/chunked", L"first second third"}, {"/utf8", L"ol\u00e1"}};
  for (const Case& c : cases) {
    CVYNDispatchEx* http = New();
    VARIANT answer = Fetch(http, L"GET", server.Url(c.path));
    EXPECT_EQ(c.content, Property(answer, L"Content")) << c.path;
    VariantClear(&answer);
    CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
    http->Release();
  }
  // A cookie set by one response goes with the next request.
  CVYNDispatchEx* http = New();
  VARIANT answer = Fetch(http, L"GET", server.Url("/cookie/set"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
  http = New();
  answer = Fetch(http, L"GET", server.Url("/cookie/echo"));
  EXPECT_EQ(L"session=abc123", Property(answer, L"Content"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
  // Expired with a valid date, the cookie is no longer sent.
  std::wstring echo = server.Url("/cookie/echo");
  EXPECT_EQ(1, DeleteURLCookies(std::string(echo.begin(), echo.end()).c_str()));
  http = New();
  answer = Fetch(http, L"GET", echo);
  EXPECT_EQ(L"none", Property(answer, L"Content"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
  // Three values of one header.
  http = New();
  answer = Fetch(http, L"GET", server.Url("/multi"));
  VariantClear(&answer);
  VARIANT header;
  ASSERT_EQ(S_OK, CallMember(http, L"GetHeader", DISPATCH_METHOD, {TextArgument(L"X-Multi")}, &header));
  EXPECT_EQ(L"3", Property(header, L"Count"));
  EXPECT_EQ(L"<none>", Property(header, L"Header"));
  VariantClear(&header);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
}

TEST_F(HttpClientTest, AuthenticationAndWriteOnlyPassword) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  CVYNDispatchEx* http = New();
  ASSERT_EQ(S_OK, CallMember(http, L"User", DISPATCH_PROPERTYPUT, {TextArgument(L"maria")}, nullptr));
  ASSERT_EQ(S_OK, CallMember(http, L"UserPassword", DISPATCH_PROPERTYPUT, {TextArgument(L"s3cr3t")}, nullptr));
  VARIANT read;
  ASSERT_EQ(S_OK, CallMember(http, L"UserPassword", DISPATCH_PROPERTYGET, {}, &read));
  EXPECT_EQ(VT_BSTR, read.vt);
  EXPECT_EQ(0u, SysStringLen(read.bstrVal));  // write-only
  VariantClear(&read);
  VARIANT answer = Fetch(http, L"GET", server.Url("/auth"));
  EXPECT_EQ(L"welcome", Property(answer, L"Content"));
  EXPECT_EQ(L"200", Property(answer, L"HeaderStatusCode"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
}

TEST_F(HttpClientTest, ServerDroppingTheConnectionMidTransfer) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  CVYNDispatchEx* http = New();
  VARIANT answer = Fetch(http, L"GET", server.Url("/cut"));
  EXPECT_EQ(L"True", Property(answer, L"Finished"));
  std::wstring received = Property(answer, L"BytesReceived");
  EXPECT_LT(std::stoi(received), 100000) << received;
  EXPECT_EQ(L"2", Property(answer, L"ErrorCode"));  // reported, not taken for a whole body
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
}

TEST_F(HttpClientTest, HttpsWithAnUnknownAuthorityNeedsTheOptIn) {
  ClientServer server(true);
  ASSERT_TRUE(server.ok());
  CVYNDispatchEx* http = New();
  VARIANT answer = Fetch(http, L"GET", server.Url("/hello", "https", "localhost"));
  EXPECT_NE(L"hello", Property(answer, L"Content"));
  EXPECT_NE(L"0", Property(answer, L"ErrorCode"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
  http = New();
  VARIANT yes;
  MakeVariantBool(&yes, 1);
  ASSERT_EQ(S_OK, CallMember(http, L"AllowUnknownCertificateAuthority", DISPATCH_PROPERTYPUT, {yes}, nullptr));
  answer = Fetch(http, L"GET", server.Url("/hello", "https", "localhost"));
  EXPECT_EQ(L"hello", Property(answer, L"Content"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
}

TEST_F(HttpClientTest, PropertyHelpers) {
  CVYNDispatchEx* object = VYNCreateReturnObject(nullptr, 0, 0, static_cast<ULONG>(-1), 1);
  const char multi[] = "HTTP/1.1 200 OK\0Server: x\0\0";
  EXPECT_NE(0, VYNAddMultiStringArrayProperty(L"Lines", multi, sizeof(multi), object));
  EXPECT_NE(0, VYNAddHexStringProperty(L"0x", 0xBEEF, object, L"Hex"));
  EXPECT_NE(0, VYNAddHexStringProperty(L"a-very-long-prefix-", 0xFFFFFFFF, object, L"Cut"));
  VARIANT holder;
  MakeVariantDispatch(&holder, object);
  EXPECT_EQ(L"0xbeef", Property(holder, L"Hex"));
  EXPECT_EQ(15u, Property(holder, L"Cut").size());
  // The array holds the two lines.
  LPOLESTR names[1] = {const_cast<LPOLESTR>(L"Lines")};
  DISPID id = 0;
  ASSERT_EQ(S_OK, object->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT lines;
  VariantInit(&lines);
  ASSERT_EQ(S_OK, object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &lines, nullptr, nullptr));
  if (SAFEARRAY* array = VariantGetSafeArray(&lines)) {
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    EXPECT_EQ(2, high - low + 1);
  } else {
    EXPECT_EQ(L"2", Property(lines, L"length"));
  }
  VariantClear(&lines);
  VariantClear(&holder);
  object->Release();
}

volatile LONG g_dataAnswer = 0;
volatile LONG g_dataCalls = 0;
HRESULT OnDataAvailable(CVYNDispatchEx*, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, IServiceProvider*) {
  if (member == 0 && !params) return S_OK;
  if (member != DISPID_VALUE || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  InterlockedIncrement(&g_dataCalls);
  MakeVariantLong(result, g_dataAnswer);
  return S_OK;
}

// A data handler that does not answer VYNACTION_CONTINUE stops the transfer.
TEST_F(HttpClientTest, DataHandlerMayAbortTheTransfer) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  ScriptPage page;
  CVYNDispatchEx* handler = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, OnDataAvailable, kDispRaw);
  for (LONG answer : {8193L, 0L}) {
    g_dataAnswer = answer;
    g_dataCalls = 0;
    HRESULT hr;
    CVYNDispatchEx* http = net_test::ConstructObject(page.httpClass, {}, &hr);
    ASSERT_NE(nullptr, http);
    ASSERT_EQ(S_OK, SetHandler(http, L"VYNOnDataAvailable", handler));
    VARIANT got = Fetch(http, L"GET", server.Url("/hello"));
    EXPECT_EQ(1, g_dataCalls) << answer;
    EXPECT_EQ(answer == 8193 ? L"0" : L"303", Property(got, L"ErrorCode")) << answer;
    VariantClear(&got);
    CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
    http->Release();
  }
  handler->Release();
}

// A proxy's 407 asks the page once; after the page sets the process-wide
// proxy credentials and answers VYNACTION_CONTINUE the request is repeated
// with them. A page that answers anything else gets the 407 itself.
TEST_F(HttpClientTest, ProxyChallengeAsksThePageForCredentials) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  volatile LONG asked = 0;
  volatile LONG answer = 8193;
  script.Define(L"VYNOnQueryHTTPProxyAuthentication", [&](const std::vector<VARIANT>&, VARIANT* result) {
    InterlockedIncrement(&asked);
    if (answer == 8193) SetHTTPProxyCredentials("proxy", "pr0xy");
    if (result) MakeVariantLong(result, answer);
  });
  CVYNDispatchEx* pageClass = CVYNDispatchEx::Create(L"VYNHTTP", page.Window(), VYNHTTPGetDispID, HTTPObjectDispatch, 0x10001);
  std::string address = "127.0.0.1:" + std::to_string(server.Port());
  std::wstring proxy(address.begin(), address.end());
  struct Case {
    LONG answer;
    const wchar_t* status;
    bool viaProxy;
  } cases[] = {{0, L"407", false}, {8193, L"200", true}};
  for (const Case& c : cases) {
    SetHTTPProxyCredentials("", "");
    answer = c.answer;
    asked = 0;
    HRESULT hr;
    CVYNDispatchEx* http =
        net_test::ConstructObject(pageClass, {LongArgument(3 /* through the named proxy */), TextArgument(proxy.c_str())}, &hr);
    ASSERT_NE(nullptr, http);
    VARIANT got = Fetch(http, L"GET", L"http://example.invalid/through");
    EXPECT_EQ(1, asked) << c.answer;
    EXPECT_EQ(c.status, Property(got, L"HeaderStatusCode")) << c.answer;
    std::wstring content = Property(got, L"Content");
    EXPECT_EQ(c.viaProxy, content.find(L"/through") != std::wstring::npos) << content;
    VariantClear(&got);
    CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
    http->Release();
  }
  SetHTTPProxyCredentials("", "");
  pageClass->Release();
}

// With an output file the whole body goes to the file and the result's
// Content holds only the last chunk; the path is normalised first.
TEST_F(HttpClientTest, OutputFileReceivesTheWholeBody) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  std::string path = host_tools::TempFilePath("httpout");
  std::string written = path;
  for (char& c : written) {
    if (c == '\\') c = '/';
  }
  CVYNDispatchEx* http = New();
  ASSERT_NE(nullptr, http);
  std::wstring widePath(written.begin(), written.end());
  ASSERT_EQ(S_OK, CallMember(http, L"OutputFile", DISPATCH_PROPERTYPUT, {TextArgument(widePath.c_str())}, nullptr));
  VARIANT back;
  ASSERT_EQ(S_OK, CallMember(http, L"OutputFile", DISPATCH_PROPERTYGET, {}, &back));
  EXPECT_EQ(std::wstring(path.begin(), path.end()), std::wstring(back.bstrVal ? back.bstrVal : L""));
  VariantClear(&back);
  ASSERT_EQ(S_OK, CallMember(http, L"ReceiveBufferSize", DISPATCH_PROPERTYPUT, {LongArgument(4)}, nullptr));
  VARIANT answer = Fetch(http, L"GET", server.Url("/hello"));
  EXPECT_EQ(L"o", Property(answer, L"Content"));
  VariantClear(&answer);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
  std::string body;
  EXPECT_TRUE(host_tools::ReadWholeFile(path, &body));
  EXPECT_EQ("hello", body);
  DeleteFileA(path.c_str());
}

// Streamed mode: Open announces the body's size, each Send writes a part and
// the response arrives once the whole body is written.
TEST_F(HttpClientTest, StreamedBodyIsSentInParts) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  CVYNDispatchEx* http = New();
  ASSERT_NE(nullptr, http);
  VARIANT result;
  ASSERT_EQ(S_OK, CallMember(http, L"SetOutputStream", DISPATCH_METHOD, {LongArgument(6)}, &result));
  VariantClear(&result);
  std::wstring url = server.Url("/echo");
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"POST"), TextArgument(url.c_str())}, &result));
  EXPECT_EQ(L"0", Property(result, L"ErrorCode"));
  VariantClear(&result);
  for (const wchar_t* part : {L"abc", L"def"}) {
    ASSERT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD, {TextArgument(part), LongArgument(kHttpSendEnsure)}, &result));
    EXPECT_EQ(L"0", Property(result, L"ErrorCode")) << part;
    VariantClear(&result);
  }
  ASSERT_EQ(S_OK, CallMember(http, L"Receive", DISPATCH_METHOD, {LongArgument(kHttpReceiveAll)}, &result));
  EXPECT_EQ(L"got:abcdef|", Property(result, L"Content"));
  EXPECT_EQ(L"6", Property(result, L"BytesSent"));
  VariantClear(&result);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
}

// Open tells the page what it opened, as named values of the object: the
// address, the port (the URL's own), the verb, the request flags with what
// Open added, and the constructor's arguments.
TEST_F(HttpClientTest, OpenSetsTheNamedValuesOfWhatItOpened) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  HRESULT hr;
  CVYNDispatchEx* http = net_test::ConstructObject(
      classObject_, {LongArgument(1), TextArgument(L"proxy.test:3128"), TextArgument(L"<local>"), LongArgument(0)}, &hr);
  ASSERT_NE(nullptr, http);
  VARIANT result;
  ASSERT_EQ(S_OK, CallMember(http, L"KeepAlive", DISPATCH_PROPERTYPUT, {LongArgument(1)}, nullptr));
  const std::wstring url = server.Url("/hello");
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD,
                             {TextArgument(L"GET"), TextArgument(url.c_str()), LongArgument(81),
                              LongArgument(LONG(INTERNET_FLAG_RELOAD))},
                             &result));
  EXPECT_EQ(L"0", Property(result, L"ErrorCode"));
  VariantClear(&result);
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_DISPATCH;
  self.pdispVal = static_cast<IDispatch*>(static_cast<IDispatchEx*>(http));
  http->AddRef();
  EXPECT_EQ(url, Property(self, L"Address"));
  EXPECT_EQ(std::to_wstring(server.Port()), Property(self, L"Port"));
  EXPECT_EQ(L"GET", Property(self, L"Verb"));
  EXPECT_EQ(std::to_wstring(ULONG(INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION)), Property(self, L"OpenFlags"));
  EXPECT_EQ(L"1", Property(self, L"AccessType"));
  EXPECT_EQ(L"proxy.test:3128", Property(self, L"ProxyName"));
  EXPECT_EQ(L"<local>", Property(self, L"ProxyBypass"));
  EXPECT_EQ(L"0", Property(self, L"ConstructorFlags"));
  VariantClear(&self);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
}

// Options given once the request is open reach it: a receive time-out
// ends a response that does not come, and proxy credentials add
// "Proxy-Connection: Keep-Alive" to the request.
TEST_F(HttpClientTest, OptionsPutAfterOpenApplyToTheOpenRequest) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  CVYNDispatchEx* http = New();
  ASSERT_NE(nullptr, http);
  VARIANT result;
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(server.Url("/slow").c_str())}, &result));
  EXPECT_EQ(L"0", Property(result, L"ErrorCode"));
  VariantClear(&result);
  ASSERT_EQ(S_OK, CallMember(http, L"ReceiveTimeout", DISPATCH_PROPERTYPUT, {LongArgument(1000)}, nullptr));
  ASSERT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD, {TextArgument(L""), LongArgument(kHttpSendAsynch | kHttpSendWaitResponse)}, &result));
  EXPECT_EQ(L"2", Property(result, L"ErrorCode"));
  EXPECT_NE(L"late", Property(result, L"Content"));
  VariantClear(&result);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();

  for (const wchar_t* member : {L"ProxyUser", L"ProxyUserPassword"}) {
    http = New();
    ASSERT_NE(nullptr, http);
    ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(server.Url("/headers").c_str())}, &result));
    VariantClear(&result);
    ASSERT_EQ(S_OK, CallMember(http, member, DISPATCH_PROPERTYPUT, {TextArgument(L"proxy")}, nullptr));
    ASSERT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD, {TextArgument(L""), LongArgument(kHttpSendAsynch | kHttpSendWaitResponse)}, &result));
    EXPECT_NE(std::wstring::npos, Property(result, L"Content").find(L"Proxy-Connection: Keep-Alive")) << member;
    VariantClear(&result);
    CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
    http->Release();
  }
}

// The options WinINet was given, for the test that records them.
std::vector<std::pair<DWORD, DWORD>> g_optionsSet;

BOOL WINAPI RecordOption(void* handle, DWORD option, void* buffer, DWORD length) {
  g_optionsSet.emplace_back(option, length == sizeof(DWORD) && buffer ? *static_cast<DWORD*>(buffer) : ~0u);
  return InternetSetOptionA(handle, option, buffer, length);
}

// IgnoreOffline is kept, and reaches a request that is open (option 77
// with the truth); before Open it is only kept.
TEST_F(HttpClientTest, IgnoreOfflineReachesAnOpenRequest) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  CVYNDispatchEx* http = New();
  ASSERT_NE(nullptr, http);
  g_optionsSet.clear();
  const HttpOptionSetter before = SetHttpOptionSetterForTests(RecordOption);
  VARIANT back;
  ASSERT_EQ(S_OK, CallMember(http, L"IgnoreOffline", DISPATCH_PROPERTYGET, {}, &back));
  EXPECT_EQ(VT_BOOL, back.vt);
  EXPECT_EQ(VARIANT_TRUE, back.boolVal);
  ASSERT_EQ(S_OK, CallMember(http, L"IgnoreOffline", DISPATCH_PROPERTYPUT, {LongArgument(0)}, nullptr));
  EXPECT_TRUE(g_optionsSet.empty());
  VARIANT result;
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(server.Url("/hello").c_str())}, &result));
  VariantClear(&result);
  for (const auto& [put, expected] : std::vector<std::pair<LONG, DWORD>>{{1, 1}, {0, 0}, {7, 1}}) {
    g_optionsSet.clear();
    ASSERT_EQ(S_OK, CallMember(http, L"IgnoreOffline", DISPATCH_PROPERTYPUT, {LongArgument(put)}, nullptr));
    ASSERT_EQ(1u, g_optionsSet.size()) << put;
    EXPECT_EQ(77u, g_optionsSet[0].first);
    EXPECT_EQ(expected, g_optionsSet[0].second) << put;
    ASSERT_EQ(S_OK, CallMember(http, L"IgnoreOffline", DISPATCH_PROPERTYGET, {}, &back));
    EXPECT_EQ(expected ? VARIANT_TRUE : VARIANT_FALSE, back.boolVal) << put;
  }
  SetHttpOptionSetterForTests(before);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  http->Release();
}

// Certificate names a file: the page's path is resolved and normalised.
TEST_F(HttpClientTest, CertificateIsKeptAsAResolvedPath) {
  CVYNDispatchEx* http = New();
  ASSERT_NE(nullptr, http);
  std::string path = host_tools::TempFilePath("client") + ".pfx";
  std::string written = path;
  for (char& c : written) {
    if (c == '\\') c = '/';
  }
  std::wstring widePath(written.begin(), written.end());
  ASSERT_EQ(S_OK, CallMember(http, L"Certificate", DISPATCH_PROPERTYPUT, {TextArgument(widePath.c_str())}, nullptr));
  VARIANT back;
  ASSERT_EQ(S_OK, CallMember(http, L"Certificate", DISPATCH_PROPERTYGET, {}, &back));
  EXPECT_EQ(std::wstring(path.begin(), path.end()), std::wstring(back.bstrVal ? back.bstrVal : L""));
  VariantClear(&back);
  http->Release();
}

HRESULT AnswerContinue(CVYNDispatchEx*, DISPID member, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                       IServiceProvider*) {
  if (member == 0 && !params) return S_OK;
  if (result) MakeVariantLong(result, 8193);
  return S_OK;
}

// Close gives up the page's three handlers: their interface-table entries
// are revoked and the object keeps none of their cookies.
TEST_F(HttpClientTest, CloseDropsTheEventHandlers) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  CVYNDispatchEx* http = New();
  ASSERT_NE(nullptr, http);
  CVYNDispatchEx* handler = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, AnswerContinue, kDispRaw);
  for (const wchar_t* member : {L"VYNOnDataAvailable", L"VYNOnDataSent", L"VYNOnHeaderStatusChange"}) {
    ASSERT_EQ(S_OK, SetHandler(http, member, handler));
  }
  DWORD before[3], after[3];
  HttpObjectHandlerCookies(http, before);
  for (DWORD cookie : before) ASSERT_NE(0u, cookie);
  VARIANT result;
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(server.Url("/hello").c_str())}, &result));
  VariantClear(&result);
  ASSERT_EQ(S_OK, CallMember(http, L"Close", DISPATCH_METHOD, {}, &result));
  VariantClear(&result);
  HttpObjectHandlerCookies(http, after);
  for (DWORD cookie : after) EXPECT_EQ(0u, cookie);
  http->Release();
  handler->Release();
}

// Runs work from the page thread's message loop (a posted message): a wait
// on that thread that serves its messages runs it.
void PostToPage(HWND page, std::function<void()> work) {
  PostMessageA(page, WM_APP + 1, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

// A Send run by a page message served while a call of the same object waits
// (Send waiting for the send, or for the whole response) is refused with 2:
// it would take the outcome the outer call waits for, or reset the transfer
// it waits for. The outer call gets its own outcome.
TEST_F(HttpClientTest, SendFromAMessageServedWhileTheObjectWaitsIsRefused) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  PageThread page;
  CVYNDispatchEx* pageClass = CVYNDispatchEx::Create(L"VYNHTTP", page.Window(), VYNHTTPGetDispID, HTTPObjectDispatch, 0x10001);
  for (LONG outerFlags : {0L, LONG(kHttpSendAsynch | kHttpSendWaitResponse)}) {
    std::wstring nestedCode, outerCode, outerContent;
    server.HoldRequests();
    page.Run([&] {
      HRESULT hr;
      CVYNDispatchEx* http = net_test::ConstructObject(pageClass, {}, &hr);
      ASSERT_NE(nullptr, http);
      VARIANT result;
      ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(server.Url("/held?" + std::to_string(outerFlags)).c_str()),
                                  LongArgument(80), LongArgument(LONG(INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE))},
                                 &result));
      VariantClear(&result);
      // The server holds the response until the nested Send has run (none
      // is answered from the cache).
      PostToPage(page.Window(), [&] {
        VARIANT nested;
        VariantInit(&nested);
        CallMember(http, L"Send", DISPATCH_METHOD, {TextArgument(L""), LongArgument(kHttpSendAsynch)}, &nested);
        nestedCode = Property(nested, L"ErrorCode");
        VariantClear(&nested);
        server.ReleaseHeld();
      });
      ASSERT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD, {TextArgument(L""), LongArgument(outerFlags)}, &result));
      outerCode = Property(result, L"ErrorCode");
      if (outerFlags != 0) {  // the whole response came with it
        outerContent = Property(result, L"Content");
      } else {
        VariantClear(&result);
        ASSERT_EQ(S_OK, CallMember(http, L"Receive", DISPATCH_METHOD, {LongArgument(kHttpReceiveAll)}, &result));
        outerContent = Property(result, L"Content");
      }
      VariantClear(&result);
      CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
      http->Release();
    });
    EXPECT_EQ(L"2", nestedCode) << outerFlags;
    EXPECT_EQ(L"0", outerCode) << outerFlags;
    EXPECT_EQ(L"held", outerContent) << outerFlags;
  }
  pageClass->Release();
}

CVYNDispatchEx* g_handlerObject = nullptr;
// The ErrorCode a method of the handler's object answers; the arguments are
// cleared.
std::wstring ErrorCodeOfCall(const wchar_t* name, std::vector<VARIANT> arguments) {
  VARIANT answer;
  VariantInit(&answer);
  CallMember(g_handlerObject, name, DISPATCH_METHOD, arguments, &answer);
  std::wstring code = Property(answer, L"ErrorCode");
  VariantClear(&answer);
  for (VARIANT& argument : arguments) VariantClear(&argument);
  return code;
}
CVYNDispatchEx* g_reopened = nullptr;
std::wstring g_reopenCode;
HANDLE g_pageReleased = nullptr;
void CALLBACK OpenWhileClosing(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  VARIANT answer;
  VariantInit(&answer);
  CallMember(g_reopened, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(L"http://127.0.0.1:1/")}, &answer);
  g_reopenCode = Property(answer, L"ErrorCode");
  VariantClear(&answer);
  SetEvent(g_pageReleased);
}

// Close serves the messages of its thread while it waits for the request
// thread; an Open run by one of them is refused (it would get its thread's
// handle closed and its handlers dropped by the Close going on).
TEST_F(HttpClientTest, OpenWhileACloseRunsIsRefused) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  ScriptPage page;
  CVYNDispatchEx* handler = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, AnswerContinue, kDispRaw);
  HRESULT hr;
  CVYNDispatchEx* http = net_test::ConstructObject(page.httpClass, {}, &hr);
  ASSERT_NE(nullptr, http);
  ASSERT_EQ(S_OK, SetHandler(http, L"VYNOnDataSent", handler));
  // The page thread is kept busy until the Open has run: the request thread
  // delivering VYNOnDataSent to it waits (and so does Close).
  ScopedHandle delivered(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle released(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  PostToPage(page.page.Window(), [&] {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_POSTMESSAGE | QS_SENDMESSAGE);
    SetEvent(delivered.get());
    WaitForSingleObject(released.get(), 60000);
  });
  VARIANT result;
  ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"GET"), TextArgument(server.Url("/hello").c_str())}, &result));
  VariantClear(&result);
  ASSERT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD, {TextArgument(L""), LongArgument(kHttpSendAsynch)}, &result));
  VariantClear(&result);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(delivered.get(), 60000));
  g_reopened = http;
  g_reopenCode.clear();
  g_pageReleased = released.get();
  SetTimer(nullptr, 0, 0, OpenWhileClosing);
  ASSERT_EQ(S_OK, CallMember(http, L"Close", DISPATCH_METHOD, {}, &result));
  VariantClear(&result);
  EXPECT_EQ(L"2", g_reopenCode);
  CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
  g_reopened = nullptr;
  http->Release();
  handler->Release();
}

std::vector<std::wstring> g_streamParts;
std::vector<std::wstring> g_streamAnswers;
HRESULT SendsTheNextPart(CVYNDispatchEx*, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO*, IServiceProvider*) {
  if (member == 0 && !params) return S_OK;
  if (member != DISPID_VALUE || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  if (!g_streamParts.empty()) {
    g_streamAnswers.push_back(
        ErrorCodeOfCall(L"Send", {TextArgument(g_streamParts.front().c_str()), LongArgument(kHttpSendAsynch)}));
    g_streamParts.erase(g_streamParts.begin());
  }
  MakeVariantLong(result, 8193);
  return S_OK;
}

// A streamed body whose parts a VYNOnDataSent handler sends while the page
// waits in Receive for the whole response: the handler's Send only queues a
// part and is taken, and the response arrives. The page's own thread starts
// the transfer and waits, so the handler runs only inside that wait.
TEST_F(HttpClientTest, StreamedPartsSentFromTheHandlerWhileThePageWaits) {
  ClientServer server;
  ASSERT_TRUE(server.ok());
  ScriptPage scriptPage;
  CVYNDispatchEx* handler = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, SendsTheNextPart, kDispRaw);
  g_streamParts = {L"def", L"ghi"};
  g_streamAnswers.clear();
  std::wstring content, sentCount;
  scriptPage.page.Run([&] {
    HRESULT hr;
    CVYNDispatchEx* http = net_test::ConstructObject(scriptPage.httpClass, {}, &hr);
    ASSERT_NE(nullptr, http);
    g_handlerObject = http;
    VARIANT result;
    ASSERT_EQ(S_OK, SetHandler(http, L"VYNOnDataSent", handler));
    ASSERT_EQ(S_OK, CallMember(http, L"SetOutputStream", DISPATCH_METHOD, {LongArgument(9)}, &result));
    VariantClear(&result);
    ASSERT_EQ(S_OK, CallMember(http, L"Open", DISPATCH_METHOD, {TextArgument(L"POST"), TextArgument(server.Url("/echo").c_str())}, &result));
    VariantClear(&result);
    ASSERT_EQ(S_OK, CallMember(http, L"Send", DISPATCH_METHOD, {TextArgument(L"abc"), LongArgument(kHttpSendAsynch)}, &result));
    VariantClear(&result);
    ASSERT_EQ(S_OK, CallMember(http, L"Receive", DISPATCH_METHOD, {LongArgument(kHttpReceiveAll)}, &result));
    content = Property(result, L"Content");
    sentCount = Property(result, L"BytesSent");
    VariantClear(&result);
    CallMember(http, L"Close", DISPATCH_METHOD, {}, nullptr);
    g_handlerObject = nullptr;
    http->Release();
  });
  EXPECT_EQ((std::vector<std::wstring>{L"0", L"0"}), g_streamAnswers);
  EXPECT_EQ(L"got:abcdefghi|", content);
  EXPECT_EQ(L"9", sentCount);
  handler->Release();
}

}  // namespace
