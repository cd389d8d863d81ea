// Message boxes: input descriptions, buttons, typed text, placement and
// the skinned look (xdotool and ImageMagick against the Wine display).
#include "ui/message_box.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/text.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "testing/message_pump.h"
#include "testing/peer_skip.h"
#include "testing/test_files.h"
#include "ui/menu_look.h"
#include "ui/menu_test_support.h"
#include "ui/message_box_parts.h"
#include "ui/motion.h"
#include "ui/skin_test_support.h"
#include "ui/window_operations.h"
#include "ui/window_test_support.h"
#include "ui/window_object.h"

namespace {

using menu_test::CentreOf;
using menu_test::ClickCommand;
using menu_test::DriveWhile;
using menu_test::WaitForVisibleClass;

TEST(MessageBoxInput, DescriptionsAreReadFieldByField) {
  struct Case {
    const char* text;
    const char* type;
    LONG width, height;
    DWORD style;
    bool complete;
    const char* value;
  } cases[] = {
      {"EDIT, -1, 20, 0, \"abc\"", "EDIT", -1, 20, 0, true, "abc"},
      {"edit,200,30,32,", "EDIT", 200, 30, 32, true, ""},
      {"COMBO, -2, 24, 0, a, b, \"c,true\"", "COMBOBOX", -2, 24, 0, true, "a, b, \"c,true\""},
      {"T,1,2,3,x", "TRACKBAR", 1, 2, 3, true, "x"},
      {", 5, 6, 0, page.htm", "WEBBROWSER", 5, 6, 0, true, "page.htm"},
      // No fourth comma: no control, but the size read so far counts.
      {"EDIT, 200, 30, 0", "EDIT", 200, 30, 0, false, nullptr},
      {"EDIT, 200", "EDIT", 0, 0, 0, false, nullptr},
      {"NOPE, 1, 2, 3, v", "", 1, 2, 3, true, "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MessageBoxInputSpec entry;
    MessageBoxParseInput(c.text, &entry);
    EXPECT_STREQ(c.type, entry.type);
    EXPECT_EQ(c.width, entry.width);
    EXPECT_EQ(c.height, entry.height);
    EXPECT_EQ(c.style, entry.style);
    EXPECT_EQ(c.complete, entry.complete);
    if (c.value) EXPECT_STREQ(c.value, entry.value);
    else EXPECT_EQ(nullptr, entry.value);
    MemFree(entry.value);
  }
  // A numeric field far longer than any number is cut, not overrun.
  std::string longField = "EDIT, " + std::string(5000, '7') + ", 1, 0, v";
  MessageBoxInputSpec entry;
  MessageBoxParseInput(longField.c_str(), &entry);
  EXPECT_TRUE(entry.complete);
  MemFree(entry.value);
  EXPECT_TRUE(IsDirectImageReference("C:\\a.png"));
  EXPECT_TRUE(IsDirectImageReference("vyn://x/a.png"));
  EXPECT_TRUE(IsDirectImageReference("www.example.org/a.png"));
  EXPECT_FALSE(IsDirectImageReference("alert"));
}

TEST(MessageBoxAlert, TheHeadingComesFirstAndTabsGo) {
  EXPECT_EQ("Erro\r\n\r\nlinha 1", FormatAlertText("Erro", "linha\t 1"));
  EXPECT_EQ("semtitulo", FormatAlertText(nullptr, "sem\ttitulo"));
  EXPECT_EQ("", FormatAlertText(nullptr, nullptr));
}

class MessageBoxTest : public ContainerWindowFixture {
 protected:
  void SetUp() override {
    ContainerWindowFixture::SetUp();
    RECT place = {60, 60, 420, 300};
    owner_ = Make(WB_VISIBLE, &place);
    ASSERT_NE(owner_, nullptr);
    PumpFor(50);
  }
  // Shows a modal box while a helper thread drives the display.
  LONG Show(MessageBoxRequest request, const std::function<std::string(HWND)>& drive, MessageBoxAnswer* answer) {
    LONG result = -1;
    output_ = DriveWhile([&] { result = VYNShowMessageBox(request, answer); },
                         [&]() -> std::string {
                           HWND box = WaitForVisibleClass(kMessageBoxWindowClassName);
                           return box ? drive(box) : std::string();
                         });
    return result;
  }
  LONG DriveWhileShown(const MessageBoxRequest& request, const std::function<std::string(HWND)>& drive) {
    return Show(request, drive, nullptr);
  }
  FakePage page_;
  HWND owner_ = nullptr;
  std::string output_;
};

TEST_F(MessageBoxTest, TheButtonPressedIsTheAnswer) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Salvar as [b]altera\xE7\xF5" "es[/b]?";
  request.style = 3;  // Sim, Não, Cancelar
  std::string labels;
  MessageBoxAnswer answer;
  LONG result = Show(request, [&](HWND box) {
    char text[64];
    for (int id : {kBoxThirdButtonId, kBoxSecondButtonId, kBoxFirstButtonId}) {
      GetWindowTextA(GetDlgItem(box, id), text, sizeof(text));
      labels += std::string(text) + "|";
    }
    POINT p = CentreOf(GetDlgItem(box, kBoxSecondButtonId));
    return ClickCommand(p.x, p.y);
  }, &answer);
  EXPECT_EQ("Sim|N\xE3o|Cancelar|", labels);
  EXPECT_EQ(7, result) << output_;
  EXPECT_EQ(nullptr, answer.text);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(MessageBoxTest, TypedTextComesBackAlsoFromAPasswordField) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Senha:";
  request.style = 0x20101;
  request.input = "EDIT, -1, 20, 32, \"\"";  // ES_PASSWORD
  request.checkBox = "Lembrar,true";
  MessageBoxAnswer answer;
  LONG result = Show(request, [&](HWND box) {
    POINT p = CentreOf(GetDlgItem(box, kBoxInputId));
    return ClickCommand(p.x, p.y) + "; xdotool type --delay 30 'segredo 42'; xdotool key Return; echo rc=$?";
  }, &answer);
  EXPECT_EQ(1, result) << output_;
  ASSERT_NE(nullptr, answer.text);
  EXPECT_STREQ("segredo 42", answer.text);
  EXPECT_EQ(1, answer.checkState);
  MessageBoxFreeText(answer.text);
}

// What was typed into a box (a password may be) is cleared before its block
// is freed, in the box's record and in the answer's copy.
TEST(MessageBoxText, ATypedTextIsClearedBeforeItsBlockGoes) {
  char* typed = StrDuplicate("segredo 42", 0);
  ASSERT_NE(nullptr, typed);
  EXPECT_EQ(typed, MessageBoxWipeText(typed));
  for (size_t i = 0; i < sizeof("segredo 42") - 1; ++i) EXPECT_EQ(0, typed[i]) << i;
  MemFree(typed);
  EXPECT_EQ(nullptr, MessageBoxWipeText(nullptr));
  MessageBoxFreeText(nullptr);
  MessageBoxFreeText(StrDuplicate("outro", 0));
}

TEST_F(MessageBoxTest, EscapeAndCloseRequestsAnswerEightOrTheirCode) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "x";
  request.style = 1;
  EXPECT_EQ(8, Show(request, [](HWND) { return std::string("xdotool key Escape; echo rc=$?"); }, nullptr)) << output_;
  // Close requests from the program itself (no display needed).
  request.flags = kBoxFlagAsync;
  MessageBoxAnswer answer;
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  ASSERT_TRUE(IsWindow(answer.box));
  VYNMESSAGEBOX* record = MessageBoxRecordOfWindow(answer.box);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(kBoxFlagAsync, record->flags);
  PostMessageA(answer.box, CMSG_CLOSEWINDOW, 6, 0);
  PumpUntil([&] { return !IsWindow(answer.box); });
  EXPECT_FALSE(IsWindow(answer.box));
  // Escape and the buttons ask as the user: a window object that refuses
  // close posting keeps the box; the program's own request still closes it.
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  {
    WindowPointer object;
    VYNGetWindowObject(answer.box, &object);
    ASSERT_TRUE(object.IsSet());
    SetWindowObjectBits(&object->stateA, WSA_NOCLOSEPOST);
  }
  SendMessageA(answer.box, WM_COMMAND, IDCANCEL, 0);
  SendMessageA(answer.box, WM_COMMAND, kBoxFirstButtonId, 0);
  PumpFor(100);
  EXPECT_TRUE(IsWindow(answer.box));
  PostMessageA(answer.box, CMSG_CLOSEWINDOW, 6, 0);
  PumpUntil([&] { return !IsWindow(answer.box); });
  EXPECT_FALSE(IsWindow(answer.box));
  // A modal box whose loop is told to quit is gone before its record.
  HWND seen = nullptr;
  PostQuitMessage(0);
  request.flags = 0;
  LONG quitResult = VYNShowMessageBox(request, nullptr);
  seen = FindWindowA(kMessageBoxWindowClassName, nullptr);
  EXPECT_EQ(0, quitResult);
  EXPECT_EQ(nullptr, seen);
  DiscardMessages();
}

TEST_F(MessageBoxTest, ThePageHearsOpenAndCloseAndCanRefuseTheBox) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "aviso";
  request.callbackName = "OnBox";
  request.style = kBoxStyleAppModal;
  request.flags = kBoxFlagAsync;
  MessageBoxAnswer answer;
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  // Every other window of the process waits while the box is open.
  EXPECT_FALSE(IsWindowEnabled(owner_));
  ASSERT_EQ(1, page_.Count("OnBox"));
  const FakePage::Call* open = page_.Last("OnBox");
  ASSERT_EQ(2u, open->args.size());
  EXPECT_STREQ(L"VYNMessageBoxOpen", V_BSTR(&open->args[1]));
  DestroyWindow(answer.box);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  ASSERT_EQ(2, page_.Count("OnBox"));
  EXPECT_STREQ(L"VYNMessageBoxClose", V_BSTR(&page_.Last("OnBox")->args[1]));
  // A page that cancels the open notice gets a box that closes at once.
  page_.Answer("OnBox", VYNACTION_CANCEL);
  request.flags = 0;
  request.style = 0;
  EXPECT_EQ(kBoxResultClosed, VYNShowMessageBox(request, nullptr));
}

TEST_F(MessageBoxTest, InputControlsFollowTheirDescription) {
  struct Case {
    const char* input;
    const char* className;  // "" for no control
    const char* collected;  // the answer text read from the box, null for none
  } cases[] = {
      {"EDIT, -1, 20, 0, \"valor\"", "Edit", "valor"},
      {"COMBOBOX, -2, 24, 0, um, dois, \"tres,true\"", "ComboBox", "2"},
      {"COMBOBOX, 120, 24, 0, um, dois", "ComboBox", "0"},
      {"TRACKBAR, 100, 30, 0, 77", "msctls_trackbar32", nullptr},
      {"EDIT, 200, 30, 0", "", nullptr},  // no value field: no control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    MessageBoxRequest request;
    request.owner = owner_;
    request.message = "entrada";
    request.input = c.input;
    request.flags = kBoxFlagAsync | kBoxFlagHidden;
    MessageBoxAnswer answer;
    ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
    HWND input = GetDlgItem(answer.box, kBoxInputId);
    char className[64] = {};
    if (input) GetClassNameA(input, className, sizeof(className));
    EXPECT_EQ(0, lstrcmpiA(c.className, className)) << className;
    if (strcmp(c.className, "msctls_trackbar32") == 0) {
      EXPECT_EQ(10, SendMessageA(input, TBM_GETPOS, 0, 0));
    }
    VYNMESSAGEBOX* record = MessageBoxRecordOfWindow(answer.box);
    ASSERT_NE(nullptr, record);
    VYNMessageBoxCollectInput(answer.box);
    if (c.collected) EXPECT_STREQ(c.collected, record->resultText);
    else EXPECT_EQ(nullptr, record->resultText);
    // Room is kept for an input even when no control could be made.
    RECT box;
    GetWindowRect(answer.box, &box);
    EXPECT_GE(box.bottom - box.top, 20 + 30);
    DestroyWindow(answer.box);
  }
}

TEST_F(MessageBoxTest, TheDetailsPopupOpensUnderItsButtonAndCloses) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Falha";
  request.details = "Detalhes, \"c\xF3" "digo 503\"";
  std::string shown, closeLabel;
  HWND popup = nullptr;
  LONG result = DriveWhileShown(request, [&](HWND box) {
    HWND details = GetDlgItem(box, kBoxDetailsId);
    if (!details) return std::string();
    POINT p = CentreOf(details);
    std::string out;
    host_tools::RunHostShell(ClickCommand(p.x, p.y), &out);
    // The popup is the dialog "MESSAGEBOXDETAILS" of the box.
    popup = WaitForVisibleClass("#32770", 5000);
    if (!popup) return std::string();
    char text[64] = {};
    GetWindowTextA(GetDlgItem(popup, 5000), text, sizeof(text));
    shown = text;
    GetWindowTextA(GetDlgItem(popup, 5100), text, sizeof(text));
    closeLabel = text;
    POINT close = CentreOf(GetDlgItem(popup, 5100));
    return ClickCommand(close.x, close.y) + "; sleep 0.3; xdotool key Escape";
  });
  EXPECT_EQ("c\xF3" "digo 503", shown) << output_;
  EXPECT_EQ("Fechar", closeLabel);
  EXPECT_EQ(kBoxResultClosed, result);
  EXPECT_NE(popup, nullptr);
  EXPECT_FALSE(IsWindow(popup));
}

// A details text much longer than the box's message still fits its popup.
TEST_F(MessageBoxTest, TheDetailsPopupIsSizedForItsOwnText) {
  const std::string details = "O servidor respondeu 503 Service Unavailable ao registro da conta principal";
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Falha";
  const std::string detailsField = "Detalhes, \"" + details + "\"";
  request.details = detailsField.c_str();
  std::string shown;
  LONG labelWidth = 0, labelHeight = 0;
  SIZE needed = {};
  LONG result = DriveWhileShown(request, [&](HWND box) {
    HWND button = GetDlgItem(box, kBoxDetailsId);
    if (!button) return std::string();
    POINT p = CentreOf(button);
    std::string out;
    host_tools::RunHostShell(ClickCommand(p.x, p.y), &out);
    HWND popup = WaitForVisibleClass("#32770", 5000);
    if (!popup) return std::string();
    HWND label = GetDlgItem(popup, 5000);
    char text[256] = {};
    GetWindowTextA(label, text, sizeof(text));
    shown = text;
    RECT area = {};
    GetClientRect(label, &area);
    labelWidth = area.right;
    labelHeight = area.bottom;
    // What the label needs on one line in its own font.
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
    RECT measure = {0, 0, 0, 0};
    DrawTextA(dc, text, -1, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    needed = SIZE{measure.right, measure.bottom};
    POINT close = CentreOf(GetDlgItem(popup, 5100));
    return ClickCommand(close.x, close.y) + "; sleep 0.3; xdotool key Escape";
  });
  EXPECT_EQ(details, shown) << output_;
  EXPECT_GT(needed.cx, 200);
  EXPECT_GE(labelWidth, needed.cx);
  EXPECT_GE(labelHeight, needed.cy);
  EXPECT_EQ(kBoxResultClosed, result);
}

// The box's controls take the skins of their Mirel classes: the buttons
// "#messagebox.button" (which draws the label, its insets the margins), the
// edit line "#messagebox.edit" (its frame), the drop-down list
// "#messagebox.combobox" (its insets widen a list sized for its items).
TEST_F(MessageBoxTest, TheControlsTakeTheSkinsOfTheirClasses) {
  SkinFromClass boxSkin(OneLayerSkinKeys("30343C", nullptr, "8,8,8,8"), "box_classes");
  SkinFromClass buttonSkin(OneLayerSkinKeys("2080C0", nullptr, "30,0,30,0"), "box_button");
  SkinFromClass editSkin(OneLayerSkinKeys("FFFFFF", "C02040"), "box_edit");
  SkinFromClass comboSkin(OneLayerSkinKeys("FFFFFF", nullptr, "10,0,10,0"), "box_combo");
  ASSERT_EQ(1, DefineMacro("boxbuttonword", "Confirmar"));
  const char* kEdit = "EDIT, 200, 20, 0, \"texto\"";
  const char* kCombo = "COMBOBOX, -2, 24, 0, um, dois, tres";
  auto open = [&](const char* input) {
    MessageBoxRequest request;
    request.owner = owner_;
    request.message = "Classes";
    request.style = 1;  // Cancelar, OK
    request.first = "%boxbuttonword% agora";
    request.input = input;
    request.flags = kBoxFlagAsync;
    MessageBoxAnswer answer;
    EXPECT_EQ(1, VYNShowMessageBox(request, &answer));
    PumpFor(100);
    return answer.box;
  };
  auto comboWidth = [&](HWND box) {
    RECT place = {};
    GetWindowRect(GetDlgItem(box, kBoxInputId), &place);
    return place.right - place.left;
  };
  HWND plain = open(kCombo);
  ASSERT_TRUE(plain);
  const LONG plainComboWidth = comboWidth(plain);
  SkinPointer none;
  EXPECT_FALSE(ActiveWindowSkin(GetDlgItem(plain, kBoxFirstButtonId), &none));
  EXPECT_FALSE(GetPropA(GetDlgItem(plain, kBoxInputId), "TRANSPARENT"));
  DestroyWindow(plain);

  menu_test::ClassSkinInstaller classes({{"#messagebox", boxSkin.get()},
                                         {"#messagebox.button", buttonSkin.get()},
                                         {"#messagebox.edit", editSkin.get()},
                                         {"#messagebox.combobox", comboSkin.get()}});
  HWND box = open(kEdit);
  ASSERT_TRUE(box);
  HWND first = GetDlgItem(box, kBoxFirstButtonId);
  char label[64] = {};
  GetWindowTextA(first, label, sizeof(label));
  EXPECT_STREQ("Confirmar agora", label) << "the label's macros are expanded";
  SkinPointer skin;
  ASSERT_TRUE(ActiveWindowSkin(first, &skin));
  EXPECT_STREQ("Confirmar agora", skin->label.text.Get());
  EXPECT_TRUE(GetPropA(first, "TRANSPARENT"));
  RECT button = {};
  GetClientRect(first, &button);
  const SIZE text = MenuTextMeasure(label, MenuDefaultFontFace(), MenuDefaultFontSize(), 0);
  EXPECT_EQ(std::max<LONG>(80, 60 + text.cx), button.right) << "the skin's insets are the button's margins";
  // The button shows its skin (its back colour), the edit line the frame
  // of its class.
  auto pixel = [](HWND window, LONG x, LONG y) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    ScopedWindowDC dc(window);
    return GetPixel(dc.get(), x, y);
  };
  EXPECT_EQ(RGB(0x20, 0x80, 0xC0), pixel(first, 3, 3));
  HWND edit = GetDlgItem(box, kBoxInputId);
  SkinPointer editBound;
  EXPECT_TRUE(ActiveWindowSkin(edit, &editBound));
  EXPECT_TRUE(GetPropA(edit, "TRANSPARENT"));
  EXPECT_EQ(RGB(0xC0, 0x20, 0x40), pixel(edit, 0, 0));
  DestroyWindow(box);

  box = open(kCombo);
  ASSERT_TRUE(box);
  HWND combo = GetDlgItem(box, kBoxInputId);
  SkinPointer comboBound;
  EXPECT_TRUE(ActiveWindowSkin(combo, &comboBound));
  EXPECT_TRUE(GetPropA(combo, "TRANSPARENT"));
  EXPECT_EQ(plainComboWidth + 20, comboWidth(box)) << "the list is widened by its skin's insets";
  DestroyWindow(box);
  DefineMacro("boxbuttonword", "");
}

// A box shows the title it is given, its macros expanded; without one it
// is titled "Aten\xE7\xE3o". A child box has no title of its own: it keeps
// "Aten\xE7\xE3o" whatever it is given.
TEST_F(MessageBoxTest, ABoxShowsTheTitleItIsGiven) {
  DefineMacro("boxtitleword", "Discador");
  const struct {
    const char* title;
    DWORD flags;
    const char* shown;
  } cases[] = {{"Aviso do %boxtitleword%", 0, "Aviso do Discador"},
               {nullptr, 0, "Aten\xE7\xE3o"},
               {"Aviso do %boxtitleword%", kBoxFlagChildModal, "Aten\xE7\xE3o"},
               {nullptr, kBoxFlagChildModal, "Aten\xE7\xE3o"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + (c.flags ? " (child)" : ""));
    MessageBoxRequest request;
    request.owner = owner_;
    request.message = "Continuar?";
    request.title = c.title;
    request.flags = kBoxFlagAsync | kBoxFlagHidden | c.flags;
    MessageBoxAnswer answer;
    ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
    char title[64] = {};
    GetWindowTextA(answer.box, title, sizeof(title));
    EXPECT_STREQ(c.shown, title);
    DestroyWindow(answer.box);
  }
  DefineMacro("boxtitleword", "");
}

// A child box lives in its owner's window without a window object of its
// own: the page hears no open or close notice of it and it takes no icons;
// it still blocks its owner and closes on a close request.
TEST_F(MessageBoxTest, AChildBoxHasNoWindowObjectNoticesOrIcons) {
  for (const DWORD childModal : {0ul, static_cast<unsigned long>(kBoxFlagChildModal)}) {
    SCOPED_TRACE(childModal ? "child" : "top-level");
    const int heardBefore = page_.Count("OnBox");
    MessageBoxRequest request;
    request.owner = owner_;
    request.message = "aviso";
    request.callbackName = "OnBox";
    request.flags = kBoxFlagAsync | childModal;
    MessageBoxAnswer answer;
    ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
    WindowPointer object;
    VYNGetWindowObject(answer.box, &object);
    EXPECT_EQ(!childModal, object.IsSet());
    EXPECT_EQ(childModal ? 0 : 1, page_.Count("OnBox") - heardBefore);
    EXPECT_EQ(!childModal, SendMessageA(answer.box, WM_GETICON, ICON_BIG, 0) != 0);
    if (childModal) {
      EXPECT_NE(nullptr, GetPropA(owner_, kPropDisableUserInput));
    }
    PostMessageA(answer.box, CMSG_CLOSEWINDOW, 0, 0);
    PumpUntil([&] { return !IsWindow(answer.box); });
    EXPECT_FALSE(IsWindow(answer.box));
    EXPECT_EQ(childModal ? 0 : 2, page_.Count("OnBox") - heardBefore);
    EXPECT_EQ(nullptr, GetPropA(owner_, kPropDisableUserInput));
  }
}

// Without a skin the default button is the system's default push button;
// the other buttons, and every button of a skinned box, stay owner-drawn.
TEST_F(MessageBoxTest, TheUnskinnedDefaultButtonIsADefaultPushButton) {
  SkinFromClass skin(OneLayerSkinKeys("30343C", nullptr, "8,8,8,8"), "box_default");
  for (const bool skinned : {false, true}) {
    SCOPED_TRACE(skinned ? "skinned" : "plain");
    std::unique_ptr<menu_test::ClassSkinInstaller> installed;
    if (skinned) installed.reset(new menu_test::ClassSkinInstaller("#messagebox", skin.get()));
    MessageBoxRequest request;
    request.owner = owner_;
    request.message = "Salvar?";
    request.style = 3 | 0x100;  // Sim, N\xE3o, Cancelar; N\xE3o the default
    request.flags = kBoxFlagAsync | kBoxFlagHidden;
    MessageBoxAnswer answer;
    ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
    auto type = [&](int id) { return GetWindowLongPtrA(GetDlgItem(answer.box, id), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(skinned ? BS_OWNERDRAW : BS_DEFPUSHBUTTON, type(kBoxSecondButtonId));
    EXPECT_EQ(BS_OWNERDRAW, type(kBoxFirstButtonId));
    EXPECT_EQ(BS_OWNERDRAW, type(kBoxThirdButtonId));
    EXPECT_EQ(kBoxSecondButtonId, static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(answer.box, "DEFAULTBUTTON"))));
    DestroyWindow(answer.box);
  }
}

TEST_F(MessageBoxTest, TheImageWordIsLookedUpInTheBoxSkin) {
  SkinFromClass skin(OneLayerSkinKeys("30343C", nullptr, nullptr,
                                      "\timage\r\n\t\tquestion: " + SkinFixture("skin-frame-corners.png") + "\r\n"),
                     "box_image");
  menu_test::ClassSkinInstaller classSkin("#messagebox", skin.get());
  struct Case {
    DWORD style;
    bool shown;
  } cases[] = {{4, true}, {4 | kBoxStyleNoImage, false}, {0, false}};  // set 0 asks for "alert": not in the skin
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    MessageBoxRequest request;
    request.owner = owner_;
    request.message = "Continuar?";
    request.style = c.style;
    request.flags = kBoxFlagAsync | kBoxFlagHidden;
    MessageBoxAnswer answer;
    ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
    HWND image = GetDlgItem(answer.box, kBoxImageId);
    EXPECT_EQ(c.shown, image != nullptr);
    if (image) {
      RECT imageRect, textRect;
      GetWindowRect(image, &imageRect);
      GetWindowRect(GetDlgItem(answer.box, kBoxTextId), &textRect);
      EXPECT_GT(imageRect.right - imageRect.left, 0);
      EXPECT_GE(textRect.left, imageRect.right);  // the message stands right of the image
    }
    DestroyWindow(answer.box);
  }
}

// A picture file of this run in the temporary folder.
std::string TempPicture(const char* name) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + "vyncc_box_" + name + "_" + std::to_string(GetCurrentProcessId()) + ".bmp";
}

// A hidden box showing the image of the word "image" whose value the skin's
// "image" section gives (`entry` is that line), with its skin installed
// while it lives.
struct ImageBox {
  ImageBox(HWND owner, const std::string& entry, const char* skinName)
      : skin(OneLayerSkinKeys("30343C", nullptr, nullptr, "\timage\r\n\t\timage: " + entry + "\r\n"), skinName),
        classSkin("#messagebox", skin.get()) {
    MessageBoxRequest request;
    request.owner = owner;
    request.message = "Imagem";
    request.image = "image";
    request.flags = kBoxFlagAsync | kBoxFlagHidden;
    if (VYNShowMessageBox(request, &answer) != 1) answer.box = nullptr;
  }
  HWND Image() const { return answer.box ? GetDlgItem(answer.box, kBoxImageId) : nullptr; }
  SkinFromClass skin;
  menu_test::ClassSkinInstaller classSkin;
  MessageBoxAnswer answer;
};

// An animated image (the reference asks for a motion) plays in the box one
// frame at a time: the image control is one frame large and shows the
// current frame, the next one after a step of the motion.
TEST_F(MessageBoxTest, AnAnimatedImageShowsOneFrameAtATime) {
  const std::string strip = TempPicture("motion");
  // Three frames of 20 x 20 one below the other: red, green, blue.
  const COLORREF frames[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  ASSERT_TRUE(WriteTestBitmap(strip, 20, 60, [&](LONG, LONG y) { return frames[y / 20]; }));
  ImageBox box(owner_, strip + ", motion vorient, 20, 20, 10, 0", "box_motion");
  MessageBoxAnswer& answer = box.answer;
  ASSERT_NE(nullptr, answer.box);
  HWND image = box.Image();
  ASSERT_NE(nullptr, image);
  RECT place = {};
  GetClientRect(image, &place);
  EXPECT_EQ(20, place.right);
  EXPECT_EQ(20, place.bottom);
  VYNMOTION* motion = VYNMotionOfWindow(image);
  ASSERT_NE(nullptr, motion);
  EXPECT_EQ(3, motion->frameCount);
  EXPECT_NE(0u, motion->timer);  // it plays
  auto shown = [&] {
    ScopedWindowDC screen(nullptr);
    ScopedMemoryDC memory(CreateCompatibleDC(screen.get()));
    ScopedGdiObject bitmap(CreateCompatibleBitmap(screen.get(), 20, 20));
    ScopedSelectObject selected(memory.get(), bitmap.get());
    SendMessageA(image, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.get()), PRF_CLIENT);
    return GetPixel(memory.get(), 10, 10);
  };
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(frames[step % 3], shown());
    VYNMotionStep(motion, motion->lastStep + static_cast<DWORD>(motion->interval));
  }
  // The playing image's static is one of the box's subclassed children too.
  EXPECT_NE(nullptr, GetPropA(image, "VYNWINDOWPARAM")) << "the animated image's static is not subclassed";
  // A second motion on a static that already plays one is shown still,
  // drawn by the box's painting of the subclassed static.
  SIZE size = {};
  ASSERT_TRUE(StaticImageAttach(image, (strip + ", motion vorient, 20, 20, 10, 0").c_str(), &size));
  EXPECT_EQ(60, size.cy);
  EXPECT_NE(nullptr, GetPropA(image, "VYNWINDOWPARAM")) << "the still image's static is not subclassed";
  DestroyWindow(answer.box);
  DeleteFileA(strip.c_str());
}

// A still image is drawn by the box's painting of its subclassed,
// owner-drawn static, not by the system's static.
TEST_F(MessageBoxTest, AStillImageIsDrawnFromItsSubclassedStatic) {
  const std::string still = TempPicture("still");
  ASSERT_TRUE(WriteTestBitmap(still, 24, 24, [](LONG, LONG) { return RGB(0, 0xC0, 0x40); }));
  ImageBox box(owner_, still, "box_still");
  MessageBoxAnswer& answer = box.answer;
  ASSERT_NE(nullptr, answer.box);
  HWND image = box.Image();
  ASSERT_NE(nullptr, image);
  EXPECT_NE(nullptr, GetPropA(image, "VYNWINDOWPARAM")) << "the static is not subclassed";
  EXPECT_EQ(SS_OWNERDRAW, GetWindowLongPtrA(image, GWL_STYLE) & SS_TYPEMASK);
  RECT place = {};
  GetClientRect(image, &place);
  EXPECT_EQ(24, place.right);
  EXPECT_EQ(24, place.bottom);
  ScopedWindowDC screen(nullptr);
  ScopedMemoryDC memory(CreateCompatibleDC(screen.get()));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(screen.get(), 24, 24));
  ScopedSelectObject selected(memory.get(), bitmap.get());
  SendMessageA(image, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.get()), PRF_CLIENT);
  EXPECT_EQ(RGB(0, 0xC0, 0x40), GetPixel(memory.get(), 12, 12));
  // On screen too: the static's own painting (WM_PAINT) shows the image.
  ShowWindow(answer.box, SW_SHOWNOACTIVATE);
  RedrawWindow(image, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  {
    ScopedWindowDC shown(image);
    EXPECT_EQ(RGB(0, 0xC0, 0x40), GetPixel(shown.get(), 12, 12)) << "painted on screen";
  }
  DestroyWindow(answer.box);
  DeleteFileA(still.c_str());
}

TEST_F(MessageBoxTest, AChildModalBoxBlocksOnlyItsOwnerAndStaysCentred) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "dentro";
  request.flags = kBoxFlagAsync | kBoxFlagChildModal;
  MessageBoxAnswer answer;
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  HWND box = answer.box;
  EXPECT_EQ(owner_, GetParent(box));
  EXPECT_NE(nullptr, GetPropA(owner_, kPropDisableUserInput));
  auto centred = [&] {
    RECT ownerClient, boxRect;
    GetClientRect(owner_, &ownerClient);
    GetWindowRect(box, &boxRect);
    MapWindowPoints(nullptr, owner_, reinterpret_cast<POINT*>(&boxRect), 2);
    return std::abs((ownerClient.right - (boxRect.right - boxRect.left)) / 2 - boxRect.left) <= 1;
  };
  EXPECT_TRUE(centred());
  // Sizing the owner is enough: its window procedure refits the box.
  SetWindowPos(owner_, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(centred());
  SetWindowPos(owner_, nullptr, 0, 0, 380, 260, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(centred());
  SetWindowPos(owner_, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  VYNWindowRelayoutOnSize(owner_);
  EXPECT_TRUE(centred());
  DestroyWindow(box);
  EXPECT_EQ(nullptr, GetPropA(owner_, kPropDisableUserInput));
  EXPECT_EQ(nullptr, GetPropA(owner_, kPropMessageBoxChildModal));
}

TEST_F(MessageBoxTest, ABoxIsTheModalChildOfItsOwnersWindowUntilItCloses) {
  WindowPointer ownerObject;
  VYNGetWindowObject(owner_, &ownerObject);
  ASSERT_TRUE(ownerObject.IsSet());
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "por cima";
  request.flags = kBoxFlagAsync;
  MessageBoxAnswer first, second;
  ASSERT_EQ(1, VYNShowMessageBox(request, &first));
  EXPECT_EQ(1, ownerObject->modalChildren);
  EXPECT_TRUE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));
  EXPECT_EQ(0, VYNWindowRequestClose(owner_)) << "the owner cannot be closed under its box";
  ASSERT_EQ(1, VYNShowMessageBox(request, &second));
  EXPECT_EQ(2, ownerObject->modalChildren);
  DestroyWindow(second.box);
  EXPECT_EQ(1, ownerObject->modalChildren);
  EXPECT_TRUE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));
  DestroyWindow(first.box);
  EXPECT_EQ(0, ownerObject->modalChildren);
  EXPECT_FALSE(HasWindowObjectBits(&ownerObject->options, WO_DENYCLOSE));

  // A box that leaves its owner free is nobody's modal child.
  request.style = kBoxStyleOwnerFree;
  ASSERT_EQ(1, VYNShowMessageBox(request, &first));
  EXPECT_EQ(0, ownerObject->modalChildren);
  DestroyWindow(first.box);
}

// A close request closes the box as the window layer closes windows: a box
// whose window may not close (a second box over it) stays, and closes with
// the request's result once it may.
TEST_F(MessageBoxTest, ACloseRequestClosesTheBoxAsTheWindowLayerCloses) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "baixo";
  request.flags = kBoxFlagAsync | kBoxFlagHidden;
  MessageBoxAnswer under, over;
  ASSERT_EQ(1, VYNShowMessageBox(request, &under));
  request.owner = under.box;
  request.message = "cima";
  ASSERT_EQ(1, VYNShowMessageBox(request, &over));
  WindowPointer object;
  VYNGetWindowObject(under.box, &object);
  ASSERT_TRUE(object.IsSet());
  PostMessageA(under.box, CMSG_CLOSEWINDOW, 6, 0);
  PumpFor(50);
  EXPECT_TRUE(IsWindow(under.box)) << "closed under the box over it";
  EXPECT_FALSE(HasWindowObjectBits(&object->stateB, WSB_DESTROYREQUESTED));
  DestroyWindow(over.box);
  PostMessageA(under.box, CMSG_CLOSEWINDOW, 6, 0);
  PumpFor(50);
  EXPECT_TRUE(HasWindowObjectBits(&object->stateB, WSB_DESTROYREQUESTED));
  EXPECT_FALSE(IsWindow(under.box));
}

TEST_F(MessageBoxTest, ABoxOverAWindowAtTheRightEdgeEndsAtTheMonitorEdge) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "borda";
  request.flags = kBoxFlagAsync | kBoxFlagHidden;
  MessageBoxAnswer answer;
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  const LONG screenW = GetSystemMetrics(SM_CXSCREEN);
  SetWindowPos(owner_, nullptr, screenW - 40, 100, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  VYNMessageBoxPlace(answer.box, owner_, kBoxFlagHidden);
  RECT boxRect;
  GetWindowRect(answer.box, &boxRect);
  POINT extent;
  VYNGetMonitorExtent(&extent, owner_);
  EXPECT_LE(boxRect.right, extent.x);
  EXPECT_GE(boxRect.left, 0);
  EXPECT_FALSE(IsWindowVisible(answer.box));
  DestroyWindow(answer.box);
}

TEST_F(MessageBoxTest, AHostedPageIsTheInputAndMayKeepTheBoxOpen) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Cadastro";
  request.style = 1;
  request.input = "WEBBROWSER, 200, 80, 0, \"vyn:/cadastro.htm\"";
  request.flags = kBoxFlagAsync | kBoxFlagHidden;
  MessageBoxAnswer answer;
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  HWND host = GetDlgItem(answer.box, kBoxInputId);
  ASSERT_NE(host, nullptr);
  EXPECT_NE(GetPropA(host, kPropHostedPage), nullptr);
  ContainerPointer hosted;
  VYNGetContainerOfWindow(host, &hosted);
  ASSERT_TRUE(hosted.IsSet());
  EXPECT_STREQ(hosted->url, "vyn:/cadastro.htm");
  EXPECT_TRUE(hosted->navigationState & 0x80);
  const HWND hostedWindow = hosted->hostWindow;
  RECT placed = {};
  GetWindowRect(host, &placed);
  EXPECT_EQ(placed.bottom - placed.top, 80);
  // The page says no once: the box stays; then it lets the box go.
  page_.Answer("VYNOnMessageBoxClosing", VYNACTION_CANCEL);
  PostMessageA(answer.box, CMSG_CLOSEWINDOW, 6, 0);
  PumpFor(50);
  EXPECT_TRUE(IsWindow(answer.box));
  page_.Answer("VYNOnMessageBoxClosing", VYNACTION_CONTINUE);
  PostMessageA(answer.box, CMSG_CLOSEWINDOW, 6, 0);
  PumpFor(50);
  EXPECT_FALSE(IsWindow(answer.box));
  EXPECT_EQ(page_.Count("VYNOnMessageBoxClosing"), 2);
  // Asked of the page that opened the box, about the hosted page.
  const FakePage::Call* asked = page_.Last("VYNOnMessageBoxClosing");
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->target, owner_);
  EXPECT_EQ(asked->source, hostedWindow);
  // The hosted page's container went with the box.
  EXPECT_FALSE(IsWindow(hosted->hostWindow));
}

TEST_F(MessageBoxTest, BoxesWithoutAHostedPageCloseWithoutAsking) {
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Nome:";
  request.input = "EDIT, 100, 20, 0, \"\"";
  request.flags = kBoxFlagAsync | kBoxFlagHidden;
  MessageBoxAnswer answer;
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  page_.Answer("VYNOnMessageBoxClosing", VYNACTION_CANCEL);
  PostMessageA(answer.box, CMSG_CLOSEWINDOW, 0, 0);
  PumpFor(50);
  EXPECT_FALSE(IsWindow(answer.box));
  EXPECT_EQ(page_.Count("VYNOnMessageBoxClosing"), 0);
}

// The button row: without a skin in the client area's last 34 pixels (4
// from the right) under the content; with a skin that frames the content at
// the bottom of its inset rectangle; with a skin whose inset rectangle is
// anchored to the bottom edge, at the top of that strip, with no room added.
TEST_F(MessageBoxTest, TheButtonRowStandsInTheBoxContentRectangle) {
  SkinFromClass framing(OneLayerSkinKeys("30343C", nullptr, "8,8,8,8"), "box_framing");
  SkinFromClass strip(OneLayerSkinKeys("30343C", nullptr, "10,-40,6,4"), "box_strip");
  const LONG textH = MenuTextMeasure("Linha", MenuDefaultFontFace(), MenuDefaultFontSize(), kMenuTextMarkup).cy;
  struct Case {
    const char* name;
    VYNBASESKIN* skin;
    LONG height;  // of the client area
    LONG rowTop;  // from the client area's bottom
    LONG rightGap;
  } cases[] = {{"plain", nullptr, 4 + textH + 30 + 4, 34, 4},
               {"framing", framing.get(), 8 + textH + 34 + 8, 38, 8},
               {"strip", strip.get(), 4 + textH + 4 + 40, 40, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<menu_test::ClassSkinInstaller> installed;
    if (c.skin) installed.reset(new menu_test::ClassSkinInstaller("#messagebox", c.skin));
    MessageBoxRequest request;
    request.owner = owner_;
    request.message = "Linha";
    request.style = kBoxStyleNoImage;  // "OK"
    request.flags = kBoxFlagAsync | kBoxFlagHidden;
    MessageBoxAnswer answer;
    ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
    RECT client = {};
    GetClientRect(answer.box, &client);
    EXPECT_EQ(client.bottom, c.height);
    RECT button = {};
    GetWindowRect(GetDlgItem(answer.box, kBoxFirstButtonId), &button);
    MapWindowPoints(nullptr, answer.box, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.top, client.bottom - c.rowTop);
    EXPECT_EQ(button.bottom - button.top, 30);
    EXPECT_EQ(button.right, client.right - c.rightGap);
    RECT text = {};
    GetWindowRect(GetDlgItem(answer.box, kBoxTextId), &text);
    MapWindowPoints(nullptr, answer.box, reinterpret_cast<POINT*>(&text), 2);
    EXPECT_LE(text.bottom, button.top) << "the message stands above the buttons";
    DestroyWindow(answer.box);
  }
}

// A skinned box is never narrower than its skin allows: the content is at
// least the skin's least width less the content insets.
TEST_F(MessageBoxTest, ASkinnedBoxIsAsWideAsItsSkinsLeastWidth) {
  SkinFromClass skin(OneLayerSkinKeys("30343C", nullptr, "8,8,8,8",
                                      "\textents\r\n\t\tmin\r\n\t\t\ttracking: 320, 0\r\n"),
                     "box_least");
  ASSERT_EQ(skin->minTrackSize.x, 320);
  menu_test::ClassSkinInstaller classSkin("#messagebox", skin.get());
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Ok";
  request.flags = kBoxFlagAsync | kBoxFlagHidden;
  MessageBoxAnswer answer;
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  RECT client = {};
  GetClientRect(answer.box, &client);
  EXPECT_EQ(client.right, 320);
  RECT text = {};
  GetWindowRect(GetDlgItem(answer.box, kBoxTextId), &text);
  EXPECT_EQ(text.right - text.left, 320 - 16);
  DestroyWindow(answer.box);
}

// The box shows its window object's icons: those of the window it opens
// over.
TEST_F(MessageBoxTest, TheBoxShowsTheIconsOfTheWindowItOpensOver) {
  WindowPointer ownerObject;
  VYNGetWindowObject(owner_, &ownerObject);
  ASSERT_TRUE(ownerObject.IsSet());
  ASSERT_TRUE(ownerObject->largeIcon.IsSet() && ownerObject->largeIcon->handle);
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Com \xED" "cone";
  request.flags = kBoxFlagAsync | kBoxFlagHidden;
  MessageBoxAnswer answer;
  ASSERT_EQ(1, VYNShowMessageBox(request, &answer));
  WindowPointer boxObject;
  VYNGetWindowObject(answer.box, &boxObject);
  ASSERT_TRUE(boxObject.IsSet());
  EXPECT_EQ(boxObject->largeIcon->handle, ownerObject->largeIcon->handle);
  EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageA(answer.box, WM_GETICON, ICON_BIG, 0)),
            ownerObject->largeIcon->handle);
  if (ownerObject->smallIcon.IsSet() && ownerObject->smallIcon->handle) {
    EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageA(answer.box, WM_GETICON, ICON_SMALL, 0)),
              ownerObject->smallIcon->handle);
  }
  DestroyWindow(answer.box);
}

TEST_F(MessageBoxTest, TheSkinnedBoxMatchesItsGoldenPicture) {
  if (!menu_test::HostHasTool("import") || !menu_test::HostHasTool("xdotool")) VYNCC_PEER_MISSING() << "no ImageMagick";
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\ttype: vector\r\n"
      "\t\tclient\r\n"
      "\t\t\tarea: 8,8,8,8\r\n"
      "\t\tstate\r\n"
      "\t\t\tdefault\r\n"
      "\t\t\t\tcolor\r\n"
      "\t\t\t\t\tback: 30343C\r\n"
      "\t\t\t\t\tline: A0A8B0\r\n"
      "\t\t\t\t\tfore: F0F0F0\r\n"
      "\tlayer2\r\n"
      "\t\ttype: vector\r\n"
      "\t\tstate\r\n"
      "\t\t\tdefault\r\n"
      "\t\t\t\tcolor\r\n"
      "\t\t\t\t\tfore: FFFFFF\r\n"
      "\t\t\t\t\tback: 506070\r\n"
      "\tstateset\r\n"
      "\t\tdefault\r\n"
      "\t\t\tlayer1\r\n",
      "box_look");
  menu_test::ClassSkinInstaller classSkin("#messagebox", skin.get());
  MessageBoxRequest request;
  request.owner = owner_;
  request.message = "Liga\xE7\xE3o encerrada.";
  request.style = 4;
  request.flags = kBoxFlagPlain;
  long difference = -2;
  std::string compareLog;
  RECT shown = {};
  LONG result = Show(request, [&](HWND box) {
    std::string out;
    host_tools::RunHostShell("xdotool mousemove 0 0; sleep 0.4", &out);
    shown = menu_test::ShownWindowArea(box);
    difference = menu_test::CompareWithGolden(shown, SkinFixture("message-box-skinned.png"), &compareLog);
    // The capture may take the box's activation away: a click on its text
    // gives it back before the key goes to it.
    POINT text = CentreOf(GetDlgItem(box, kBoxTextId));
    return ClickCommand(text.x, text.y) + "; sleep 0.3; xdotool key Escape";
  }, nullptr);
  EXPECT_EQ(8, result);
  EXPECT_GE(difference, 0) << output_ << compareLog;
  EXPECT_LE(difference, 60) << "pixels that differ from the golden picture";
}

}  // namespace
