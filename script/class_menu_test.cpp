// VYNMenu, echo, prompt and the message-box members from page script (the
// platform's JScript), driven on the Wine display with xdotool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "script/class_imagelist.h"
#include "script/class_menu.h"
#include "script/class_message_box.h"
#include "script/jscript_test_host.h"
#include "script/page_script_test_util.h"
#include "script/script_classes.h"
#include "ui/menu_test_support.h"
#include "ui/menu_window.h"
#include "ui/message_box.h"
#include "ui/window_test_support.h"

namespace {

using menu_test::CentreOf;
using menu_test::ClickCommand;
using menu_test::ItemCentre;
using menu_test::DriveWhile;
using menu_test::WaitForVisibleClass;

// Runs page script against the menu, alert, prompt and message-box objects on a real display and
// checks the answers the script gets back. SetUp publishes the class objects in the script host
// under global names, and TearDown closes the host before it gives up the last fixture-held
// object. Calls that open a modal window block the test's thread, so DriveWhile pairs them with a
// helper that waits for the window and returns shell commands for mouse and keyboard. Prompt and
// echo are also called straight through InvokeEx, with FunctionCall laying out the arguments as an
// engine would.
class MenuScriptTest : public ContainerWindowFixture {
 protected:
  void SetUp() override {
    ContainerWindowFixture::SetUp();
    CoInitialize(nullptr);
    GITCreate();
    RECT place = {50, 50, 320, 220};
    owner_ = Make(WB_VISIBLE, &place);
    ASSERT_NE(owner_, nullptr);
    ASSERT_TRUE(host_.Open()) << "no JScript engine";
    InstallMenuScriptClass();
    InstallMessageBoxScriptClasses();
    AddClass(L"VYNMenu", VYNMenuGetDispID, MenuObjectDispatch);
    AddClass(L"echo", VYNEchoGetDispID, EchoObjectDispatch);
    AddClass(L"prompt", VYNPromptGetDispID, PromptObjectDispatch);
    // The fixture keeps its own reference to this object until TearDown, whereas AddClass gives
    // its reference up at once and leaves the object to the host.
    external_ = CVYNDispatchEx::Create(L"VYNCC", owner_, MemberListResolver, ExternalMessageBoxDispatch, kDispNamed);
    host_.AddItem(L"external", external_);
    // R flattens an array answer to one string, so the elements 0 and 78 read "0|78". Null and
    // undefined elements join as empty text, which is why some expected strings have two bars side
    // by side.
    host_.Run(L"function R(a) { return new VBArray(a).toArray().join('|'); }");
  }
  void TearDown() override {
    // The pointer goes back to where the display started, through the
    // display itself, so that tests after these find it settled.
    std::string out;
    host_tools::RunHostShell("xdotool mousemove --sync 0 0", &out);
    PumpFor(50);
    // The host closes before CoUninitialize, because the engine and the objects it holds must be
    // released while COM is still up on this thread.
    host_.Close();
    if (external_) external_->Release();
    CoUninitialize();
    ContainerWindowFixture::TearDown();
  }
  void AddClass(const wchar_t* name, DispatchExNameResolver resolver, DispatchExCallback callback) {
    CVYNDispatchEx* object = CVYNDispatchEx::Create(name, owner_, resolver, callback, 0);
    host_.AddItem(name, object);
    // The caller's reference ends here, so from now on the object lives only as long as the host
    // holds it.
    object->Release();
  }
  // Runs an expression on this thread while a helper drives the display.
  std::wstring RunDriven(const std::wstring& expression, const char* windowClass,
                         const std::function<std::string(HWND)>& drive) {
    std::wstring text;
    // The first function blocks here until the script call returns, and the second supplies the
    // commands that end it. Both capture by reference, which works because DriveWhile is done
    // before text and drive go out of scope.
    output_ = DriveWhile([&] { text = host_.Text(expression); },
                         [&]() -> std::string {
                           HWND window = WaitForVisibleClass(windowClass);
                           // When the window does not show up, the helper sends no input, and the
                           // caller's check on the returned text reports the failure together with
                           // output_.
                           return window ? drive(window) : std::string();
                         });
    return text;
  }
  FakePage page_;
  JScriptHost host_;
  CVYNDispatchEx* external_ = nullptr;
  HWND owner_ = nullptr;
  std::string output_;
};

TEST_F(MenuScriptTest, APageBuildsAMenuAndGetsThePickedItem) {
  ASSERT_TRUE(host_.Run(L"var m = new VYNMenu('files');"
                        L"var a = m.AppendString('Abrir', -1);"
                        L"var b = m.AppendString('Salvar [x]', -1);"
                        L"m.AppendSeparator();"
                        L"var c = m.InsertString('Primeiro', 77, 0);"))
      << std::string(host_.Error().begin(), host_.Error().end());
  // An id of -1 leaves the choice to the menu. The separator and the explicit id 77 come later, so
  // the two automatic ids must follow each other directly.
  EXPECT_EQ(L"true", host_.Text(L"b == a + 1"));
  EXPECT_EQ(L"77", host_.Text(L"c"));
  std::wstring picked = RunDriven(L"R(m.Track(120, 120, null, 0, 'visible'))", kMenuWindowClassName, [](HWND menu) {
    POINT p = ItemCentre(menu, 2);  // "Salvar [x]" after the inserted item
    return ClickCommand(p.x, p.y);
  });
  // Track answers a status and the picked item's id. The id was assigned by the menu, so the
  // expected text is built from the script's own b.
  EXPECT_EQ(L"0|" + host_.Text(L"b"), picked) << output_;
  // A menu made with one argument measured itself.
  EXPECT_EQ(L"true", host_.Text(L"(function(){ var r = new VBArray(m.Track('calculatearea')).toArray(); "
                                L"return r[1].Width > 40 && r[1].Height > 40; })()"));
}

TEST_F(MenuScriptTest, MembersCheckTheirCallsAndADestroyedMenuAnswersTwo) {
  ASSERT_TRUE(host_.Run(L"var m = new VYNMenu('x', '', 0, 0, 'shadow');"));
  VARIANT ignored;
  EXPECT_FALSE(host_.Run(L"m.UpdateItem(1)", &ignored, true));
  EXPECT_FALSE(host_.Run(L"m.AppendString('only one')", &ignored, true));
  EXPECT_FALSE(host_.Run(L"m.Track(1,2,3,4,5,6,7)", &ignored, true));
  // There is a constructor form with two arguments and one with four, but none with three, so the
  // call has to raise a script error.
  EXPECT_FALSE(host_.Run(L"new VYNMenu('a', 'b', 1)", &ignored, true));
  EXPECT_EQ(L"0", host_.Text(L"m.Destroy()"));
  // After Destroy the script object still exists without its menu. Its members then answer the
  // plain number 2 instead of raising an error, unlike the wrong argument counts above.
  EXPECT_EQ(L"2", host_.Text(L"m.AppendString('a', 1)"));
  EXPECT_EQ(L"2", host_.Text(L"m.Track()"));
}

TEST_F(MenuScriptTest, AnImageListInTheObjectsPlaceBecomesTheItemsOwnImage) {
  // Only this test needs image lists, so the class is added here and not in SetUp.
  AddClass(L"VYNImageList", VYNImageListGetDispID, ImageListObjectDispatch);
  const std::string path = host_tools::TempFilePath("menu_item_image") + ".bmp";
  // A 48 by 16 picture cut into 16-pixel cells gives three cells, numbered 0 to 2, so 'icon=2'
  // below picks the last one.
  page_script_test::HostShell("convert -size 48x16 xc:red BMP3:'" + host_tools::UnixPathOf(path) + "'");
  ASSERT_TRUE(host_.Run(L"var images = new VYNImageList(" + page_script_test::Literal(path) + L", 16, 16);"
                        L"var m = new VYNMenu('icons');"
                        L"m.AppendString('Com imagem', 21, images, 7, 'tag', 'icon=2');"
                        L"m.AppendString('Sem celula', 22, images, 8);"
                        L"m.AppendString('Da faixa', 23, 'tag', 'icon=1');"))
      << std::string(host_.Error().begin(), host_.Error().end());
  VARIANT menu;
  // The variant holds a reference to the script object, which keeps the record behind it reachable
  // until VariantClear.
  ASSERT_TRUE(host_.Run(L"m", &menu, true));
  VMENUWINDOW* record = VYNMenuRecordOf(&menu);
  ASSERT_NE(nullptr, record);
  ASSERT_EQ(3u, record->items.size());
  // This is a bare pointer into the record's items, so it must not be used once the menu is
  // destroyed at the end of the test.
  const VYNMenuItem* own = record->items[0];
  ASSERT_TRUE(own->image.IsSet());
  EXPECT_EQ(nullptr, own->callback) << "an image list is told nothing";
  EXPECT_EQ(2, own->imageIndex);
  EXPECT_EQ(16, own->imageCellWidth);
  EXPECT_EQ(7, own->data);
  EXPECT_TRUE(record->items[1]->image.IsSet());
  // Without an icon option the item still takes the image and falls back to cell 0.
  EXPECT_EQ(0, record->items[1]->imageIndex);
  // The third item names a cell but passes no image list, so it keeps index 1 and has no image of
  // its own.
  EXPECT_FALSE(record->items[2]->image.IsSet());
  EXPECT_EQ(1, record->items[2]->imageIndex);
  // The items keep the image when the page lets its object go.
  ASSERT_TRUE(host_.Run(L"images = null; CollectGarbage();"));
  // Dropping the variable and collecting garbage frees the page's object, so a handle that is
  // still there shows that the item holds the image itself.
  EXPECT_NE(nullptr, own->image->handle);
  VariantClear(&menu);
  EXPECT_EQ(L"0", host_.Text(L"m.Destroy()"));
  DeleteFileA(path.c_str());
}

// echo and prompt are called as functions: the engine passes the implicit
// "this" as a named argument after the page's arguments.
class FunctionCall {
 public:
  FunctionCall(std::initializer_list<VARIANT> pageArgs) {
    // DISPPARAMS keeps arguments last to first, so the list is copied backwards. With "this" put
    // in front, a call (a, b) becomes this, b, a.
    for (auto it = pageArgs.end(); it != pageArgs.begin();) args_.push_back(*--it);
    VARIANT self;
    VariantInit(&self);
    args_.insert(args_.begin(), self);
    // The pointer is taken after the last insertion, since a growing vector may move its storage.
    // params_ also points at this object's own members, so a FunctionCall has to stay where it was
    // built.
    params_.rgvarg = args_.data();
    params_.cArgs = static_cast<UINT>(args_.size());
    params_.rgdispidNamedArgs = &named_;
    params_.cNamedArgs = 1;
  }
  ~FunctionCall() {
    // The arguments are copied bit by bit from the list, so this object is the one that frees the
    // strings made by Text.
    for (VARIANT& v : args_) VariantClear(&v);
  }
  DISPPARAMS* params() { return &params_; }

 private:
  std::vector<VARIANT> args_;
  DISPID named_ = DISPID_THIS;
  DISPPARAMS params_ = {};
};

VARIANT Text(const wchar_t* text) {
  VARIANT v;
  V_VT(&v) = VT_BSTR;
  // The returned variant owns the string, and whoever receives it must clear it. FunctionCall does
  // so for its arguments.
  V_BSTR(&v) = SysAllocString(text);
  return v;
}

VARIANT Number(LONG value) {
  VARIANT v;
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

TEST_F(MenuScriptTest, PromptAnswersTheTypedTextAndEchoTheButton) {
  CVYNDispatchEx* prompt = CVYNDispatchEx::Create(L"VYNPrompt", owner_, VYNPromptGetDispID, PromptObjectDispatch, 0);
  CVYNDispatchEx* echo = CVYNDispatchEx::Create(L"VYNEcho", owner_, VYNEchoGetDispID, EchoObjectDispatch, 0);
  auto call = [&](CVYNDispatchEx* object, FunctionCall& args, const std::function<std::string(HWND)>& drive) {
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = E_FAIL;
    // InvokeEx returns only when the box has closed, so hr and result are set before DriveWhile
    // ends. The caller has to clear the returned variant when it holds a string.
    output_ = DriveWhile(
        [&] { hr = object->InvokeEx(DISPID_VALUE, 0x409, DISPATCH_METHOD, args.params(), &result, nullptr, nullptr); },
        [&]() -> std::string {
          HWND box = WaitForVisibleClass(kMessageBoxWindowClassName);
          return box ? drive(box) : std::string();
        });
    EXPECT_EQ(S_OK, hr);
    return result;
  };
  std::string shownDefault;
  // The default is passed as a number, not text, to check that the edit line still shows "42".
  FunctionCall withDefault({Text(L"Seu nome?"), Number(42)});
  VARIANT typed = call(prompt, withDefault, [&](HWND box) {
    char text[32] = {};
    GetWindowTextA(GetDlgItem(box, kBoxInputId), text, sizeof(text));
    shownDefault = text;
    POINT p = CentreOf(GetDlgItem(box, kBoxInputId));
    // The click puts the caret in the edit line, End moves it behind "42", and two BackSpaces
    // remove both digits before the new text is typed. Return then closes the box.
    return ClickCommand(p.x, p.y) + "; xdotool key End BackSpace BackSpace; xdotool type --delay 30 'Ana'; xdotool key Return";
  });
  EXPECT_EQ("42", shownDefault);
  ASSERT_EQ(VT_BSTR, V_VT(&typed)) << output_;
  EXPECT_STREQ(L"Ana", V_BSTR(&typed));
  VariantClear(&typed);
  FunctionCall textOnly({Text(L"Seu nome?")});
  VARIANT cancelled = call(prompt, textOnly, [](HWND) { return std::string("sleep 0.2; xdotool key Escape"); });
  // Cancelling gives null and not an empty string, so a page can tell it from an empty answer.
  EXPECT_EQ(VT_NULL, V_VT(&cancelled)) << output_;
  std::string shownText;
  FunctionCall alert({Text(L"[b]n\u00e3o[/b] marca\u00e7\u00e3o")});
  VARIANT ok = call(echo, alert, [&](HWND box) {
    VYNMESSAGEBOX* record = MessageBoxRecordOfWindow(box);
    // The text is recorded only if the control carries the plain-text property, so the one
    // comparison below checks both the property and the unchanged message.
    if (record && GetPropA(GetDlgItem(box, kBoxTextId), kPropPlainText)) shownText = record->message;
    POINT p = CentreOf(GetDlgItem(box, kBoxFirstButtonId));
    return ClickCommand(p.x, p.y);
  });
  // The page's text is shown as it is, as plain text.
  EXPECT_EQ("[b]n\xE3o[/b] marca\xE7\xE3o", shownText);
  ASSERT_EQ(VT_BOOL, V_VT(&ok)) << output_;
  EXPECT_EQ(VARIANT_TRUE, V_BOOL(&ok));
  // This call still carries "this", so cArgs is 1 while the page's own count is 0 and must be
  // refused.
  FunctionCall none({});
  VARIANT ignored;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, prompt->InvokeEx(DISPID_VALUE, 0x409, DISPATCH_METHOD, none.params(), &ignored, nullptr, nullptr));
  FunctionCall tooMany({Text(L"a"), Text(L"b"), Text(L"c")});
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, prompt->InvokeEx(DISPID_VALUE, 0x409, DISPATCH_METHOD, tooMany.params(), &ignored, nullptr, nullptr));
  prompt->Release();
  echo->Release();
}

TEST_F(MenuScriptTest, TheMessageBoxMemberAnswersButtonTextAndCheckState) {
  std::wstring modal = RunDriven(
      L"R(external.VYNMessageBox(0, 'T', '', 'Nome?', 0x20101, 'EDIT, -1, 20, 0, \"\"', 'Lembrar', '', '', '', '', '', '', 5))",
      kMessageBoxWindowClassName, [](HWND box) {
        POINT check = CentreOf(GetDlgItem(box, kBoxCheckId));
        POINT input = CentreOf(GetDlgItem(box, kBoxInputId));
        RECT r;
        GetWindowRect(GetDlgItem(box, kBoxCheckId), &r);
        // The click lands six pixels inside the left edge, where the check square is, at the
        // control's middle height.
        return ClickCommand(r.left + 6, check.y) + "; " + ClickCommand(input.x, input.y) +
               "; xdotool type --delay 30 'Bia'; xdotool key Return";
      });
  // The parts are the status, the button number, the typed text and the check state.
  EXPECT_EQ(L"0|1|Bia|true", modal) << output_;
  // Modeless: a handle at once; the typed value is read while it is open.
  ASSERT_TRUE(host_.Run(L"var h = new VBArray(external.VYNMessageBox(0, 'T', '', 'M', 0x2000, 'EDIT, 100, 20, 0, \"pre\"', "
                        L"'', '', '', '', '', '', '', 'v')).toArray()[1];"));
  // The replace drops the container element behind the status, so "0||T" becomes "0|T". The style
  // 0x2000 reads back as 8192, and the image that was passed empty reads back as "alert".
  EXPECT_EQ(L"0|T||M|8192|EDIT, 100, 20, 0, \"pre\"||||||alert|v|",
            host_.Text(L"R(external.VYNGetMessageBoxInfo(h)).replace(/^0\\|[^|]*\\|/, '0|')"));
  // No button has been pressed and there is no check box, so both numbers are 0, while the text is
  // what the edit line holds at this moment.
  EXPECT_EQ(L"0||0|0|pre", host_.Text(L"R(external.VYNGetMessageBoxReturnInfo(h))"));
  EXPECT_EQ(L"0", host_.Text(L"R(external.VYNSetMessageBoxInfo(h, 'noimage', true))"));
  // A plain number is no handle object, so the member answers 2 without a script error.
  EXPECT_EQ(L"2", host_.Text(L"R(external.VYNGetMessageBoxInfo(5))"));
  HWND box = FindWindowA(kMessageBoxWindowClassName, nullptr);
  ASSERT_NE(nullptr, box);
  DestroyWindow(box);
  // The script still holds h, but the window it names is gone, so the lookup finds no record and
  // the answer is 2.
  EXPECT_EQ(L"2", host_.Text(L"R(external.VYNGetMessageBoxReturnInfo(h))"));
  VARIANT ignored;
  // This member takes exactly fourteen arguments, and a wrong count is a script error, not an
  // answer of 2.
  EXPECT_FALSE(host_.Run(L"external.VYNMessageBox(1, 2)", &ignored, true));
  // A page object without a container opens no box.
  CVYNDispatchEx* orphan = CVYNDispatchEx::Create(L"VYNCC", nullptr, MemberListResolver, ExternalMessageBoxDispatch,
                                                  kDispNamed);
  host_.AddItem(L"orphan", orphan);
  orphan->Release();
  EXPECT_EQ(L"2", host_.Text(L"R(orphan.VYNMessageBox(0, 'T', '', 'M', 0, '', '', '', '', '', '', '', '', 0))"));
}

}  // namespace
