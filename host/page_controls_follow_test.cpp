// The system controls over a page's form fields follow script changes to
// the tree even when the script itself has the page laid out again (by
// reading an element's box) before the view paints.
#include <gtest/gtest.h>

#include <string>

#include "host/page_host.h"
#include "host/page_host_test_support.h"

namespace {

TEST(PageControlsFollow, AFieldShownAndATextAreaFilledByAScriptThatReadsBoxesGetTheirControls) {
  PageHostTestSetUp();
  PageFolder folder;
  folder.Write("panel.htm",
               "<html><body style=\"margin: 0\"><div id=\"panel\" style=\"display: none\">"
               "<input id=\"late\" style=\"width: 120px; height: 22px\"></div>"
               "<textarea id=\"notes\" style=\"width: 200px; height: 60px\"></textarea></body></html>");
  HWND window = OpenPage(folder.Url("panel.htm"), WB_ALLOWSVYN | WB_VISIBLE);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitPageReady(window));
  SetWindowPos(window, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  HWND view = FindIEServerWindow(window);
  ASSERT_TRUE(view);
  UpdateWindow(view);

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

}  // namespace
