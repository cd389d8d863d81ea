// The system controls over a page's form fields follow script changes to
// the tree even when the script itself has the page laid out again (by
// reading an element's box) before the view paints.
#include <gtest/gtest.h>

#include <string>

#include "host/page_host.h"
#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"

namespace {

// Opens the page, sizes its window and paints its view once; the view, or
// null with the test failed.
HWND OpenPaintedView(const std::string& url, int width, HWND* window) {
  *window = OpenPage(url, WB_ALLOWSVYN | WB_VISIBLE);
  EXPECT_TRUE(*window);
  if (!*window || !WaitPageReady(*window)) {
    ADD_FAILURE() << "the page did not become ready";
    return nullptr;
  }
  SetWindowPos(*window, nullptr, 0, 0, width, 300, SWP_NOMOVE | SWP_NOZORDER);
  HWND view = FindIEServerWindow(*window);
  EXPECT_TRUE(view);
  if (view) UpdateWindow(view);
  return view;
}

TEST(PageControlsFollow, AFieldShownAndATextAreaFilledByAScriptThatReadsBoxesGetTheirControls) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("panel.htm",
               "<html><body style=\"margin: 0\"><div id=\"panel\" style=\"display: none\">"
               "<input id=\"late\" style=\"width: 120px; height: 22px\"></div>"
               "<textarea id=\"notes\" style=\"width: 200px; height: 60px\"></textarea></body></html>");
  HWND window = nullptr;
  HWND view = OpenPaintedView(folder.Url("panel.htm"), 400, &window);
  ASSERT_TRUE(view);

  const LONG top = EvaluateNumber(window,
                                  "document.getElementById('panel').style.display = 'block';"
                                  "document.getElementById('notes').value = 'first line';"
                                  "return document.getElementById('late').offsetTop");
  const LONG left = EvaluateNumber(window, "return document.getElementById('late').offsetLeft");
  const LONG notesTop = EvaluateNumber(window, "return document.getElementById('notes').offsetTop");
  UpdateWindow(view);

  POINT field = {left + 10, top + 10};
  HWND edit = ChildWindowFromPointEx(view, field, CWP_SKIPINVISIBLE);
  ASSERT_NE(edit, view) << "no control over the field shown by script";
  char name[32] = {};
  GetClassNameA(edit, name, sizeof(name));
  EXPECT_STREQ(name, "Edit");

  POINT notesPoint = {10, notesTop + 10};
  HWND notes = ChildWindowFromPointEx(view, notesPoint, CWP_SKIPINVISIBLE);
  ASSERT_NE(notes, view);
  char text[64] = {};
  GetWindowTextA(notes, text, sizeof(text));
  EXPECT_STREQ(text, "first line");
  ClosePage(window);
  OleUninitialize();
}

// The text of the first control of that class in the view, or "" when none.
std::string ControlText(HWND view, const char* className) {
  for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof(name));
    if (_stricmp(name, className) != 0) continue;
    char text[64] = {};
    GetWindowTextA(child, text, sizeof(text));
    return text;
  }
  return "";
}

// A change that shows nowhere in the view is laid out and its field follows
// it before the paint it brings, which then draws nothing and leaves nothing
// to paint; a change in the view paints its own part of it.
TEST(PageControlsFollow, AChangeBelowTheViewIsLaidOutWithoutDrawingAndOneInItPaintsItsPart) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("tall.htm",
               "<html><body style=\"margin: 0\"><p id=\"near\">near</p><div style=\"height: 2000px\"></div>"
               "<p id=\"far\">far</p><input id=\"field\" value=\"old\"></body></html>");
  HWND window = nullptr;
  HWND view = OpenPaintedView(folder.Url("tall.htm"), 400, &window);
  ASSERT_TRUE(view);
  EXPECT_EQ(ControlText(view, "Edit"), "old");

  Evaluate(window,
           "document.getElementById('far').innerText = 'changed far below';"
           "document.getElementById('field').value = 'new'");
  RECT pending = {};
  ASSERT_TRUE(GetUpdateRect(view, &pending, FALSE)) << "the change brought no paint";
  UpdateWindow(view);
  EXPECT_EQ(ControlText(view, "Edit"), "new");
  StandInPaintFigures paint = StandInLastPaintFigures();
  EXPECT_EQ(paint.layouts, 1);
  EXPECT_TRUE(IsRectEmpty(&paint.area)) << paint.area.right << "x" << paint.area.bottom;
  EXPECT_FALSE(GetUpdateRect(view, &pending, FALSE)) << "a second paint is due";
  EXPECT_EQ(EvaluateText(window, "return document.getElementById('far').innerText"), L"changed far below");

  Evaluate(window, "document.getElementById('near').innerText = 'nearer'");
  UpdateWindow(view);
  paint = StandInLastPaintFigures();
  EXPECT_EQ(paint.layouts, 1);
  const LONG top = EvaluateNumber(window, "return document.getElementById('near').offsetTop");
  EXPECT_FALSE(IsRectEmpty(&paint.area));
  EXPECT_LE(paint.area.top, top);
  EXPECT_LT(paint.area.bottom - paint.area.top, 100) << "more than the changed line was painted";
  EXPECT_FALSE(GetUpdateRect(view, &pending, FALSE));
  ClosePage(window);
  OleUninitialize();
}

// A narrower view wraps the text above a field onto more lines: the
// field's control and the scroll bar follow the new layout.
TEST(PageControlsFollow, TheControlsAndScrollBarFollowTheLayoutWhenTheViewChangesSize) {
  PageHostTestSetUp();
  PageFolder folder;
  std::string words;
  for (int i = 0; i < 60; ++i) words += "palavra ";
  folder.Write("wrap.htm", "<html><body style=\"margin: 0\"><p id=\"words\">" + words +
                               "</p><input id=\"field\" style=\"width: 80px; height: 22px\"></body></html>");
  HWND window = nullptr;
  HWND view = OpenPaintedView(folder.Url("wrap.htm"), 600, &window);
  ASSERT_TRUE(view);
  auto fieldTop = [&] {
    for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[32] = {};
      GetClassNameA(child, name, sizeof(name));
      if (_stricmp(name, "Edit") != 0) continue;
      RECT box = {};
      GetWindowRect(child, &box);
      MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&box), 2);
      return box.top;
    }
    return -1L;
  };
  const LONG wide = fieldTop();
  ASSERT_GE(wide, 0);
  EXPECT_EQ(wide, EvaluateNumber(window, "return document.getElementById('field').offsetTop"));
  SCROLLINFO bar = {sizeof(bar), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(view, SB_VERT, &bar);
  EXPECT_EQ(bar.nPage, 0u) << "a bar on a page that fits";

  SetWindowPos(window, nullptr, 0, 0, 160, 300, SWP_NOMOVE | SWP_NOZORDER);
  UpdateWindow(view);
  const LONG narrow = fieldTop();
  EXPECT_GT(narrow, wide);
  EXPECT_EQ(narrow, EvaluateNumber(window, "return document.getElementById('field').offsetTop"));
  bar = {sizeof(bar), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(view, SB_VERT, &bar);
  EXPECT_GT(bar.nPage, 0u) << "no bar on a page taller than its view";
  ClosePage(window);
  OleUninitialize();
}

}  // namespace
