// A form with the form behaviour submitted from page script: the page
// engine hands the submission to the form's behaviours and goes to the
// form's action with the form's fields in the query, or, for a form with
// method POST, in the request's body in the form's encoding.
#include <gtest/gtest.h>

#include <string>

#include "host/container_object.h"
#include "host/page_host_test_support.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/served_folder_test_util.h"
#include "script/area_browser.h"
#include "script/area_containers.h"
#include "script/vyncc_object.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

// The fields cover what is sent and what is left out: a checkbox without a value, an unchecked
// one, a radio pair, buttons, a file, a disabled and a nameless field, and selects with and
// without a selected option. The action already has a query, to show what becomes of it. The
// second form has no action.
const char kFormPage[] =
    "<html><head><title>Form</title></head><body>\r\n"
    "<form id=\"f\" action=\"result.htm?old=1\" style=\"behavior: url(#default#VYNForm)\">\r\n"
    "<input type=\"text\" name=\"user\" value=\"ana maria\">\r\n"
    "<input type=\"hidden\" name=\"token\" value=\"a&b=c\">\r\n"
    "<input type=\"checkbox\" name=\"keep\" checked>\r\n"
    "<input type=\"checkbox\" name=\"skip\" value=\"no\">\r\n"
    "<input type=\"radio\" name=\"color\" value=\"red\"><input type=\"radio\" name=\"color\" value=\"blue\" checked>\r\n"
    "<input type=\"submit\" name=\"go\" value=\"Go\"><input type=\"file\" name=\"upload\">\r\n"
    "<input type=\"text\" name=\"off\" value=\"x\" disabled><input type=\"text\" value=\"nameless\">\r\n"
    "<textarea name=\"note\">two\r\nlines</textarea>\r\n"
    "<select name=\"size\"><option value=\"s\">S</option><option selected>M</option></select>\r\n"
    "<select name=\"first\"><option>one</option><option>two</option></select>\r\n"
    "<input type=\"text\" name=\"word\" value=\"caf\xC3\xA9\">\r\n"
    "</form>\r\n"
    "<form id=\"other\" style=\"behavior: url(#default#VYNForm)\"><input name=\"elsewhere\" value=\"1\"></form>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "function send(id) { document.getElementById(id).submit(); return 1; }\r\n"
    "</script></body></html>\r\n";

class FormSubmitPageTest : public ::testing::Test {
 protected:
  // The pages are served over HTTP from a folder made for the test. The port is picked first
  // because both the server and Url need it. The sizes are one less than the arrays so that the
  // closing zero byte is not written to the page.
  void SetUp() override {
    PageHostTestSetUp();
    const std::string result = "<html><head><title>Result</title></head><body>result</body></html>\r\n";
    ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("form.htm"), kFormPage, sizeof(kFormPage) - 1));
    ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("result.htm"), result.data(), result.size()));
    port_ = net_test::FreeLoopbackPort();
    ASSERT_TRUE(StartServedFiles(&served_, port_));
  }
  void TearDown() override { OleUninitialize(); }
  std::string Url(const char* name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }
  ServedFolder served_;
  int port_ = 0;
};

TEST_F(FormSubmitPageTest, TheFormsFieldsGoToItsActionInTheQuery) {
  HWND window = OpenPage(Url("form.htm"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  // The script still gets to return its 1 after submit(), so the navigation does not cut off the
  // running call; the new page is then awaited by its title.
  EXPECT_EQ(EvaluateNumber(window, "return send('f')"), 1);
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(window, "return document.title") == L"Result"; }, 5000));
  std::wstring url = EvaluateText(window, "return document.URL");
  size_t query = url.find(L'?');
  ASSERT_NE(query, std::wstring::npos) << url;
  EXPECT_NE(url.find(L"result.htm?"), std::wstring::npos) << url;
  // "keep" has no value and is sent as "on"; the selected option M has none either and gives its
  // text; "first" has no selected option and gives its first one. In the values a space becomes
  // "+", "&" and "=" become %26 and %3D, a line break %0D%0A, and the accented letter its two
  // UTF-8 bytes.
  EXPECT_EQ(url.substr(query + 1),
            L"user=ana+maria&token=a%26b%3Dc&keep=on&color=blue&note=two%0D%0Alines&size=M&first=one&word=caf%C3%A9")
      << "the action's own query is replaced; buttons, files, disabled and nameless fields stay out";
  ClosePage(window);
}

TEST_F(FormSubmitPageTest, AFormWithoutActionSubmitsToItsOwnPage) {
  HWND window = OpenPage(Url("form.htm"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateNumber(window, "return send('other')"), 1);
  // The form leads back to the same page with the same title, so the URL is what shows that the
  // navigation happened. Finding "elsewhere" right after the "?" also shows that fields of the
  // first form are not sent along.
  ASSERT_TRUE(PumpUntil([&] {
    std::wstring url = EvaluateText(window, "return document.URL");
    return url.find(L"form.htm?elsewhere=1") != std::wstring::npos;
  }, 5000)) << EvaluateText(window, "return document.URL");
  // The URL can change before the new page has loaded, so the test waits for that too before it
  // closes the window.
  EXPECT_TRUE(WaitPageReady(window));
  ClosePage(window);
}


// A server of the test's own: pages from its folder, and at any other path
// a page whose script holds what the request carried (method, path,
// content type, body).
const char kEchoServer[] =
    "import http.server, json, os, sys\n"
    "class Echo(http.server.BaseHTTPRequestHandler):\n"
    "    def do_GET(self):\n"
    "        self.reply('GET', b'')\n"
    "    def do_POST(self):\n"
    "        size = int(self.headers.get('Content-Length', '0'))\n"
    "        self.reply('POST', self.rfile.read(size))\n"
    "    def reply(self, method, body):\n"
    "        if self.path.endswith('.htm'):\n"
    "            data = open(self.path.lstrip('/'), 'rb').read()\n"
    "        else:\n"
    "            seen = {'method': method, 'path': self.path, 'type': self.headers.get('Content-Type', ''),\n"
    "                    'extra': self.headers.get('X-Extra', ''), 'body': body.decode('utf-8', 'replace')}\n"
    "            data = ('<html><head><title>Echo</title><script>var seen = ' + json.dumps(seen) +\n"
    "                    ';</script></head><body>echo</body></html>').encode()\n"
    "        self.send_response(200)\n"
    "        self.send_header('Content-Type', 'text/html; charset=utf-8')\n"
    "        self.send_header('Content-Length', str(len(data)))\n"
    "        self.send_header('Cache-Control', 'no-store')\n"
    "        self.end_headers()\n"
    "        self.wfile.write(data)\n"
    "    def log_message(self, *args):\n"
    "        pass\n"
    "server = http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), Echo)\n"
    "open('ready.tmp', 'w').write(str(os.getpid()))\n"
    "os.rename('ready.tmp', 'ready')\n"
    "server.serve_forever()\n";

// Forms sent with POST in each encoding, the fields as in the page above.
const char kPostPage[] =
    "<html><head><title>Post</title></head><body>\r\n"
    "<form id=\"url\" method=\"post\" action=\"echo?kept=1#part\" style=\"behavior: url(#default#VYNForm)\">\r\n"
    "<input type=\"text\" name=\"user\" value=\"ana maria\"><input type=\"hidden\" name=\"token\" value=\"a&b=c\">\r\n"
    "<textarea name=\"note\">two\r\nlines</textarea><input type=\"text\" name=\"word\" value=\"caf\xC3\xA9\">\r\n"
    "<input type=\"file\" name=\"upload\"></form>\r\n"
    "<form id=\"plain\" method=\"POST\" enctype=\"text/plain\" action=\"echo\" "
    "style=\"behavior: url(#default#VYNForm)\">\r\n"
    "<input name=\"user\" value=\"ana maria\"><input name=\"word\" value=\"caf\xC3\xA9\"></form>\r\n"
    "<form id=\"parts\" method=\"post\" enctype=\"multipart/form-data\" action=\"echo\" "
    "style=\"behavior: url(#default#VYNForm)\">\r\n"
    "<input name=\"user\" value=\"ana maria\"><input name='say\"' value=\"a&b\"></form>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var ext = window.external;\r\n"
    "function send(id) { document.getElementById(id).submit(); return 1; }\r\n"
    "function own() { return new VBArray(ext.VYNGetContainer()).toArray()[1]; }\r\n"
    "</script></body></html>\r\n";

// Hook for the browser area: leads from the container a script passes to that container's browser.
// It needs no context, so null is installed with it.
IWebBrowser2* BrowserForTest(void*, const ContainerPointer& container) { return VYNContainerWebBrowser(container); }

// Serves post.htm and an echo server from one folder. A request for a path not ending in ".htm" is
// answered with a page titled "Echo" whose script variable seen holds the method, path, content
// type, X-Extra header and body, so a test reads what was sent by evaluating script in the window
// that sent it.
class FormPostPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("post.htm"), kPostPage, sizeof(kPostPage) - 1));
    ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("echo.py"), kEchoServer, sizeof(kEchoServer) - 1));
    port_ = net_test::FreeLoopbackPort();
    // The server script opens pages by relative name and writes its "ready" file the same way, so
    // it has to run in the served folder, where post.htm and echo.py were written just above.
    ASSERT_TRUE(served_.Start("/usr/bin/python3 echo.py " + std::to_string(port_)));
  }
  void TearDown() override { OleUninitialize(); }
  std::string Url(const char* name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }
  // Opens the page, runs the code that leaves it and waits for the echo.
  HWND SendAndWait(const std::string& code) {
    HWND window = OpenPage(Url("post.htm"), WB_ALLOWSVYN | WB_ALLOWSRENAVIGATION);
    // Returns the window even when the page did not get ready, and null when none was opened: the
    // caller asserts on it and closes it. The checks here are the non-fatal kind because the
    // function returns a value.
    if (!window || !WaitPageReady(window)) return window;
    EXPECT_EQ(EvaluateNumber(window, code), 1) << code;
    // The page starts out titled "Post", so "Echo" shows that the answer to the request has
    // arrived and its script can be asked for seen.
    EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return document.title") == L"Echo"; }, 10000)) << code;
    return window;
  }
  ServedFolder served_;
  int port_ = 0;
};

// With POST the action's query stays in the path, "/echo?kept=1", and the fields go in the body,
// whereas the GET form above replaces the query. The "#part" of the action is not sent to the
// server, and the file field is missing from the body.
TEST_F(FormPostPageTest, FormsSendTheirFieldsInTheBodyInTheirEncoding) {
  struct Case {
    const char* form;
    const wchar_t* path;
    const wchar_t* type;  // the start of the content type
    const wchar_t* body;  // the body, or (multipart) a part of it
  } cases[] = {
      {"url", L"/echo?kept=1", L"application/x-www-form-urlencoded",
       L"user=ana+maria&token=a%26b%3Dc&note=two%0D%0Alines&word=caf%C3%A9"},
      {"plain", L"/echo", L"text/plain", L"user=ana maria\r\nword=caf\u00e9\r\n"},
      {"parts", L"/echo", L"multipart/form-data; boundary=",
       L"Content-Disposition: form-data; name=\"user\"\r\n\r\nana maria\r\n"},
  };
  for (const Case& c : cases) {
    HWND window = SendAndWait(std::string("return send('") + c.form + "')");
    ASSERT_TRUE(window) << c.form;
    EXPECT_EQ(EvaluateText(window, "return seen.method"), L"POST") << c.form;
    EXPECT_EQ(EvaluateText(window, "return seen.path"), c.path) << c.form << ": the action's query stays";
    std::wstring type = EvaluateText(window, "return seen.type");
    // Compared as a prefix because parameters may follow the type; for the multipart form the
    // boundary does, and it differs from what a fixed text could hold.
    EXPECT_EQ(type.find(c.type), 0u) << c.form << ": " << std::string(type.begin(), type.end());
    std::wstring body = EvaluateText(window, "return seen.body");
    // The boundary is not known beforehand, so the multipart body is checked piece by piece with
    // the boundary read from the content type; the other two bodies are compared whole, including
    // the line break that ends each text/plain field.
    if (std::string(c.form) == "parts") {
      EXPECT_NE(body.find(c.body), std::wstring::npos) << std::string(body.begin(), body.end());
      // Each field is a part between the boundaries; a quote in a name is escaped.
      const std::wstring boundary = type.substr(type.find(L"boundary=") + 9);
      // The body has to open with the first boundary line, with nothing before it.
      EXPECT_EQ(body.find(L"--" + boundary + L"\r\n"), 0u);
      // The quote in the field's name becomes %22 so that it cannot end the quoted name early,
      // while the value "a&b" goes out as it is. The boundary with "--" after it closes the body
      // right behind this last part.
      EXPECT_NE(body.find(L"name=\"say%22\"\r\n\r\na&b\r\n--" + boundary + L"--\r\n"), std::wstring::npos)
          << std::string(body.begin(), body.end());
    } else {
      EXPECT_EQ(body, c.body) << c.form;
    }
    ClosePage(window);
  }
}

// The browser area's navigation with post data and headers of the page's
// own, made at once and posted to the container's thread (WB_ASYNC): the
// request is a POST carrying both.
TEST_F(FormPostPageTest, ANavigationWithPostDataSendsItsBodyAndHeaders) {
  // The page's script calls VYNWBNavigateToURL and, in own(), VYNGetContainer, so the callbacks of
  // both areas are installed along with the hook that finds the browser. The previous ones are
  // kept because this state is global to the program and is put back at the end.
  DispatchExCallback previous = GetVYNCCAreaCallback(kVYNCCAreaWebBrowser);
  SetVYNCCAreaCallback(kVYNCCAreaWebBrowser, ExternalWebBrowserDispatch);
  WebBrowserAreaHooks previousHooks = SetWebBrowserAreaHooks({nullptr, BrowserForTest});
  DispatchExCallback previousContainers = GetVYNCCAreaCallback(kVYNCCAreaContainers);
  SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
  // The same request is made with flags 0 and with WB_ASYNC, and must carry the same body and
  // headers both ways, also when the call has returned before the navigation is made.
  for (DWORD flags : {DWORD(0), WB_ASYNC}) {
    SCOPED_TRACE(flags);
    // The doubled backslashes reach the script as \r\n escapes, which it turns into real line
    // breaks between the headers and in the body. The call answers 0 for success; the script turns
    // that into the 1 that SendAndWait expects.
    const std::string code = "return ext.VYNWBNavigateToURL(" + JScriptLiteral(Url("echo?via=area")) +
                             ", '', 'Content-Type: text/plain\\r\\nX-Extra: yes\\r\\n', 'one=1\\r\\ntwo=2', own(), " +
                             std::to_string(flags) + ") == 0 ? 1 : 0";
    HWND window = SendAndWait(code);
    ASSERT_TRUE(window);
    EXPECT_EQ(EvaluateText(window, "return seen.method"), L"POST");
    EXPECT_EQ(EvaluateText(window, "return seen.path"), L"/echo?via=area");
    EXPECT_EQ(EvaluateText(window, "return seen.type"), L"text/plain");
    EXPECT_EQ(EvaluateText(window, "return seen.extra"), L"yes");
    EXPECT_EQ(EvaluateText(window, "return seen.body"), L"one=1\r\ntwo=2");
    // A plain navigation after it is a GET again.
    const std::string again = JScriptLiteral(Url("echo?again"));
    // The window now shows the echo page, which has no ext variable, so the call is spelled out
    // through window.external. It passes just an address and flags, so a body left over from the
    // call before would show up as another POST.
    EXPECT_EQ(EvaluateNumber(window, "return window.external.VYNWBNavigateToURL(" + again + ", " +
                                         std::to_string(flags) + ")"),
              0);
    // Both echo pages have the title "Echo", so the wait goes by the path the server saw; the
    // method is read only once that has changed.
    EXPECT_TRUE(PumpUntil([&] { return EvaluateText(window, "return seen.path") == L"/echo?again"; }, 10000));
    EXPECT_EQ(EvaluateText(window, "return seen.method"), L"GET");
    ClosePage(window);
  }
  // Put back in the reverse order of their installation, after the last window that uses them is
  // closed.
  SetVYNCCAreaCallback(kVYNCCAreaContainers, previousContainers);
  SetWebBrowserAreaHooks(previousHooks);
  SetVYNCCAreaCallback(kVYNCCAreaWebBrowser, previous);
}

}  // namespace
