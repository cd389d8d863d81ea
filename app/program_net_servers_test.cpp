// What a page's servers give real clients, proven in the running program:
// VYNCC.exe is started as a user starts it, with a page that runs a
// VYNWebSocketServer (its OnMessage answers every message with the message
// itself) and a VYNHTTPServer (its OnRequest answers with what it read of
// the request). Node's ws package and node's http module, and curl, talk to
// them over loopback from the Linux host.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "net/ipc_message.h"
#include "net/ws_raw_client_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/scoped_handle.h"
#include "testing/test_paths.h"

namespace {

using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;

constexpr DWORD kRunTimeoutMs = 60000;

// A TCP port of the loopback address that nothing listens on now.
int FreeTcpPort() {
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  if (!s || bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// Starts the program on a page of its own: the folder gets the definition
// file (the application's name and id) and the page; *log is the program's
// log file.
bool StartPageProgram(const ScratchFolder& folder, const std::string& name, int id, const std::string& page,
                      Program* program, std::string* log) {
  program_run::WriteBytes(folder / "main.def",
                          "application\r\n\tname: " + name + "\r\n\tid: " + std::to_string(id) + "\r\n");
  program_run::WriteBytes(folder / "main.htm", page);
  *log = folder / "run.log";
  return program->Start("log(" + *log + ") " + Quoted(folder / "main.htm"));
}

// A page program of its own serving on a free port: WinSock is up for the
// test, and Start writes and starts the page (StartPageProgram).
class OwnPageServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    port_ = FreeTcpPort();
    ASSERT_NE(0, port_);
  }
  void TearDown() override { WSACleanup(); }
  bool Start(const char* folderName, const std::string& name, int id, const std::string& page) {
    folder_.reset(new ScratchFolder(folderName));
    return StartPageProgram(*folder_, name, id, page, &program_, &log_);
  }
  int port_ = 0;
  std::unique_ptr<ScratchFolder> folder_;
  std::string log_;
  Program program_;
};

// The page: both servers, each answer also written to the log.
std::string ServersPage(int wsPort, int httpPort) {
  return "<html><head><title>Servers</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "var ws = new VYNWebSocketServer(" + std::to_string(wsPort) + ");\r\n"
         "ws.OnMessage = function (id, message) {\r\n"
         "  say('message ' + id + ' of ' + message.length + ' characters');\r\n"
         "  return message;\r\n"
         "};\r\n"
         "var http = new VYNHTTPServer(" + std::to_string(httpPort) + ");\r\n"
         "http.OnRequest = function (request) {\r\n"
         "  say('request ' + request.RequestLine + ' of ' + request.Content.length + ' characters');\r\n"
         "  return [0, request['Transfer-Encoding'] + '|' + request.Content, 'Content-Type: text/plain\\r\\n'];\r\n"
         "};\r\n"
         "say('listener ' + http.StartListener());\r\n"
         "say('ready');\r\n"
         "</script></body></html>\r\n";
}

class ProgramServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    wsPort_ = FreeTcpPort();
    httpPort_ = FreeTcpPort();
    ASSERT_NE(0, wsPort_);
    ASSERT_NE(0, httpPort_);
    log_ = folder_ / "run.log";
    program_run::WriteBytes(folder_ / "main.def",
                            "application\r\n\tname: Servers\r\n\tversion: 2.5.1\r\n\tid: 61\r\n");
    program_run::WriteBytes(folder_ / "main.htm", ServersPage(wsPort_, httpPort_));
    ASSERT_TRUE(program_.Start("log(" + log_ + ") " + Quoted(folder_ / "main.htm")));
    ASSERT_TRUE(program_run::WaitForText(log_, "[PAGE] ready", kRunTimeoutMs)) << program_run::ReadBytes(log_);
    ASSERT_TRUE(program_run::WaitForText(log_, "[PAGE] listener 0", 1000)) << program_run::ReadBytes(log_);
  }
  void TearDown() override {
    program_run::CloseAndExpectZero(&program_);
    WSACleanup();
  }

  // Runs a node script of net/testdata with the arguments; its output.
  std::string RunNode(const char* script, const std::string& arguments) {
    const std::string path = host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/net/testdata/" + script);
    const std::string modules = host_tools::UnixPathOf(vyncc_testing::TestDepsDir() + "/node/node_modules");
    std::string output;
    if (!host_tools::RunHostShell("PATH=/usr/local/bin:/usr/bin:/bin:$PATH NODE_PATH='" + modules + "' node '" + path +
                                      "' " + arguments + " 2>&1",
                                  &output)) {
      return "host shell failed";
    }
    return output;
  }

  ScratchFolder folder_{"servers"};
  std::string log_;
  Program program_;
  int wsPort_ = 0;
  int httpPort_ = 0;
};

// A 16 MiB binary message reaches the page whole and its answer goes back
// as a binary message of the same bytes; a text message is answered as text.
TEST_F(ProgramServersTest, WebSocketPageEchoesTextAndA16MiBBinaryMessage) {
  const std::string out =
      RunNode("ws-text-and-binary-echo.js", std::to_string(wsPort_) + " " + std::to_string(16 * 1024 * 1024));
  EXPECT_NE(out.find("text:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("binary:16777216:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1000\n"), std::string::npos) << out;
  const std::string log = program_run::ReadBytes(log_);
  EXPECT_NE(log.find("[PAGE] message 0 of 11 characters"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] message 0 of 16777216 characters"), std::string::npos) << log;
}

// Text and binary messages of exactly the limit (16 MiB) reach the page and
// come back whole; one byte more of either kind is refused with a close
// frame carrying 1009.
TEST_F(ProgramServersTest, WebSocketPageEchoesMessagesAtTheLimitAndClosesOneByteOver) {
  const std::string limit = std::to_string(wsPort_) + " " + std::to_string(16 * 1024 * 1024);
  std::string out = RunNode("ws-limit-messages.js", limit + " text");
  EXPECT_NE(out.find("text:16777216:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("binary:16777216:same\n"), std::string::npos) << out;
  EXPECT_NE(out.find("close:1009\n"), std::string::npos) << out;
  out = RunNode("ws-limit-messages.js", limit + " binary over-only");
  EXPECT_EQ(out, "close:1009\n");
}

// A client that sends a message of the limit and its close frame in one
// write gets the page's answer whole, then the close frame: the answer was
// queued before the close was handled. Text and binary.
TEST_F(ProgramServersTest, WebSocketAnswerToAMessageSentWithTheCloseGoesOutWhole) {
  for (int opcode : {kWsOpText, kWsOpBinary}) {
    SCOPED_TRACE(opcode == kWsOpText ? "text" : "binary");
    const std::string payload = ws_test::PatternPayload(opcode, 16 * 1024 * 1024);
    const std::string out = ws_test::SendMessageAndCloseAtOnce(wsPort_, opcode, payload, kRunTimeoutMs);
    const std::vector<wsFrame> frames = ws_test::FramesOf(out);
    ASSERT_EQ(frames.size(), 2u) << out.size() << " bytes came";
    EXPECT_EQ(frames[0].opcode, opcode);
    EXPECT_EQ(frames[0].payload.size(), payload.size());
    EXPECT_TRUE(frames[0].payload == payload) << "the answer's bytes differ";
    EXPECT_EQ(ws_test::CloseStatusOf(frames[1]), 1000);
  }
  const std::string log = program_run::ReadBytes(log_);
  EXPECT_NE(log.find("[PAGE] message 0 of 16777216 characters"), std::string::npos) << log;
}

// A client that sends its frames without an opening handshake reaches the
// page's OnMessage and gets the page's answer; one whose first bytes are
// neither a request head nor a frame (an HTTP request of another method) is
// answered with a close frame whose reason is "Goodbye..." and is closed.
TEST_F(ProgramServersTest, WebSocketClientWithoutAHandshake) {
  const char status[2] = {char(1000 >> 8), char(1000 & 0xFF)};
  std::string out = ws_test::SendAndReadToEnd(
      wsPort_, wsEncodeFrame(kWsOpText, "sem aperto", 10, true, 0x1F2E3D4C) +
                   wsEncodeFrame(kWsOpClose, status, 2, true, 0x01020304),
      kRunTimeoutMs);
  std::vector<wsFrame> frames = ws_test::FramesOf(out);
  ASSERT_EQ(frames.size(), 2u) << out;
  EXPECT_EQ(frames[0].opcode, kWsOpText);
  EXPECT_EQ(frames[0].payload, "sem aperto");
  EXPECT_EQ(ws_test::CloseStatusOf(frames[1]), 1000);
  const std::string log = program_run::ReadBytes(log_);
  EXPECT_NE(log.find("[PAGE] message 0 of 10 characters"), std::string::npos) << log;

  out = ws_test::SendAndReadToEnd(wsPort_, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n",
                                  kRunTimeoutMs);
  frames = ws_test::FramesOf(out);
  ASSERT_EQ(frames.size(), 1u) << out;
  EXPECT_EQ(frames[0].opcode, kWsOpClose);
  EXPECT_EQ(ws_test::CloseStatusOf(frames[0]), 1002);
  EXPECT_EQ(ws_test::CloseReasonOf(frames[0]), "Goodbye...");
}

// A body that a client sends in chunks reaches the page joined, without the
// chunk lines: node's http client (write() for each part, then end()) and
// curl with a chunked upload.
TEST_F(ProgramServersTest, HttpPageReadsAChunkedBodyWhole) {
  const std::string url = "http://127.0.0.1:" + std::to_string(httpPort_) + "/upload";
  std::string out = RunNode("http-chunked-post.js", std::to_string(httpPort_) + " 'first part, ' 'second part'");
  EXPECT_NE(out.find("status:200\n"), std::string::npos) << out;
  EXPECT_NE(out.find("body:chunked|first part, second part\n"), std::string::npos) << out;
  // Two chunks of 28 bytes together, the second given to end(); a trailer.
  out = RunNode("http-chunked-post.js", std::to_string(httpPort_) + " '0123456789abcd' 'ABCDEFGHIJKLMN' --end-last");
  EXPECT_NE(out.find("body:chunked|0123456789abcdABCDEFGHIJKLMN\n"), std::string::npos) << out;
  out = RunNode("http-chunked-post.js", std::to_string(httpPort_) + " 'with a ' 'trailer' --trailer");
  EXPECT_NE(out.find("body:chunked|with a trailer\n"), std::string::npos) << out;

  std::string curl;
  ASSERT_TRUE(host_tools::RunHostShell(
      "printf 'sent by curl in chunks' | curl -sS -H 'Transfer-Encoding: chunked' --data-binary @- '" + url + "' 2>&1",
      &curl));
  EXPECT_EQ(curl, "chunked|sent by curl in chunks");
  // Every byte value, a zero among them, in chunks with an extension and a
  // trailer, sent one byte per write: the page reads them all and its
  // answer carries them all back.
  std::string bytes;
  for (int i = 0; i < 256; i++) bytes.push_back(char(i));
  const std::string request = "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "80;part=1\r\n" + bytes.substr(0, 128) + "\r\n80\r\n" + bytes.substr(128) +
                              "\r\n0\r\nX-Checksum: abc\r\n\r\n";
  out = RunNode("http-raw-splits.js", std::to_string(httpPort_) + " " + Base64EncodeString(request) + " " +
                                          Base64EncodeString("chunked|" + bytes) + " trickle");
  EXPECT_EQ(out, "same:1 of 1\n");
  const std::string log = program_run::ReadBytes(log_);
  EXPECT_NE(log.find("[PAGE] request POST /upload HTTP/1.1 of 256 characters"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] request POST /upload HTTP/1.1 of 23 characters"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] request POST /upload HTTP/1.1 of 22 characters"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] request POST /upload HTTP/1.1 of 28 characters"), std::string::npos) << log;
  EXPECT_NE(log.find("[PAGE] request POST /upload HTTP/1.1 of 14 characters"), std::string::npos) << log;
}

// The page's HTTP server names the application (the definition file's name
// and version) in its Server header.
TEST_F(ProgramServersTest, HttpServerNamesTheApplication) {
  const std::string url = "http://127.0.0.1:" + std::to_string(httpPort_) + "/named";
  std::string head;
  ASSERT_TRUE(host_tools::RunHostShell("curl -sS -D - -o /dev/null '" + url + "' 2>&1 | tr -d '\\r'", &head));
  EXPECT_NE(head.find("HTTP/1.1 200 OK\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\nServer:Servers 2.5.1\n"), std::string::npos) << head;
}

// Server objects made by a page opened in a window of its own, and used by
// the page that opened it: once that window (the objects' page and its
// container) is gone, every method answers 2; Send, Broadcast, PushEvent
// and StartListener do nothing, Stop and StopListener still stop the
// servers, which no page could stop otherwise.
TEST(ProgramServerObjectsTest, MethodsAnswer2OnceTheirPagesContainerIsGone) {
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  const int wsPort = FreeTcpPort();
  const int httpPort = FreeTcpPort();
  ASSERT_NE(0, wsPort);
  ASSERT_NE(0, httpPort);
  ScratchFolder folder("serversgone");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Gone\r\n\tid: 64\r\n");
  program_run::WriteBytes(folder / "child.htm",
                          "<html><head><title>Servidores</title><script type=\"text/javascript\">\r\n"
                          "function VYNOnMakeWebSocket() { return new VYNWebSocketServer(" +
                              std::to_string(wsPort) + "); }\r\n"
                          "function VYNOnMakeHttp() {\r\n"
                          "  var http = new VYNHTTPServer(" + std::to_string(httpPort) + ");\r\n"
                          "  http.StartListener();\r\n"
                          "  return http;\r\n"
                          "}\r\n"
                          "</script></head><body>servidores</body></html>\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Gone</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, child = null, told = false, ws = null, http = null;\r\n"
      "function list(v) { return new VBArray(v).toArray(); }\r\n"
      "function say(t) { x.VYNLog('[GONE] ' + t); }\r\n"
      "function methods() {\r\n"
      "  return [ws.Send(0, 'a'), ws.Broadcast('a'), http.PushEvent('news', 'text')].join(' ');\r\n"
      "}\r\n"
      "function VYNOnOpenedContainerReady(container, values) { ready(); }\r\n"
      "function VYNOnChildContainerReady(container, values) { ready(); }\r\n"
      "function ready() {\r\n"
      "  if (told) return;\r\n"
      "  told = true;\r\n"
      "  ws = list(x.VYNQueueAPC(child, 'sync:VYNOnMakeWebSocket', '', 0, '', []))[1];\r\n"
      "  http = list(x.VYNQueueAPC(child, 'sync:VYNOnMakeHttp', '', 0, '', []))[1];\r\n"
      "  say('made ' + typeof ws + ' ' + typeof http);\r\n"
      "  say('while ' + methods());\r\n"
      "  say('closed ' + x.VYNCloseWindow(child, 0, 0));\r\n"
      "  x.VYNWaitWindowToClose(child);\r\n"
      "  say('after ' + methods() + ' ' + http.StartListener() + ' ' + ws.Stop() + ' ' + http.StopListener());\r\n"
      "}\r\n"
      "setTimeout(function () {\r\n"
      "  child = list(x.VYNNewWindow(null, " +
          program_run::Literal(folder / "child.htm") +
          ", 'Servidores', 40, 50, 320, 240, 99, '', 'servidores', '', 0, ''))[1];\r\n"
      "}, 0);\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[GONE] after", kRunTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[GONE] made object object"), std::string::npos) << text;
  EXPECT_NE(text.find("[GONE] while 0 0 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[GONE] after 2 2 2 2 2 2"), std::string::npos) << text;
  // Both servers were stopped: nothing listens on their ports any more.
  std::string out;
  ASSERT_TRUE(host_tools::RunHostShell("curl -s -o /dev/null -w '%{http_code}' 'http://127.0.0.1:" +
                                           std::to_string(httpPort) + "/' 2>&1",
                                       &out));
  EXPECT_EQ(out, "000");
  ScopedSocket ws(net_test::ConnectLoopback(wsPort));
  EXPECT_FALSE(ws);
  program_run::CloseAndExpectZero(&program);
  WSACleanup();
}

// A page's VYNHTTP object against a server of the host: a scratch folder
// for the page and a free port for the server.
class ProgramHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    port = FreeTcpPort();
    ASSERT_NE(0, port);
  }
  void TearDown() override {
    std::string out;
    if (!serverPid.empty()) host_tools::RunHostShell("kill " + serverPid, &out);
    WSACleanup();
  }
  // Starts net/testdata/http-client-server.py on the port (stopped by its pid
  // in TearDown); true once it listens.
  bool StartServer() {
    const std::string script =
        host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/net/testdata/http-client-server.py");
    std::string out;
    host_tools::RunHostShell("/usr/bin/python3 '" + script + "' " + std::to_string(port) + " '" +
                                 host_tools::UnixPathOf(folder.Path()) + "' >/dev/null 2>&1 &",
                             &out);
    for (int i = 0; i < 1000 && !(host_tools::ReadWholeFile(folder / "ready", &serverPid) && !serverPid.empty()); i++) {
      Sleep(10);
    }
    return !serverPid.empty();
  }
  ScratchFolder folder{"httpclient"};
  int port = 0;
  std::string serverPid;
};

// A page's VYNHTTP object, whose WinINet runs in its asynchronous mode,
// fetches from Python's file server: a file whole, and a missing one with
// the status the server gave.
TEST_F(ProgramHttpClientTest, PageFetchesThroughVynHttp) {
  program_run::WriteBytes(folder / "served.txt", "fetched through the status callback");
  std::string pid;
  ASSERT_TRUE(host_tools::RunHostShell("cd '" + host_tools::UnixPathOf(folder.Path()) +
                                           "' && (python3 -m http.server " + std::to_string(port) +
                                           " --bind 127.0.0.1 >/dev/null 2>&1 & echo $!)",
                                       &pid));
  // The server listens once a connection is taken.
  bool listening = false;
  for (int i = 0; i < 500 && !listening; i++) {
    ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(u_short(port));
    listening = connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (!listening) Sleep(20);
  }
  EXPECT_TRUE(listening);
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Fetch\r\n\tid: 62\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Fetch</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
      "function fetch(path) {\r\n"
      "  var h = new VYNHTTP();\r\n"
      "  var opened = h.Open('GET', '" + base + "' + path);\r\n"
      "  var r = h.Send('', 5);\r\n"  // asynchronous, waiting for the whole response
      "  say(path + ' ' + opened.ErrorCode + ' ' + r.ErrorCode + ' ' + r.HeaderStatusCode + ' ' + r.BytesReceived +"
      " ' [' + (r.HeaderStatusCode == '200' ? r.Content : '') + ']');\r\n"
      "  h.Close();\r\n"
      "}\r\n"
      "fetch('served.txt');\r\n"
      "fetch('missing.txt');\r\n"
      "x.VYNCCExit(0);\r\n"
      "</script></body></html>\r\n");
  const std::string log = program_run::RunPageToEnd(folder, kRunTimeoutMs);
  std::string out;
  if (!pid.empty()) host_tools::RunHostShell("kill " + pid, &out);
  const std::vector<std::string> lines = program_run::PageLines(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_EQ(lines[0], "served.txt 0 0 200 35 [fetched through the status callback]");
  EXPECT_EQ(lines[1].compare(0, 19, "missing.txt 0 0 404"), 0) << lines[1];
}

// A VYNHTTP request whose page sets no UserAgent names the container's
// version and the application (the definition file's name and version) in
// its agent text, as the server sees it.
TEST_F(ProgramHttpClientTest, DefaultAgentNamesTheApplication) {
  ASSERT_TRUE(StartServer());
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Agent Page\r\n\tversion: 4.0.7\r\n\tid: 63\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Agent</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var h = new VYNHTTP();\r\n"
      "h.Open('GET', 'http://127.0.0.1:" + std::to_string(port) + "/agent');\r\n"
      "var r = h.Send('', 5);\r\n"  // asynchronous, waiting for the whole response
      "x.VYNLog('[PAGE] ' + r.HeaderStatusCode + ' [' + r.Content + ']');\r\n"
      "h.Close();\r\n"
      "x.VYNCCExit(0);\r\n"
      "</script></body></html>\r\n");
  const std::string log = program_run::RunPageToEnd(folder, kRunTimeoutMs);
  const std::vector<std::string> lines = program_run::PageLines(log);
  ASSERT_EQ(lines.size(), 1u) << log;
  EXPECT_EQ(lines[0], "200 [Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; VYNCC 3.1; Agent Page 4.0.7;)]");
}

// A loaded page waiting in Send('', 5) for a request through a proxy that
// answers 407 is asked for the proxy's credentials while it waits (the
// question is a page call posted to the page's thread): its handler sets
// them and answers VYNACTION_CONTINUE, the request is repeated with them and
// the wait ends with the proxy's 200.
TEST_F(ProgramHttpClientTest, PageWaitingForAResponseAnswersTheProxyChallenge) {
  ASSERT_TRUE(StartServer());
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Proxy Page\r\n\tid: 66\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Proxy</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "function VYNOnQueryHTTPProxyAuthentication(args) {\r\n"  // [status, the object]
      "  var a = new VBArray(args).toArray();\r\n"
      "  x.VYNLog('[PAGE] asked ' + a[0] + ' ' + typeof a[1]);\r\n"
      "  x.VYNSetHTTPProxyAuthentication('proxy', 'pr0xy');\r\n"
      "  return VYNACTION_CONTINUE;\r\n"
      "}\r\n"
      "var h = new VYNHTTP(3, '127.0.0.1:" + std::to_string(port) + "');\r\n"
      "setTimeout(function () {\r\n"
      "  h.Open('GET', 'http://example.invalid/through');\r\n"
      "  var r = h.Send('', 5);\r\n"  // asynchronous, waiting for the whole response
      "  x.VYNLog('[PAGE] ' + r.ErrorCode + ' ' + r.HeaderStatusCode + ' ' +"
      " (r.Content.indexOf('via proxy http://example.invalid') == 0));\r\n"
      "  h.Close();\r\n"
      "  x.VYNCCExit(0);\r\n"
      "}, 0);\r\n"
      "</script></body></html>\r\n");
  const std::string log = program_run::RunPageToEnd(folder, kRunTimeoutMs);
  const std::vector<std::string> lines = program_run::PageLines(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_EQ(lines[0], "asked 407 object");
  EXPECT_EQ(lines[1], "0 200 true");
}

// What a page reads of its VYNHTTP object once Open is done: the named
// values of what it opened, and of the constructor's arguments.
TEST_F(ProgramHttpClientTest, OpenTellsThePageWhatItOpened) {
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Opened\r\n\tid: 65\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Opened</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var h = new VYNHTTP(1, 'proxy.test:3128', '<local>', 0);\r\n"
      "var opened = h.Open('POST', 'http://127.0.0.1:" + std::to_string(port) + "/form?a=1', 81, 0x80000000);\r\n"
      "x.VYNLog('[PAGE] ' + opened.ErrorCode + '|' + h.Address + '|' + h.Port + '|' + h.Verb + '|' + h.OpenFlags +"
      " '|' + h.AccessType + '|' + h.ProxyName + '|' + h.ProxyBypass + '|' + h.ConstructorFlags);\r\n"
      "h.Close();\r\n"
      "x.VYNCCExit(0);\r\n"
      "</script></body></html>\r\n");
  const std::string log = program_run::RunPageToEnd(folder, kRunTimeoutMs);
  const std::vector<std::string> lines = program_run::PageLines(log);
  ASSERT_EQ(lines.size(), 1u) << log;
  EXPECT_EQ(lines[0], "0|http://127.0.0.1:" + std::to_string(port) + "/form?a=1|" + std::to_string(port) +
                          "|POST|2147483648|1|proxy.test:3128|<local>|0");
}

// A page that stops its WebSocket server and then sends: Send and
// Broadcast answer 0 and the client connected meanwhile hears nothing of
// them, only the server's close.
TEST_F(OwnPageServerTest, WebSocketSendAndBroadcastAfterStopReachNoClient) {
  const int wsPort = port_;
  Program& program = program_;
  const std::string& log = log_;
  ASSERT_TRUE(Start("wsstop", "Stop", 66,
                          "<html><head><title>Stop</title></head><body>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "var x = window.external;\r\n"
                          "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
                          "var ws = new VYNWebSocketServer(" + std::to_string(wsPort) + ");\r\n"
                          "ws.OnConnect = function (id) {\r\n"
                          "  var stopped = ws.Stop();\r\n"
                          "  say('after stop ' + stopped + ' ' + ws.Send(id, 'after stop') + ' ' +"
                          " ws.Broadcast('after stop'));\r\n"
                          "};\r\n"
                          "say('ready');\r\n"
                          "</script></body></html>\r\n"));
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] ready", kRunTimeoutMs)) << program_run::ReadBytes(log);
  ScopedSocket client = ws_test::OpenClient(wsPort);
  ASSERT_TRUE(client);
  const std::string bytes = ws_test::ReadToEnd(client.get());
  ASSERT_TRUE(program_run::WaitForText(log, "[PAGE] after stop 0 0 0", kRunTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_EQ(bytes.find("after stop"), std::string::npos);
  for (const wsFrame& frame : ws_test::FramesOf(bytes)) EXPECT_NE(frame.opcode, kWsOpText) << frame.payload;
  program_run::CloseAndExpectZero(&program);
}

// A page's TCP listener whose VYNOnTCPConnect answers VYNACTION_CANCEL
// refuses the connection: the peer finds it closed and the page hears
// nothing it sends; a connection the page takes stays open.
TEST(ProgramTcpListenerTest, APageThatRefusesAConnectionClosesIt) {
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  ScratchFolder folder("tcprefuse");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Refuse\r\n\tid: 63\r\n");
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Refuse</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "var taken = 0;\r\n"
      "function VYNOnTCPConnect(container, values) {\r\n"
      "  taken++;\r\n"
      "  x.VYNLog('[TCP] connect ' + taken);\r\n"
      "  return taken == 1 ? 0x2002 : 0x2001;  // VYNACTION_CANCEL, VYNACTION_CONTINUE\r\n"
      "}\r\n"
      "function VYNOnTCPReceive(container, values) {\r\n"
      "  x.VYNLog('[TCP] received ' + new VBArray(values).toArray()[1]);\r\n"
      "}\r\n"
      "var listener = new VBArray(x.VYNTCPStartListener(0)).toArray();\r\n"
      "x.VYNLog('[TCP] port ' + listener[1] + ' .');\r\n"
      "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[TCP] port ", kRunTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  const size_t at = text.find("[TCP] port ") + 11;
  const int port = atoi(text.c_str() + at);
  ASSERT_GT(port, 0) << text;
  auto connect_ = [port]() {
    SOCKET s = net_test::ConnectLoopback(port);
    DWORD wait = 20000;
    if (s != INVALID_SOCKET) setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof(wait));
    return s;
  };
  ScopedSocket refused(connect_());
  ASSERT_TRUE(refused);
  send(refused.get(), "first", 5, 0);
  char byte = 0;
  // The refused connection ends (closed or reset) without a byte, before
  // the receive's time-out.
  const int got = recv(refused.get(), &byte, 1, 0);
  EXPECT_TRUE(got == 0 || (got == SOCKET_ERROR && WSAGetLastError() != WSAETIMEDOUT)) << got;
  ScopedSocket taken(connect_());
  ASSERT_TRUE(taken);
  ASSERT_TRUE(program_run::WaitForText(log, "[TCP] connect 2", kRunTimeoutMs)) << program_run::ReadBytes(log);
  send(taken.get(), "second", 6, 0);
  ASSERT_TRUE(program_run::WaitForText(log, "[TCP] received second", kRunTimeoutMs)) << program_run::ReadBytes(log);
  EXPECT_EQ(program_run::ReadBytes(log).find("[TCP] received first"), std::string::npos) << program_run::ReadBytes(log);
  HWND window = program.WaitForWindow("VYNCC Window", kRunTimeoutMs);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(program.WaitForExit(10000, &code));
  WSACleanup();
}

}  // namespace

namespace {

// A page's VYNHTTPServer with an "/Events" listener: a client waiting on
// /Events receives, as a 200 reply, the event the page pushes under the
// name its handler gave, even when the page stops the listener while the
// client waits (the wait of an accepted connection goes on); a client that
// comes after the stop finds nothing listening.
TEST_F(OwnPageServerTest, AWaitingHttpEventListenerGetsTheEventPushedAfterTheListenerStops) {
  const int port = port_;
  Program& program = program_;
  const std::string& log = log_;
  ASSERT_TRUE(Start(
      "httpevents", "Events", 65,
      "<html><head><title>Events</title></head><body>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "function say(t) { x.VYNLog('[EVENTS] ' + t); }\r\n"
      "var http = new VYNHTTPServer(" + std::to_string(port) + ");\r\n"
      "http.OnEventListener = function (request) {\r\n"
      "  say('listener ' + request.RequestLine);\r\n"
      "  // Once this answer is on its way (the client waits for news): stop, then push.\r\n"
      "  setTimeout(function () {\r\n"
      "    say('stopped ' + http.StopListener());\r\n"
      "    say('pushed ' + http.PushEvent('news', 'fresh'));\r\n"
      "  }, 0);\r\n"
      "  return [0x2001, 'news'];\r\n"
      "};\r\n"
      "say('listening ' + http.StartListener());\r\n"
      "</script></body></html>\r\n"));
  ASSERT_TRUE(program_run::WaitForText(log, "[EVENTS] listening 0", kRunTimeoutMs)) << program_run::ReadBytes(log);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Events";
  std::string body;
  ASSERT_TRUE(host_tools::RunHostShell("curl -sS --max-time 30 '" + url + "' 2>&1", &body));
  EXPECT_EQ("fresh", body) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[EVENTS] listener GET /Events HTTP/1.1"), std::string::npos) << text;
  EXPECT_NE(text.find("[EVENTS] stopped 0"), std::string::npos) << text;
  EXPECT_NE(text.find("[EVENTS] pushed 0"), std::string::npos) << text;
  std::string after;
  host_tools::RunHostShell("curl -s -o /dev/null -w '%{http_code}' --max-time 10 '" + url + "'", &after);
  EXPECT_EQ("000", after) << "nothing listens after the stop";
  program_run::CloseAndExpectZero(&program);
}

}  // namespace
