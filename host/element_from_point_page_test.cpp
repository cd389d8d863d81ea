// The element under a point of a page, as drop targets ask for it.
#include <gtest/gtest.h>

#include <string>

#include "host/drop_target.h"
#include "host/page_host.h"
#include "host/page_host_test_support.h"

namespace {

// Looks up elements by point in a page whose geometry is set by script, so the expected answers
// follow from plain numbers. The page has two overlapping boxes, "under" and "over", and a frame
// at (200, 100) holding a box "inner". The tests ask in two ways: through the page's own
// elementFromPoint, wrapped by the script function at, and through VYNElementFromPointDeep on the
// window's document, which goes on into the frame. Both need the page to be ready first, since its
// script places the boxes.
const char kPage[] =
    "<html><head><title>Points</title><script type=\"text/javascript\">\r\n"
    "function place(id, left, top, width, height) {\r\n"
    "  var e = document.createElement('div');\r\n"
    "  e.setAttribute('id', id); e.setAttribute('offsetLeft', left); e.setAttribute('offsetTop', top);\r\n"
    "  e.setAttribute('clientWidth', width); e.setAttribute('clientHeight', height);\r\n"
    "}\r\n"
    "place('under', 10, 10, 100, 100);\r\n"
    "place('over', 50, 50, 20, 20);\r\n"
    "var frame = document.createElement('iframe');\r\n"
    "frame.setAttribute('id', 'frame'); frame.setAttribute('offsetLeft', 200); frame.setAttribute('offsetTop', 100);\r\n"
    "frame.setAttribute('clientWidth', 100); frame.setAttribute('clientHeight', 100);\r\n"
    "var inner = frame.contentWindow.document.createElement('div');\r\n"
    "inner.setAttribute('id', 'inner'); inner.setAttribute('offsetLeft', 10); inner.setAttribute('offsetTop', 10);\r\n"
    "inner.setAttribute('clientWidth', 30); inner.setAttribute('clientHeight', 30);\r\n"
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
  // "under" covers 10 up to 110 both ways and "over" covers 50 up to 70, so (15, 15) lies in the
  // first alone and (55, 55) in both, where the later element wins. At 70 = 50 + 20 "over" has
  // ended.
  EXPECT_EQ(EvaluateText(window, "return at(15, 15)"), L"under");
  EXPECT_EQ(EvaluateText(window, "return at(55, 55)"), L"over");
  EXPECT_EQ(EvaluateText(window, "return at(70, 70)"), L"under") << "right and bottom edges are outside";
  EXPECT_EQ(EvaluateText(window, "return at(5, 300)"), L"body");

  // Native callers get the same element through the document.
  IDispatch* document = VYNGetWindowDocument(window);
  ASSERT_NE(document, nullptr);
  // The point (60, 60) lies in both boxes, so the native search has to choose the later one just
  // as the page's does. The element comes with its own reference, released below apart from the
  // document's.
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

// The id of the element that the deep search finds at a point, "body" for
// an element without one, "none" for nothing.
std::wstring DeepId(IDispatch* document, LONG x, LONG y) {
  // Takes over the element's reference and releases it before returning; the document stays the
  // caller's.
  IDispatch* element = VYNElementFromPointDeep(document, x, y);
  if (!element) return L"none";
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(L"id");
  // Stays "?" when the id can't be read, so a failed call is not mistaken for "body" or "none".
  std::wstring text = L"?";
  VARIANT value;
  VariantInit(&value);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (element->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id) == S_OK &&
      element->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr) ==
          S_OK) {
    // An element without an id may give a null or an empty string; both become "body". The text is
    // copied before VariantClear frees the string.
    text = V_VT(&value) == VT_BSTR && V_BSTR(&value) && *V_BSTR(&value) ? V_BSTR(&value) : L"body";
  }
  VariantClear(&value);
  element->Release();
  return text;
}

TEST_F(ElementFromPointPageTest, TheDeepSearchGoesOnInsideFrames) {
  HWND window = OpenPage(folder_.Url("points.htm"), WB_ALLOWSVYN);
  ASSERT_TRUE(WaitPageReady(window));
  // The page's own search answers the frame element.
  EXPECT_EQ(EvaluateText(window, "return at(215, 115)"), L"frame");
  IDispatch* document = VYNGetWindowDocument(window);
  ASSERT_NE(document, nullptr);
  // Points are in the outer page's coordinates. Taking off the frame's corner turns (215, 115)
  // into (15, 15), inside "inner", which covers 10 up to 40; (239, 139) gives (39, 39), the last
  // point still in it, and (245, 145) gives (45, 45), past it. At x = 200 the frame is found but
  // not entered.
  struct Case {
    LONG x, y;
    const wchar_t* id;
  } cases[] = {
      {215, 115, L"inner"},  // frame corner (200, 100) + the inner element's (10, 10)
      {239, 139, L"inner"},
      {245, 145, L"body"},   // inside the frame, outside the inner element: the frame's body
      {200, 150, L"frame"},  // on the frame's edge: not strictly inside
      {150, 150, L"body"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeepId(document, c.x, c.y), c.id) << c.x << "," << c.y;
  document->Release();
  ClosePage(window);
}

}  // namespace
