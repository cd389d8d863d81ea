// The element under a point of a page, as drop targets ask for it.
#include <gtest/gtest.h>

#include "host/drop_target.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"

namespace {

const char kPage[] =
    "<html><head><title>Points</title><script type=\"text/javascript\">\r\n"
    "function place(id, left, top, width, height) {\r\n"
    "  var e = document.createElement('div');\r\n"
    "  e.setAttribute('id', id); e.setAttribute('offsetLeft', left); e.setAttribute('offsetTop', top);\r\n"
    "  e.setAttribute('clientWidth', width); e.setAttribute('clientHeight', height);\r\n"
    "}\r\n"
    "place('under', 10, 10, 100, 100);\r\n"
    "place('over', 50, 50, 20, 20);\r\n"
    "function at(x, y) { var e = document.elementFromPoint(x, y); return e ? (e.id || 'body') : 'none'; }\r\n"
    "</script></head><body>points</body></html>\r\n";

class ElementFromPointPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    folder_.Write("points.htm", kPage);
  }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};

TEST_F(ElementFromPointPageTest, TheLastElementHoldingThePointWins) {
  HWND window = OpenPage(folder_.Url("points.htm"), WB_ALLOWSVYN);
  ASSERT_TRUE(WaitPageReady(window));
  EXPECT_EQ(EvaluateText(window, "return at(15, 15)"), L"under");
  EXPECT_EQ(EvaluateText(window, "return at(55, 55)"), L"over");
  EXPECT_EQ(EvaluateText(window, "return at(70, 70)"), L"under") << "right and bottom edges are outside";
  EXPECT_EQ(EvaluateText(window, "return at(5, 300)"), L"body");

  // Native callers get the same element through the document.
  IDispatch* document = VYNGetWindowDocument(window);
  ASSERT_NE(document, nullptr);
  IDispatch* element = VYNElementFromPointDeep(document, 60, 60);
  ASSERT_NE(element, nullptr);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(L"id");
  ASSERT_EQ(element->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  VARIANT value;
  VariantInit(&value);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(element->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(V_VT(&value), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&value), L"over");
  VariantClear(&value);
  element->Release();
  document->Release();
  ClosePage(window);
}

}  // namespace
