// The pages' server objects through IDispatch, with a fake page on its own
// thread answering the events; curl and node's ws client as the peers.
#include "net/server_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/variant_helpers.h"
#include "script/return_object.h"
#include "script/script_args.h"
#include "net/script_call_test_util.h"
#include "net/ws_raw_client_test_util.h"
#include "script/script_test_support.h"
#include "testing/test_paths.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

// Base of the tests below: it initializes COM on the test's thread and binds servers to the
// loopback address while a test runs.
class ServerObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    SetServerObjectBindAddress(htonl(INADDR_LOOPBACK));
  }
  void TearDown() override {
    // The bind address is not part of a server object, so it outlives the test and has to be put
    // back to the default for whatever runs next.
    SetServerObjectBindAddress(INADDR_ANY);
    CoUninitialize();
  }
};

using net_test::AssignHandler;
using net_test::ConstructObject;

// Takes the arguments by value, in script order, so that a test can pass a braced list. Copying a
// VARIANT copies just the string pointer: the caller still owns its strings, may use them in
// several calls and clears them itself afterwards.
HRESULT Call(CVYNDispatchEx* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  return net_test::CallMember(object, name, flags, args, result);
}

VARIANT Long(LONG value) { return net_test::LongArgument(value); }

// Answers null when the class object refuses the arguments, with the reason in *hr; otherwise the
// caller owns a reference on the new object and releases it.
CVYNDispatchEx* Construct(CVYNDispatchEx* classObject, std::vector<VARIANT> args, HRESULT* hr) {
  return ConstructObject(classObject, args, hr);
}

void Assign(CVYNDispatchEx* object, const wchar_t* event, CVYNDispatchEx* handler) {
  AssignHandler(object, event, handler);
}

std::wstring PropertyText(IDispatch* object, const wchar_t* name) {
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return L"<none>";
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT value, text;
  VariantInit(&value);
  VariantInit(&text);
  object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  std::wstring out;
  // The length comes from the BSTR itself, so a text with a null character inside is not cut
  // short.
  if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR))) out.assign(text.bstrVal, SysStringLen(text.bstrVal));
  VariantClear(&value);
  VariantClear(&text);
  return out;
}

// What the page's OnRequest handler saw, and its answers (a reply array).
struct HttpPage {
  // Filled in by OnRequestHandler and read by the test once the client has its reply, which comes
  // after the handler has returned. A test assigns a new HttpPage before its request so that
  // nothing is left over from an earlier one.
  std::wstring id, requestLine, content, fromIp, header;
  int calls = 0;
} g_http;

// Builds the three-element array a page's handler returns: the number at index 0, the body or
// event name at 1, the header lines at 2. The caller hands the array over in its result VARIANT.
SAFEARRAY* ReplyArray(LONG action, const wchar_t* body, const wchar_t* headers) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  VARIANT item;
  LONG index = 0;
  MakeVariantLong(&item, action);
  SafeArrayPutElement(array, &index, &item);
  index = 1;
  MakeVariantWideString(body, &item);
  SafeArrayPutElement(array, &index, &item);
  // SafeArrayPutElement stores its own copy of the string, so the local one has to be freed here
  // and again after the headers.
  VariantClear(&item);
  index = 2;
  MakeVariantWideString(headers, &item);
  SafeArrayPutElement(array, &index, &item);
  VariantClear(&item);
  return array;
}

// Plays the page's OnRequest function: it records what the request object shows and answers a
// fixed HTML reply, which the tests look for at the client.
HRESULT OnRequestHandler(CVYNDispatchEx*, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO*, IServiceProvider*) {
  // This has to come first: such a call has no params, and the next line reads through them.
  if (member == 0 && !params) return S_OK;
  // Needs at least one argument beyond the named ones. Arguments lie last first in rgvarg, so the
  // script's first argument is the one at cArgs - 1.
  if (!(flags & DISPATCH_METHOD) || params->cArgs <= params->cNamedArgs) return DISP_E_MEMBERNOTFOUND;
  IDispatch* request = VariantGetDispatch(&params->rgvarg[params->cArgs - 1]);
  if (!request) return E_INVALIDARG;
  g_http.calls++;
  g_http.id = PropertyText(request, L"Id");
  g_http.requestLine = PropertyText(request, L"RequestLine");
  g_http.content = PropertyText(request, L"Content");
  g_http.fromIp = PropertyText(request, L"FromIP");
  // X-Test is no property of the request object's own but a header the client sent, read by its
  // name like a property.
  g_http.header = PropertyText(request, L"X-Test");
  request->Release();
  VariantInit(result);
  result->vt = VT_ARRAY | VT_VARIANT;
  result->parray = ReplyArray(0, L"hello from the page", L"Content-Type: text/html\r\n");
  return S_OK;
}

// Plays the page's OnEventListener function. The second element is the name of the event to wait
// for, "news", the name the tests push under; the text pushed with it becomes the body the client
// gets.
HRESULT OnEventListenerHandler(CVYNDispatchEx*, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO*, IServiceProvider*) {
  if (member == 0 && !params) return S_OK;
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  VariantInit(result);
  result->vt = VT_ARRAY | VT_VARIANT;
  result->parray = ReplyArray(8193, L"news", L"");
  return S_OK;
}

// Raised by OnCloseHandler while the test's thread polls it, hence volatile and the interlocked
// increment.
volatile LONG g_closes = 0;
std::wstring g_closedId;
// Plays the page's OnClose function, whose first argument is an object with the Id of the
// connection that ended.
HRESULT OnCloseHandler(CVYNDispatchEx*, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO*, IServiceProvider*) {
  if (member == 0 && !params) return S_OK;
  if (!(flags & DISPATCH_METHOD) || params->cArgs <= params->cNamedArgs) return DISP_E_MEMBERNOTFOUND;
  IDispatch* closed = VariantGetDispatch(&params->rgvarg[params->cArgs - 1]);
  if (!closed) return E_INVALIDARG;
  g_closedId = PropertyText(closed, L"Id");
  closed->Release();
  // Counted last, after the Id is stored: a test that sees the count change goes on to read
  // g_closedId at once.
  InterlockedIncrement(&g_closes);
  return S_OK;
}

// Runs curl without its progress output and gives back what it printed. If the host command cannot
// be run, the answer is a text no test expects, so the comparison fails and shows the cause.
std::string Curl(const std::string& arguments) {
  std::string output;
  if (!net_test::RunHostCommand("/usr/bin/curl -s " + arguments, &output)) return "host shell failed";
  return output;
}

// Takes one server through its whole life: construction, a request, a pushed event, a connection
// closed without a request, and StopListener.
TEST_F(ServerObjectsTest, HttpServerObjectServesThePage) {
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CVYNDispatchEx* classObject =
      CVYNDispatchEx::Create(L"VYNHTTPServer", page.Window(), VYNHTTPServerGetDispID, HTTPServerObjectDispatch, 0x10001);
  HRESULT hr;
  // The constructor takes one port at most, so a second argument is refused before any object is
  // made.
  EXPECT_EQ(nullptr, Construct(classObject, {Long(1), Long(2)}, &hr));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, hr);
  // Port 0 lets the system choose a free port, so test runs do not get in each other's way. The
  // real number is known after StartListener, from ServerObjectPort.
  CVYNDispatchEx* server = Construct(classObject, {Long(0)}, &hr);
  ASSERT_NE(nullptr, server) << std::hex << hr;
  CVYNDispatchEx* onRequest = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, OnRequestHandler, kDispRaw);
  CVYNDispatchEx* onListener = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, OnEventListenerHandler, kDispRaw);
  Assign(server, L"OnRequest", onRequest);
  Assign(server, L"OnEventListener", onListener);
  VARIANT result;
  ASSERT_EQ(S_OK, Call(server, L"StartListener", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  int port = ServerObjectPort(server);
  ASSERT_GT(port, 0);
  std::string url = "http://127.0.0.1:" + std::to_string(port);

  g_http = HttpPage();
  // The -d option makes this a POST with the body "a=1". The Id and RequestLine headers carry the
  // names of the request object's own properties on purpose, while X-Test collides with none.
  std::string out = Curl("-i -H 'X-Test: yes' -H 'Id: 999' -H 'RequestLine: forged' -d 'a=1' " + url + "/form");
  EXPECT_EQ(0u, out.find("HTTP/1.1 200 OK\r\n")) << out;
  // The page wrote a space after the colon; the server sends the header without it.
  EXPECT_NE(std::string::npos, out.find("Content-Type:text/html\r\n")) << out;
  // The body is 19 characters long and ends the output, after the headers that -i prints.
  EXPECT_EQ("hello from the page", out.substr(out.size() - 19)) << out;
  EXPECT_EQ(1, g_http.calls);
  EXPECT_EQ(L"POST /form HTTP/1.1", g_http.requestLine);
  EXPECT_EQ(L"a=1", g_http.content);
  EXPECT_EQ(L"127.0.0.1", g_http.fromIp);
  EXPECT_EQ(L"yes", g_http.header);
  // Request headers never replace the request object's own properties.
  EXPECT_NE(L"999", g_http.id);
  EXPECT_FALSE(g_http.id.empty());

  // Numbers in place of the two strings must not make the call fail; just the HRESULT is checked
  // here.
  ASSERT_EQ(S_OK, Call(server, L"PushEvent", DISPATCH_METHOD, {Long(0), Long(0)}, &result));
  VARIANT name, text;
  MakeVariantWideString(L"news", &name);
  MakeVariantWideString(L"it happened", &text);
  ASSERT_EQ(S_OK, Call(server, L"PushEvent", DISPATCH_METHOD, {name, text}, &result));
  VariantClear(&name);
  VariantClear(&text);
  EXPECT_EQ(0, VariantToInt(&result));
  // The event was pushed before anyone asked for it, so it has to be kept until this request, for
  // which OnEventListener names "news".
  EXPECT_EQ("it happened", Curl(url + "/Events"));

  // A client that connects and closes without a request raises OnClose with
  // the connection's Id; one that sent a request does not.
  CVYNDispatchEx* onClose = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, OnCloseHandler, kDispRaw);
  Assign(server, L"OnClose", onClose);
  g_closes = 0;
  std::string output;
  // The shell opens a TCP connection on descriptor 3 and closes it again with nothing sent.
  ASSERT_TRUE(net_test::RunHostCommand(
      "/bin/bash -c 'exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + "; exec 3>&-'", &output))
      << output;
  // OnClose arrives some time after the client has gone, so the test waits for it, up to 500 times
  // 10 ms, or 5 seconds.
  for (int i = 0; i < 500 && g_closes == 0; i++) Sleep(10);
  EXPECT_EQ(1, g_closes);
  EXPECT_FALSE(g_closedId.empty());
  EXPECT_EQ("hello from the page", Curl(url + "/again").substr(0, 19));
  // Leaves time for a wrong OnClose from the request just served to arrive; without the pause the
  // next check could pass too early.
  Sleep(200);
  EXPECT_EQ(1, g_closes);

  ASSERT_EQ(S_OK, Call(server, L"StopListener", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  // curl prints 000 as the status when it got no HTTP response, which here means that nothing
  // listens on the port any more.
  EXPECT_EQ("000", Curl("-o /dev/null -w '%{http_code}' " + url + "/form"));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(server, L"StartListener", DISPATCH_METHOD, {Long(1)}, &result));
  server->Release();
  onRequest->Release();
  onListener->Release();
  onClose->Release();
  classObject->Release();
}

// The failure is the method's return value: the call itself still gives S_OK. The page is alive
// throughout, so the 2 comes from the port and not from a lost container.
TEST_F(ServerObjectsTest, HttpStartListenerOnAPortInUseAnswers2) {
  PageThread page;
  CVYNDispatchEx* classObject =
      CVYNDispatchEx::Create(L"VYNHTTPServer", page.Window(), VYNHTTPServerGetDispID, HTTPServerObjectDispatch, 0x10001);
  HRESULT hr;
  CVYNDispatchEx* first = Construct(classObject, {Long(0)}, &hr);
  ASSERT_NE(nullptr, first);
  VARIANT result;
  ASSERT_EQ(S_OK, Call(first, L"StartListener", DISPATCH_METHOD, {}, &result));
  // Making a server for a port that is taken succeeds; the conflict shows when StartListener is
  // called.
  CVYNDispatchEx* second = Construct(classObject, {Long(ServerObjectPort(first))}, &hr);
  ASSERT_NE(nullptr, second);
  ASSERT_EQ(S_OK, Call(second, L"StartListener", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(2, VariantToInt(&result));
  Call(first, L"StopListener", DISPATCH_METHOD, {}, &result);
  first->Release();
  second->Release();
  classObject->Release();
}

// Runs a node script of testdata/ against the port with the arguments; its
// output, or "" when the host did not run it.
std::string RunNodeClient(const char* script, int port, const std::string& arguments) {
  // The command runs in the host's shell, so both paths are turned into Unix paths first.
  std::string scriptPath = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/net/testdata/" + script);
  std::string modules = host_tools::UnixPathOf(vyncc_testing::TestDepsDir() + "/node/node_modules");
  std::string out;
  // NODE_PATH lets the script find its modules outside its own directory. The paths are quoted,
  // but the arguments are not: the shell splits them, so "t:ola b:7a7a" reaches the script as two
  // arguments.
  if (!net_test::RunHostCommand("PATH=/usr/local/bin:/usr/bin:/bin:$PATH NODE_PATH='" + modules + "' node '" +
                                    scriptPath + "' " + std::to_string(port) + " " + arguments,
                                &out)) {
    return "";
  }
  return out;
}

// A page on its own thread with a VYNWebSocketServer class object.
struct WebSocketPage {
  // The order of these members matters: the script needs the page's thread id and the site needs
  // the script, so each is built after what it uses and destroyed before it.
  PageThread page;
  FakeScript script{page.ThreadId()};
  FakeSite site{&script};
  CVYNDispatchEx* classObject = CVYNDispatchEx::Create(L"VYNWebSocketServer", page.Window(),
                                                       VYNWebSocketServerGetDispID, WebSocketServerDispatch, 0x10001);
  // Set by Start and owned by this struct, which releases it when the test ends.
  CVYNDispatchEx* onMessage = nullptr;
  ~WebSocketPage() {
    if (onMessage) onMessage->Release();
    classObject->Release();
  }
  // A server on a port the system chooses (*port), whose OnMessage handler
  // is the callback; null when it did not start.
  CVYNDispatchEx* Start(DispatchExCallback handler, int* port) {
    HRESULT hr;
    // A WebSocket server has no start method: it listens once constructed, so its port can be
    // asked for right away.
    CVYNDispatchEx* server = Construct(classObject, {Long(0)}, &hr);
    *port = ServerObjectPort(server);
    if (!server || *port <= 0) return server;
    onMessage = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, handler, kDispRaw);
    Assign(server, L"OnMessage", onMessage);
    return server;
  }
};

// Plays the page's OnMessage function and answers the text with "echo:" in front.
HRESULT OnMessageHandler(CVYNDispatchEx*, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO*, IServiceProvider*) {
  if (member == 0 && !params) return S_OK;
  // Both the client id and the text must be there. With one named argument cArgs is 3: "this" is
  // at 0, the text at 1 and the client id at 2, so the index cNamedArgs finds the text.
  if (!(flags & DISPATCH_METHOD) || params->cArgs < params->cNamedArgs + 2) return DISP_E_MEMBERNOTFOUND;
  // Named "this" first, then the arguments last first: the text, then the client id.
  const VARIANT& last = params->rgvarg[params->cNamedArgs];
  std::wstring text = last.vt == VT_BSTR ? last.bstrVal : L"?";
  MakeVariantWideString((L"echo:" + text).c_str(), result);
  return S_OK;
}

// Follows one message from a client to the page and back, then checks argument counts and the
// answers around Stop.
TEST_F(ServerObjectsTest, WebSocketServerObjectEchoesThroughThePage) {
  WebSocketPage page;
  HRESULT hr;
  EXPECT_EQ(nullptr, Construct(page.classObject, {Long(1), Long(2)}, &hr));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, hr);
  int port = 0;
  CVYNDispatchEx* server = page.Start(OnMessageHandler, &port);
  ASSERT_NE(nullptr, server);
  ASSERT_GT(port, 0);

  // The client sends "ola", the handler returns "echo:ola", and the script prints it behind the
  // kind of message it came in.
  std::string out = RunNodeClient("ws-echo-once.js", port, "ola");
  EXPECT_NE(std::string::npos, out.find("text:echo:ola\n")) << out;

  VARIANT result, text;
  MakeVariantWideString(L"x", &text);
  // The node client has already finished, so this checks the answer of Broadcast and not a
  // delivery.
  ASSERT_EQ(S_OK, Call(server, L"Broadcast", DISPATCH_METHOD, {text}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(server, L"Send", DISPATCH_METHOD, {text}, &result));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(server, L"Stop", DISPATCH_METHOD, {text}, &result));
  // The argument count is checked before anything is stopped.
  EXPECT_NE(0, ServerObjectPort(server)) << "a refused Stop leaves the server running";
  ASSERT_EQ(S_OK, Call(server, L"Stop", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  // Stop can return before the server has ended, so the port is polled, for up to 2 seconds, until
  // it reads 0.
  for (int i = 0; i < 200 && ServerObjectPort(server) != 0; i++) Sleep(10);
  EXPECT_EQ(0, ServerObjectPort(server));
  // After Stop the methods still answer 0 and send nothing.
  ASSERT_EQ(S_OK, Call(server, L"Send", DISPATCH_METHOD, {Long(0), text}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  VariantClear(&text);
  server->Release();
}

// Answers every message with itself, but "zz" with a character beyond
// U+00FF added.
HRESULT SameMessageHandler(CVYNDispatchEx*, DISPID member, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO*, IServiceProvider*) {
  if (member == 0 && !params) return S_OK;
  if (!(flags & DISPATCH_METHOD) || params->cArgs < params->cNamedArgs + 2) return DISP_E_MEMBERNOTFOUND;
  const VARIANT& last = params->rgvarg[params->cNamedArgs];
  if (last.vt != VT_BSTR) return E_INVALIDARG;
  // The length is taken from the BSTR because a binary message may hold a zero byte, which arrives
  // as U+0000 and would end a null-terminated copy. SysAllocStringLen below keeps it in the answer
  // for the same reason.
  std::wstring text(last.bstrVal, SysStringLen(last.bstrVal));
  if (text == L"zz") text += L"\x263A";
  VariantInit(result);
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
  return S_OK;
}

// A binary message reaches the page byte for character, and the page's
// answer goes back as the same bytes in a binary message; an answer with a
// character no byte can hold goes back as text.
TEST_F(ServerObjectsTest, WebSocketServerObjectAnswersBinaryMessagesWithBytes) {
  WebSocketPage page;
  int port = 0;
  CVYNDispatchEx* server = page.Start(SameMessageHandler, &port);
  ASSERT_NE(nullptr, server);
  ASSERT_GT(port, 0);

  std::string every;
  static const char digits[] = "0123456789abcdef";
  // Writes each byte value as two hex digits, high half first: 26 gives digits[1] and digits[10],
  // "1a". The whole text is 512 digits for 256 bytes.
  for (int b = 0; b < 256; b++) {
    every.push_back(digits[b >> 4]);
    every.push_back(digits[b & 15]);
  }
  // Sends three messages: all byte values as binary, "ola" as text, and the bytes 7a 7a, which the
  // handler sees as "zz", as binary.
  std::string out = RunNodeClient("ws-send-and-print.js", port, "b:" + every + " t:ola b:7a7a");
  // The third answer holds U+263A, so it comes back as text although the question was binary, and
  // is printed with "?" in that character's place. 1000 is the WebSocket status for a normal
  // close.
  EXPECT_EQ("binary:" + every + "\ntext:ola\ntext:zz?\nclose:1000\n", out);

  VARIANT result;
  ASSERT_EQ(S_OK, Call(server, L"Stop", DISPATCH_METHOD, {}, &result));
  server->Release();
}

// Once the page's container is gone (its window destroyed) the WebSocket
// server object's methods answer 2: Send and Broadcast send nothing, and
// Stop still stops the server, which would otherwise run on with nobody to
// stop it.
TEST_F(ServerObjectsTest, WebSocketMethodsAnswer2OnceThePageContainerIsGone) {
  WebSocketPage page;
  int port = 0;
  CVYNDispatchEx* server = page.Start(OnMessageHandler, &port);
  ASSERT_NE(nullptr, server);
  ASSERT_GT(port, 0);
  // This client stays connected without reading until the end, so whatever the server sends in the
  // meantime is still there to be checked.
  ScopedSocket client = ws_test::OpenClient(port);
  ASSERT_TRUE(client);
  VARIANT result, text;
  MakeVariantWideString(L"while the page lives", &text);
  ASSERT_EQ(S_OK, Call(server, L"Send", DISPATCH_METHOD, {Long(0), text}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  VariantClear(&text);

  // Ends the page while the test still holds the server object, and the server still runs.
  page.page.Close();
  MakeVariantWideString(L"after the page", &text);
  ASSERT_EQ(S_OK, Call(server, L"Send", DISPATCH_METHOD, {Long(0), text}, &result));
  EXPECT_EQ(2, VariantToInt(&result));
  ASSERT_EQ(S_OK, Call(server, L"Broadcast", DISPATCH_METHOD, {text}, &result));
  EXPECT_EQ(2, VariantToInt(&result));
  VariantClear(&text);
  ASSERT_EQ(S_OK, Call(server, L"Stop", DISPATCH_METHOD, {}, &result));
  // The 2 reports the lost container, not a failure to stop; the frames read below show that the
  // server did stop.
  EXPECT_EQ(2, VariantToInt(&result));
  // The client hears the message sent while the page lived, then the
  // server's close as it stops; nothing of what came after.
  std::vector<wsFrame> frames = ws_test::FramesOf(ws_test::ReadToEnd(client.get()));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].payload, "while the page lives");
  EXPECT_EQ(ws_test::CloseStatusOf(frames[1]), kWsCloseGoingAway);
  EXPECT_TRUE(net_test::Eventually([&] { return ServerObjectPort(server) == 0; }));
  server->Release();
}

// The same for the HTTP server object: PushEvent and StartListener answer 2
// and do nothing, StopListener answers 2 and closes the listener.
TEST_F(ServerObjectsTest, HttpMethodsAnswer2OnceThePageContainerIsGone) {
  PageThread page;
  CVYNDispatchEx* classObject =
      CVYNDispatchEx::Create(L"VYNHTTPServer", page.Window(), VYNHTTPServerGetDispID, HTTPServerObjectDispatch, 0x10001);
  HRESULT hr;
  CVYNDispatchEx* server = Construct(classObject, {Long(0)}, &hr);
  ASSERT_NE(nullptr, server);
  VARIANT result;
  ASSERT_EQ(S_OK, Call(server, L"StartListener", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  const int port = ServerObjectPort(server);
  ASSERT_GT(port, 0);
  VARIANT name, text;
  MakeVariantWideString(L"news", &name);
  MakeVariantWideString(L"it happened", &text);
  ASSERT_EQ(S_OK, Call(server, L"PushEvent", DISPATCH_METHOD, {name, text}, &result));
  EXPECT_EQ(0, VariantToInt(&result));

  page.Close();
  // The same arguments were accepted just before, so the changed answer is due to the closed page
  // alone.
  ASSERT_EQ(S_OK, Call(server, L"PushEvent", DISPATCH_METHOD, {name, text}, &result));
  EXPECT_EQ(2, VariantToInt(&result));
  VariantClear(&name);
  VariantClear(&text);
  ASSERT_EQ(S_OK, Call(server, L"StartListener", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(2, VariantToInt(&result));
  ASSERT_EQ(S_OK, Call(server, L"StopListener", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(2, VariantToInt(&result));
  // Read without waiting, unlike the WebSocket tests: the listener is closed by the time
  // StopListener returns.
  EXPECT_EQ(0, ServerObjectPort(server));
  EXPECT_EQ("000", Curl("-o /dev/null -w '%{http_code}' http://127.0.0.1:" + std::to_string(port) + "/"));

  // A server made after its page's container went never listens.
  CVYNDispatchEx* late = Construct(classObject, {Long(0)}, &hr);
  ASSERT_NE(nullptr, late);
  ASSERT_EQ(S_OK, Call(late, L"StartListener", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(2, VariantToInt(&result));
  EXPECT_EQ(0, ServerObjectPort(late));
  late->Release();
  server->Release();
  classObject->Release();
}

// Stop drops the server at once: a Send or Broadcast right after it
// answers 0 and reaches no client, which hears only the server's close.
TEST_F(ServerObjectsTest, WebSocketSendAndBroadcastAfterStopSendNothing) {
  WebSocketPage page;
  int port = 0;
  CVYNDispatchEx* server = page.Start(OnMessageHandler, &port);
  ASSERT_NE(nullptr, server);
  ASSERT_GT(port, 0);
  ScopedSocket client = ws_test::OpenClient(port);
  ASSERT_TRUE(client);
  VARIANT result, text;
  // Nothing waits between Stop and the two calls after it: they are to come while the server may
  // still be shutting down.
  ASSERT_EQ(S_OK, Call(server, L"Stop", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  MakeVariantWideString(L"after stop", &text);
  ASSERT_EQ(S_OK, Call(server, L"Send", DISPATCH_METHOD, {Long(0), text}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  ASSERT_EQ(S_OK, Call(server, L"Broadcast", DISPATCH_METHOD, {text}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  VariantClear(&text);
  const std::string bytes = ws_test::ReadToEnd(client.get());
  std::vector<wsFrame> frames = ws_test::FramesOf(bytes);
  for (const wsFrame& frame : frames) EXPECT_NE(frame.opcode, kWsOpText) << frame.payload;
  // Looks through the raw bytes too, so the text would be found even outside a complete frame; a
  // server's frames are not masked, so it would be readable there.
  EXPECT_EQ(bytes.find("after stop"), std::string::npos);
  EXPECT_TRUE(net_test::Eventually([&] { return ServerObjectPort(server) == 0; }));
  server->Release();
}

// A page on its own thread with a VYNHTTPServer class object.
struct HttpServerPage {
  // Declared in the order of use, as in WebSocketPage: the script takes the page's thread id and
  // the site takes the script.
  PageThread page;
  FakeScript script{page.ThreadId()};
  FakeSite site{&script};
  CVYNDispatchEx* classObject =
      CVYNDispatchEx::Create(L"VYNHTTPServer", page.Window(), VYNHTTPServerGetDispID, HTTPServerObjectDispatch, 0x10001);
  ~HttpServerPage() { classObject->Release(); }
  // A listening server on a port the system chooses; null when it failed.
  CVYNDispatchEx* Listening() {
    HRESULT hr;
    CVYNDispatchEx* server = Construct(classObject, {Long(0)}, &hr);
    VARIANT result;
    // The result is looked at only when the call itself succeeded. A server that does not listen
    // is released here, since the caller gets null and could not do it.
    if (server && (FAILED(Call(server, L"StartListener", DISPATCH_METHOD, {}, &result)) || VariantToInt(&result) != 0)) {
      server->Release();
      return nullptr;
    }
    return server;
  }
};

// Pushes one event and gives the method's own answer, or -1 when the call failed, which cannot be
// mistaken for the answers 0 and 2.
LONG Push(CVYNDispatchEx* server, const wchar_t* name, const wchar_t* text) {
  VARIANT result, nameArg, textArg;
  MakeVariantWideString(name, &nameArg);
  MakeVariantWideString(text, &textArg);
  HRESULT hr = Call(server, L"PushEvent", DISPATCH_METHOD, {nameArg, textArg}, &result);
  VariantClear(&nameArg);
  VariantClear(&textArg);
  return SUCCEEDED(hr) ? VariantToInt(&result) : -1;
}

// The events a page pushes are one list for the page: an "/Events" listener
// of any of its servers takes them, whichever server pushed them; another
// page's events are not in it.
TEST_F(ServerObjectsTest, HttpEventsArePushedForEveryServerOfThePage) {
  HttpServerPage page, otherPage;
  CVYNDispatchEx* pusher = page.Listening();
  CVYNDispatchEx* listener = page.Listening();
  CVYNDispatchEx* other = otherPage.Listening();
  ASSERT_NE(nullptr, pusher);
  ASSERT_NE(nullptr, listener);
  ASSERT_NE(nullptr, other);
  CVYNDispatchEx* onListener = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, OnEventListenerHandler, kDispRaw);
  // Of the three servers only this one gets a handler, so the events must reach it from the server
  // that pushed them.
  Assign(listener, L"OnEventListener", onListener);
  // Pushed first under the same name: if the pages shared one list, this text would be the first
  // that the listener below receives.
  EXPECT_EQ(0, Push(other, L"news", L"of the other page"));
  EXPECT_EQ(0, Push(pusher, L"news", L"first"));
  EXPECT_EQ(0, Push(pusher, L"news", L"second"));
  const std::string url = "http://127.0.0.1:" + std::to_string(ServerObjectPort(listener)) + "/Events";
  // Each request takes one event off the list, the oldest first.
  EXPECT_EQ("first", Curl(url));
  EXPECT_EQ("second", Curl(url));
  VARIANT result;
  // Each server is stopped before its release, because a listening server holds a reference on its
  // own object and would stay alive.
  for (CVYNDispatchEx* server : {pusher, listener, other}) {
    Call(server, L"StopListener", DISPATCH_METHOD, {}, &result);
    server->Release();
  }
  onListener->Release();
}

// StopListener closes the listening socket only: a connection accepted
// before still brings its request to OnRequest and gets the page's reply,
// and one closed without a request raises OnClose.
TEST_F(ServerObjectsTest, HttpConnectionsAcceptedBeforeStopListenerAreStillServed) {
  HttpServerPage page;
  CVYNDispatchEx* server = page.Listening();
  ASSERT_NE(nullptr, server);
  CVYNDispatchEx* onRequest = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, OnRequestHandler, kDispRaw);
  CVYNDispatchEx* onClose = CVYNDispatchEx::Create(L"Function", nullptr, nullptr, OnCloseHandler, kDispRaw);
  Assign(server, L"OnRequest", onRequest);
  Assign(server, L"OnClose", onClose);
  const int port = ServerObjectPort(server);
  // Two connections, neither with a request yet: one will send its request after StopListener, the
  // other will leave without one.
  ScopedSocket asking(net_test::ConnectLoopback(port));
  ScopedSocket leaving(net_test::ConnectLoopback(port));
  ASSERT_TRUE(asking);
  ASSERT_TRUE(leaving);
  // A connect can succeed while the connection still waits in the listening socket's queue.
  // Closing that socket would drop it, so the test waits until the server has accepted both.
  ASSERT_TRUE(net_test::Eventually([&] { return ServerObjectConnections(server) == 2; }));
  VARIANT result;
  ASSERT_EQ(S_OK, Call(server, L"StopListener", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(0, VariantToInt(&result));
  // New connections are refused from here on, while the two accepted ones stay open.
  EXPECT_EQ("000", Curl("-o /dev/null -w '%{http_code}' http://127.0.0.1:" + std::to_string(port) + "/"));

  g_http = HttpPage();
  const char request[] = "GET /late HTTP/1.1\r\nHost: x\r\n\r\n";
  // The size leaves out the string's terminating null, which is not part of the request.
  send(asking.get(), request, int(sizeof(request) - 1), 0);
  const std::string reply = ws_test::ReadToEnd(asking.get());
  EXPECT_EQ(0u, reply.find("HTTP/1.1 200 OK\r\n")) << reply;
  EXPECT_NE(std::string::npos, reply.find("\r\n\r\nhello from the page")) << reply;
  EXPECT_EQ(1, g_http.calls);
  EXPECT_EQ(L"GET /late HTTP/1.1", g_http.requestLine);

  // Reset after the request was served, so that the count covers the connection that leaves now.
  g_closes = 0;
  g_closedId.clear();
  // Closes the socket with nothing sent on it, the case that raises OnClose.
  leaving.reset();
  EXPECT_TRUE(net_test::Eventually([] { return g_closes == 1; }));
  EXPECT_FALSE(g_closedId.empty());
  // The count falls to 0 once both connections have ended, although the listener was closed long
  // before.
  EXPECT_TRUE(net_test::Eventually([&] { return ServerObjectConnections(server) == 0; }));
  server->Release();
  onRequest->Release();
  onClose->Release();
}

}  // namespace

