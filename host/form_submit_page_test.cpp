// A form with the form behaviour submitted from page script: the page
// engine hands the submission to the form's behaviours and goes to the
// form's action with the form's fields in the query.
#include <gtest/gtest.h>

#include <string>

#include "host/page_host_test_support.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/served_folder_test_util.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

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
  EXPECT_EQ(EvaluateNumber(window, "return send('f')"), 1);
  ASSERT_TRUE(PumpUntil([&] { return EvaluateText(window, "return document.title") == L"Result"; }, 5000));
  std::wstring url = EvaluateText(window, "return document.URL");
  size_t query = url.find(L'?');
  ASSERT_NE(query, std::wstring::npos) << url;
  EXPECT_NE(url.find(L"result.htm?"), std::wstring::npos) << url;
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
  ASSERT_TRUE(PumpUntil([&] {
    std::wstring url = EvaluateText(window, "return document.URL");
    return url.find(L"form.htm?elsewhere=1") != std::wstring::npos;
  }, 5000)) << EvaluateText(window, "return document.URL");
  EXPECT_TRUE(WaitPageReady(window));
  ClosePage(window);
}

}  // namespace
