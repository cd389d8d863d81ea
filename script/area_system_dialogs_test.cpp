// System area dialogs: the filter the dialog receives, the paths the page
// receives, and the colour picker.
#include <gtest/gtest.h>

#include <string>

#include "script/area_system_dialogs.h"
#include "script/class_test_util.h"
#include "script/script_test_support.h"
#include "testing/message_pump.h"

namespace {

class SystemDialogTest : public SystemAreaFixture<SystemDialogAreaDispatch> {};

TEST_F(SystemDialogTest, FiltersBecomeDescriptionAndPatternPairs) {
  struct Case {
    const char* page;
    std::string dialog;
  } cases[] = {
      {"Text:*.txt;All:*.*", std::string("Text\0*.txt\0All\0*.*\0\0", 20)},
      {"Images:*.png,*.jpg", std::string("Images\0*.png;*.jpg\0\0", 20)},
      {"", std::string()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.dialog, ConvertDialogFilter(c.page)) << c.page;
}

TEST_F(SystemDialogTest, SelectionsBecomeQuotedFullPaths) {
  const char several[] = "C:\\Data\0a.txt\0b.txt\0";
  EXPECT_EQ("\"C:\\Data\\a.txt\",\"C:\\Data\\b.txt\"",
            FileDialogResultText(several, sizeof(several), 0));
  const char root[] = "C:\\\0a.txt\0";
  EXPECT_EQ("\"C:\\a.txt\"", FileDialogResultText(root, sizeof(root), 0));
  const char single[] = "C:\\Data\\readme\0";
  EXPECT_EQ("\"C:\\Data\\readme\"", FileDialogResultText(single, sizeof(single), 0));
  const char withExtension[] = "C:\\Data\\a.txt\0";
  EXPECT_EQ("\"C:\\Data\\a.txt\"", FileDialogResultText(withExtension, sizeof(withExtension), 10));
}

TEST_F(SystemDialogTest, ColourPickerAnswersTheColourAndCountsAreChecked) {
  Var colour = Raw(15200, {Var::Int(0x00FF8000)});
  EXPECT_EQ(VT_UI4, colour.Type());
  EXPECT_EQ(0x00FF8000, colour.AsInt());
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeNumber(object_, 15201, DISPATCH_METHOD, {Var::Str(L"f")}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeNumber(object_, 15203, DISPATCH_METHOD, {Var::Str(L"f")}, &out));
}

// A function object the page gives as the call-back is held only while its
// dialog is open: a cancelled dialog lets it go (it is never called).
// The registration is revoked while the dialog's thread is still in OLE
// (a revoke after leaving it fails on Windows and keeps the function alive).
TEST_F(SystemDialogTest, ACancelledDialogLetsTheFunctionObjectGo) {
  FakeScript function(GetCurrentThreadId());
  const DWORD testThread = GetCurrentThreadId();
  volatile LONG releasedOutsideOle = 0;
  function.OnRelease([&] {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (GetCurrentThreadId() != testThread && FAILED(CoGetApartmentType(&type, &qualifier))) {
      InterlockedIncrement(&releasedOutsideOle);
    }
  });
  const LONG before = function.Refs();
  const wchar_t* const kTitles[] = {L"Abrir arquivo de teste", L"Pasta de teste"};
  for (const wchar_t* title : kTitles) {
    Var callback = Var::Object(&function);
    const bool folder = title == kTitles[1];
    Var answer = folder ? Raw(15203, {callback, Var::Str(title), Var::Str(L"Escolha"), Var::Int(0)})
                        : Raw(15201, {callback, Var::Str(title), Var::Str(L"Todos:*.*"), Var::Int(1),
                                      Var::Str(L""), Var::Int(0)});
    EXPECT_EQ(0, answer.AsInt());
    callback = Var();
    char text[128];
    WideCharToMultiByte(CP_ACP, 0, title, -1, text, sizeof(text), nullptr, nullptr);
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dialog = FindWindowA(nullptr, text)) != nullptr; })) << text;
    EXPECT_GT(function.Refs(), before) << "held while the dialog is open";
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PumpUntil([&] { return function.Refs() == before; })) << text << " refs " << function.Refs();
    EXPECT_EQ(0u, function.CallCount());
    EXPECT_EQ(0, releasedOutsideOle) << text;
  }
  function.OnRelease(nullptr);
}

}  // namespace
