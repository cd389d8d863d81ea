// The sample dialer as a person uses it: VYNCC.exe is started with the
// sample package under Xvfb, and xdotool clicks and types where the page's
// elements lie (the page writes their boxes to the program's log once it
// has loaded). The screen is read with ImageMagick's import; the account
// registers with kamailio on loopback and calls baresip, registered there
// as the number that is dialled. The settings live in the user's
// application data folder; each test keeps what a user had there and puts
// it back afterwards.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "app/thread_times_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "script/area_app.h"
#include "script/area_system_text.h"
#include "sip/sip_baresip_test_util.h"
#include "sip/sip_test_util.h"
#include "media/tone_level_test_util.h"
#include "testing/peer_skip.h"
#include "testing/pulse_audio_server.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;
using program_run::Xdo;

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kEventTimeoutMs = 20000;
constexpr char kPassword[] = "zanzibar";

using program_run::Quoted;
using program_run::ColourAt;
using program_run::Screenshot;

// The settings file the sample keeps in the user's application data folder.
std::string SettingsPath() {
  char folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder))) return {};
  return std::string(folder) + "\\VYNCC Discador\\Discador.ini";
}

// The settings a user would have saved: the password enciphered as the page
// enciphers it.
std::string StoredSettings(const std::string& user, int port, const char* password = kPassword,
                           const std::string& domain = "127.0.0.1") {
  std::string cipher;
  EXPECT_TRUE(EncryptTextToBase64(password, GetMachineIdText(), 0, &cipher));
  return "[conta]\r\nusuario=" + user + "\r\ndominio=" + domain + "\r\nporta=" + std::to_string(port) +
         "\r\nsenha=" + cipher + "\r\n";
}

HWND FindChildOfClass(HWND parent, const char* className) {
  struct Search {
    const char* name;
    HWND found;
  } search{className, nullptr};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM parameter) -> BOOL {
        auto* s = reinterpret_cast<Search*>(parameter);
        char name[64] = {};
        GetClassNameA(child, name, sizeof(name));
        if (strcmp(name, s->name) != 0) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// How often the text occurs in the log.
int Occurrences(const std::string& log, const std::string& text) {
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// The text of a system control of another process (WM_GETTEXT is
// marshalled between processes).
std::string ControlText(HWND control) {
  char text[256] = {};
  SendMessageA(control, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
  return text;
}

class SampleDialer : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = SettingsPath();
    ASSERT_FALSE(settings_.empty());
    hadSettings_ = GetFileAttributesA(settings_.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (hadSettings_) userSettings_ = program_run::ReadBytes(settings_);
    DeleteFileA(settings_.c_str());
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) {
      PostMessageA(window_, WM_CLOSE, 0, 0);
      DWORD code = 0xFFFFFFFF;
      EXPECT_TRUE(program_.WaitForExit(10000, &code));
      EXPECT_EQ(code, 0u);
    }
    DeleteFileA(settings_.c_str());
    if (hadSettings_) program_run::WriteBytes(settings_, userSettings_);
  }

  void StoreSettings(const std::string& text) {
    const std::string folder = settings_.substr(0, settings_.rfind('\\'));
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(program_run::WriteBytes(settings_, text));
  }

  // Starts the program with the sample package as a user does and waits
  // until the page has shown its window and written where its elements lie.
  void Start() {
    ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(program_run::SamplePackagePath())));
    ASSERT_TRUE(program_run::WaitForText(Log(), "[SAMPLE] ready", kStartTimeoutMs)) << LogText();
    window_ = program_.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
    ASSERT_NE(window_, nullptr);
    view_ = FindChildOfClass(window_, "Internet Explorer_Server");
    ASSERT_NE(view_, nullptr);
    // Painted in its place before the pointer comes.
    program_run::WaitUntilSettled(window_);
  }

  std::string Log() const { return folder_ / "run.log"; }
  std::string LogText() const { return program_run::ReadBytes(Log()); }
  bool WaitFor(const std::string& text, DWORD timeoutMs = kEventTimeoutMs) const {
    return program_run::WaitForText(Log(), text, timeoutMs);
  }

  // The element's box in the page, as the page last wrote it to the log.
  RECT Box(const std::string& id) const {
    const std::string log = LogText();
    const std::string key = "[LAYOUT] " + id + " ";
    RECT box = {};
    const size_t at = log.rfind(key);
    if (at == std::string::npos) return box;
    int left = 0, top = 0, width = 0, height = 0;
    if (sscanf(log.c_str() + at + key.size(), "%d %d %d %d", &left, &top, &width, &height) == 4) {
      box = {left, top, left + width, top + height};
    }
    return box;
  }
  // A point of the element on the screen, dx and dy from its top-left
  // corner (negative: from its right or bottom edge; 0: its middle).
  POINT On(const std::string& id, int dx = 0, int dy = 0) const {
    const RECT box = Box(id);
    POINT p = {dx > 0 ? box.left + dx : dx < 0 ? box.right + dx : (box.left + box.right) / 2,
               dy > 0 ? box.top + dy : dy < 0 ? box.bottom + dy : (box.top + box.bottom) / 2};
    ClientToScreen(view_, &p);
    return p;
  }
  bool Click(const std::string& id) {
    EXPECT_GT(Box(id).right, 0) << "no box for " << id;
    const POINT p = On(id);
    return Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.1 click 1 sleep 0.3");
  }
  // Clicks into the element's system control and waits until the control
  // has the keyboard: keys typed before the click is handled would go to
  // the window that had it (on a loaded machine that takes a while).
  bool ClickToFocus(const std::string& id) {
    if (!Click(id)) return false;
    const HWND control = WindowFromPoint(On(id));
    const DWORD thread = GetWindowThreadProcessId(control, nullptr);
    for (ULONGLONG end = GetTickCount64() + kEventTimeoutMs; GetTickCount64() < end; Sleep(10)) {
      GUITHREADINFO info = {};
      info.cbSize = sizeof(info);
      if (GetGUIThreadInfo(thread, &info) && info.hwndFocus == control) return true;
    }
    ADD_FAILURE() << id << " never had the keyboard";
    return false;
  }
  bool Type(const std::string& id, const std::string& text) {
    // "type" takes every word after it as text: nothing may follow it.
    return ClickToFocus(id) && Xdo("type --delay 40 '" + text + "'");
  }
  // Two presses as quick as a user's double click.
  bool DoubleClick(const std::string& id) {
    EXPECT_GT(Box(id).right, 0) << "no box for " << id;
    const POINT p = On(id);
    return Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
               " sleep 0.1 click --repeat 2 --delay 60 1 sleep 0.3");
  }
  // The number field's text as the user sees it.
  std::string NumberText() const { return ControlText(WindowFromPoint(On("number"))); }

  // kamailio on loopback, then baresip registered there as 2001 (answering
  // calls by itself), then the stored settings of the account alice.
  void StartProviderAndPeer(const std::string& codec = "pcmu") {
    if (!HostHasTool("kamailio") || !HostHasTool("baresip")) VYNCC_PEER_MISSING() << "kamailio or baresip is not installed";
    ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
    std::string why;
    ASSERT_TRUE(peer_.StartRegistered(codec, "2001", provider_.port(), kPassword, &why)) << why;
    ASSERT_NO_FATAL_FAILURE(StoreSettings(StoredSettings("alice", provider_.port())));
  }

  // Stopped last: the program and the peers end before their sound server.
  PulseAudioServer sound_;
  KamailioRegistrar provider_;
  BaresipPeer peer_;
  ScratchFolder folder_{"dialer"};
  Program program_;
  HWND window_ = nullptr;
  HWND view_ = nullptr;
  std::string settings_;
  bool hadSettings_ = false;
  std::string userSettings_;
};

// The window is the dialer's size; the screen shows the number field, every
// key of the keypad and the call buttons where the layout put them.
TEST_F(SampleDialer, TheScreenShowsTheNumberFieldTheKeypadAndTheButtons) {
  ASSERT_NO_FATAL_FAILURE(Start());
  RECT frame = {};
  GetWindowRect(window_, &frame);
  EXPECT_EQ(360, frame.right - frame.left);
  EXPECT_EQ(600, frame.bottom - frame.top);
  Screenshot screen;
  ASSERT_TRUE(screen.Take());
  const COLORREF page = RGB(0xEE, 0xF1, 0xF6), key = RGB(0xFF, 0xFF, 0xFF);
  for (const char* id : {"key1", "key2", "key3", "key4", "key5", "key6", "key7", "key8", "key9", "keystar", "key0",
                         "keyhash"}) {
    SCOPED_TRACE(id);
    ASSERT_GT(Box(id).right, 0) << LogText();
    // Inside the key beside its label, and the page just outside it.
    EXPECT_TRUE(ColourAt(screen, On(id, 8), key, "key"));
    EXPECT_TRUE(ColourAt(screen, On(id, -8), key, "key"));
    EXPECT_TRUE(ColourAt(screen, On(id, -2, 0), RGB(0xD0, 0xD8, 0xE4), "edge") ||
                ColourAt(screen, On(id, -1, 0), RGB(0xD0, 0xD8, 0xE4), "edge"));
    POINT outside = On(id, 1, 0);
    outside.x -= 3;
    EXPECT_TRUE(ColourAt(screen, outside, page, "page beside the key"));
    // The key's border is rounded (border-radius: 8px): the page shows in
    // the very corner of its box, where a square border would be drawn.
    POINT corner = On(id, 1, 1);
    corner.x -= 1;
    corner.y -= 1;
    EXPECT_TRUE(ColourAt(screen, corner, page, "page in the key's rounded corner"));
  }
  EXPECT_TRUE(ColourAt(screen, On("call", 12), RGB(0x2E, 0xAD, 0x5B), "call button"));
  EXPECT_TRUE(ColourAt(screen, On("call", -12), RGB(0x2E, 0xAD, 0x5B), "call button"));
  // Without a call Hang up has nothing to do: it is dimmed.
  EXPECT_TRUE(ColourAt(screen, On("hangup", 12), RGB(0xC3, 0xCB, 0xD6), "hang-up button"));
  EXPECT_TRUE(ColourAt(screen, On("hangup", -12), RGB(0xC3, 0xCB, 0xD6), "hang-up button"));
  EXPECT_TRUE(WaitFor("[SAMPLE] buttons: Ligar | Desligar")) << LogText();
  EXPECT_TRUE(ColourAt(screen, On("erase", 4), RGB(0xDD, 0xE3, 0xEC), "erase button"));
  // The number field is a system edit control over its box: white inside,
  // with the page around it.
  HWND field = WindowFromPoint(On("number"));
  char className[32] = {};
  GetClassNameA(field, className, sizeof(className));
  EXPECT_STREQ("Edit", className);
  EXPECT_TRUE(ColourAt(screen, On("number", -6), RGB(0xFF, 0xFF, 0xFF), "number field"));
  POINT left = On("number", 1, 0);
  left.x -= 4;
  EXPECT_TRUE(ColourAt(screen, left, page, "page beside the field"));
  // Without settings there is no account to register.
  EXPECT_EQ(LogText().find("Registrando"), std::string::npos) << LogText();

  // The title bar (the skin's title box at 16,3, 240 x 35 in the window)
  // is dark, and its text is light, as the skin's colours say (white on
  // #1B2A41).
  int light = 0, dark = 0, black = 0;
  for (LONG y = frame.top + 3; y < frame.top + 38; ++y) {
    for (LONG x = frame.left + 16; x < frame.left + 256; ++x) {
      const COLORREF c = screen.At({x, y});
      // White when the window is active, #B8C2D0 when not.
      if (GetRValue(c) >= 0xA0 && GetGValue(c) >= 0xA0 && GetBValue(c) >= 0xA0) ++light;
      if (ColourAt(screen, {x, y}, RGB(0x1B, 0x2A, 0x41), "title bar")) ++dark;
      if (GetRValue(c) < 0x10 && GetGValue(c) < 0x10 && GetBValue(c) < 0x10) ++black;
    }
  }
  EXPECT_GT(dark, 240 * 35 / 2) << "the title bar is not dark";
  EXPECT_GT(light, 40) << "no light title text";
  EXPECT_EQ(black, 0) << "black title text";
}

// Every press of a key counts: two quick clicks (a double click to the
// system) on a key give two digits, and on the erase key take two away.
TEST_F(SampleDialer, QuickPressesOfAKeyEachCount) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(DoubleClick("key1"));
  ASSERT_TRUE(DoubleClick("key2"));
  ASSERT_TRUE(DoubleClick("keyhash"));
  EXPECT_TRUE(PumpUntil([&] { return NumberText() == "1122##"; }, kEventTimeoutMs)) << NumberText();
  ASSERT_TRUE(DoubleClick("erase"));
  EXPECT_TRUE(PumpUntil([&] { return NumberText() == "1122"; }, kEventTimeoutMs)) << NumberText();
  ASSERT_TRUE(Click("key3"));
  EXPECT_TRUE(PumpUntil([&] { return NumberText() == "11223"; }, kEventTimeoutMs)) << NumberText();
}

// Settings typed into the panel are checked, kept (the password
// enciphered, never in the log) and register the account; the next start
// registers with them again.
TEST_F(SampleDialer, SettingsTypedIntoThePanelRegisterAndAreKeptForTheNextStart) {
  if (!HostHasTool("kamailio")) VYNCC_PEER_MISSING() << "kamailio is not installed";
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Click("settingsbutton"));
  ASSERT_TRUE(WaitFor("[LAYOUT] user ")) << LogText();
  ASSERT_TRUE(Type("user", "alice"));
  ASSERT_TRUE(Type("password", kPassword));
  ASSERT_TRUE(Type("domain", "127.0.0.1"));
  // The port field offers 5060: it is emptied first. A port out of range
  // is refused with its reason and nothing is kept.
  auto typePort = [&](const std::string& port) {
    return Click("port") && Xdo("key End") && Xdo("key --repeat 8 BackSpace") && Xdo("type '" + port + "'");
  };
  ASSERT_TRUE(typePort("70000"));
  ASSERT_TRUE(Click("save"));
  ASSERT_TRUE(WaitFor("[SAMPLE] Configura")) << LogText();
  EXPECT_NE(LogText().find("(1 a 65535)"), std::string::npos) << LogText();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(settings_.c_str())) << "settings kept although refused";
  ASSERT_TRUE(typePort(std::to_string(provider_.port())));
  ASSERT_TRUE(Click("save"));
  ASSERT_TRUE(WaitFor("[SAMPLE] Conta registrada.")) << LogText();
  EXPECT_NE(LogText().find("REGISTER sip:127.0.0.1"), std::string::npos);

  const std::string stored = program_run::ReadBytes(settings_);
  EXPECT_NE(stored.find("usuario=alice"), std::string::npos) << stored;
  EXPECT_NE(stored.find("dominio=127.0.0.1"), std::string::npos) << stored;
  EXPECT_NE(stored.find("porta=" + std::to_string(provider_.port())), std::string::npos) << stored;
  EXPECT_NE(stored.find("senha="), std::string::npos) << stored;
  EXPECT_EQ(stored.find(kPassword), std::string::npos) << "the password in the clear:\n" << stored;
  EXPECT_EQ(LogText().find(kPassword), std::string::npos) << "the password in the log";

  PostMessageA(window_, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program_.WaitForExit(10000, &code));
  EXPECT_EQ(0u, code);
  window_ = nullptr;

  Program again;
  const std::string log = folder_ / "again.log";
  ASSERT_TRUE(again.Start("log(" + log + ") " + Quoted(program_run::SamplePackagePath())));
  EXPECT_TRUE(program_run::WaitForText(log, "[SAMPLE] Conta registrada.", kStartTimeoutMs))
      << program_run::ReadBytes(log);
  EXPECT_EQ(program_run::ReadBytes(log).find(kPassword), std::string::npos) << "the password in the log";
  HWND window = again.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(again.WaitForExit(10000, &code));
  EXPECT_EQ(0u, code);
}

// A number typed into the field and Call: the INVITE for that number
// reaches baresip through the provider, the status line follows the call,
// a key of the keypad sends its digit, Mute and Hold act on the call, Hang
// up ends it with a BYE.
// A number the provider does not know ends with its reason.
TEST_F(SampleDialer, ANumberTypedAndCalledReachesThePeerAndHangUpEndsTheCall) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor("[SAMPLE] Conta registrada.")) << LogText();

  ASSERT_TRUE(Type("number", "2001"));
  ASSERT_TRUE(Click("call"));
  ASSERT_TRUE(WaitFor("[SAMPLE] status: Chamando 2001...")) << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] buttons: Ligar | Cancelar")) << LogText();
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  // The in-call status with its clock, whichever second it shows first
  // (on a loaded machine the page may take its time).
  ASSERT_TRUE(WaitFor("[SAMPLE] status: Em chamada ")) << LogText();
  EXPECT_NE(LogText().find("> INVITE sip:2001@127.0.0.1"), std::string::npos) << LogText();

  EXPECT_TRUE(WaitFor("[SAMPLE] buttons: Ligar | Desligar")) << LogText();

  // During the call a key sends its digit; so do the keyboard's digits, *
  // and #, which do not go into the number field.
  ASSERT_TRUE(Click("key5"));
  EXPECT_TRUE(peer_.WaitFor("CALL_DTMF_START", "5", 1, kEventTimeoutMs)) << peer_.Events();
  ASSERT_TRUE(Click("number"));
  ASSERT_TRUE(Xdo("type --delay 300 '7*#'"));
  for (const char* key : {"7", "*", "#"}) {
    EXPECT_TRUE(peer_.WaitFor("CALL_DTMF_START", key, 1, kEventTimeoutMs)) << key << "\n" << peer_.Events();
  }
  EXPECT_EQ("2001", NumberText());

  // Mute keeps the microphone out; Hold puts the call on hold with a
  // re-INVITE (sendonly) and takes it back (sendrecv).
  ASSERT_TRUE(Click("mute"));
  EXPECT_TRUE(WaitFor("[SAMPLE] Microfone desligado.")) << LogText();
  ASSERT_TRUE(Click("hold"));
  EXPECT_TRUE(WaitFor("[SAMPLE] status: Em espera 00:")) << LogText();
  EXPECT_TRUE(WaitFor("a=sendonly")) << LogText();
  ASSERT_TRUE(Click("hold"));
  ASSERT_TRUE(WaitFor("[SAMPLE] Chamada retomada.")) << LogText();
  // The call's INVITE, the hold and the resume, which offers sendrecv again.
  auto resumed = [&] {
    const std::string log = LogText();
    int invites = 0;
    for (size_t at = log.find("> INVITE sip:"); at != std::string::npos; at = log.find("> INVITE sip:", at + 1)) {
      ++invites;
    }
    return invites == 3 && log.find("a=sendrecv", log.rfind("> INVITE sip:")) != std::string::npos;
  };
  EXPECT_TRUE(PumpUntil(resumed, kEventTimeoutMs)) << LogText();
  ASSERT_TRUE(Click("mute"));
  EXPECT_TRUE(WaitFor("[SAMPLE] Microfone ligado.")) << LogText();

  ASSERT_TRUE(Click("hangup"));
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  ASSERT_TRUE(WaitFor("[SAMPLE] status: Encerrada: desligada")) << LogText();
  // The page shows the end when the BYE goes out; its answer may come after.
  // The answer is told by its CSeq, not by its place in the log: the thread
  // that sent the BYE may write it after the listener wrote the answer.
  auto byeAnswered = [&] {
    const std::vector<std::string> answers = program_run::AnswersInLog(LogText(), "BYE");
    return LogText().find("> BYE sip:") != std::string::npos && !answers.empty() &&
           answers.back() == "SIP/2.0 200 OK";
  };
  EXPECT_TRUE(PumpUntil(byeAnswered, kEventTimeoutMs)) << "the BYE is answered" << LogText();
  const std::string log = LogText();
  // The status line went through the call in order.
  const size_t calling = log.find("status: Chamando 2001"), talking = log.find("status: Em chamada"),
               ended = log.find("status: Encerrada: desligada");
  EXPECT_LT(calling, talking);
  EXPECT_LT(talking, ended);

  // The erase key empties the field; a number nobody registered ends with
  // the provider's reason (the log is in the system's code page: the
  // accented words are left out of what is looked for).
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Click("erase"));
  ASSERT_TRUE(Type("number", "9999"));
  ASSERT_TRUE(Click("call"));
  EXPECT_TRUE(WaitFor("encontrado (404)")) << LogText();
  EXPECT_NE(LogText().find("> INVITE sip:9999@127.0.0.1"), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find(kPassword), std::string::npos) << "the password in the log";
}

// A number of 500 digits is called whole: the INVITE carries every digit
// (none cut) and the call ends with the provider's reason, as any number
// nobody registered does.
TEST_F(SampleDialer, ALongNumberIsCalledWholeAndEndsWithTheProvidersReason) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor("[SAMPLE] Conta registrada.")) << LogText();
  std::string digits;
  for (int i = 0; i < 500; ++i) digits += static_cast<char>('0' + i % 10);
  ASSERT_TRUE(ClickToFocus("number") && Xdo("type --delay 20 '" + digits + "'"));
  // Every key typed has reached the field before Call is pressed.
  const HWND field = WindowFromPoint(On("number"));
  for (ULONGLONG end = GetTickCount64() + kEventTimeoutMs;
       SendMessageA(field, WM_GETTEXTLENGTH, 0, 0) < static_cast<LRESULT>(digits.size()) && GetTickCount64() < end;) {
    Sleep(10);
  }
  std::string typed(digits.size() + 1, '\0');
  typed.resize(static_cast<size_t>(
      SendMessageA(field, WM_GETTEXT, typed.size(), reinterpret_cast<LPARAM>(&typed[0]))));
  ASSERT_EQ(digits, typed);
  ASSERT_TRUE(Click("call"));
  // "Chamada encerrada: número não encontrado (404)." (the log is in the
  // system's code page: the accented words are left out of what is looked for).
  EXPECT_TRUE(WaitFor("encontrado (404)")) << LogText();
  EXPECT_NE(LogText().find("> INVITE sip:" + digits + "@"), std::string::npos) << LogText();
}

// The dialer runs once: a second start hands its command line to the
// running dialer and ends; the running one says so in its log area, without
// the command line.
TEST_F(SampleDialer, ASecondStartIsToldWithoutItsCommandLine) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Program second;
  const std::string log = folder_ / "second-start.log";
  ASSERT_TRUE(second.Start("log(" + log + ") " + Quoted(program_run::SamplePackagePath())));
  DWORD code = 0xFFFFFFFF;
  EXPECT_TRUE(second.WaitForExit(kStartTimeoutMs, &code)) << program_run::ReadBytes(log);
  // "já" is written in the system's code page: the accented letter is left
  // out of what is looked for.
  ASSERT_TRUE(WaitFor("[SAMPLE] O discador j")) << LogText();
  const std::string text = LogText();
  for (size_t at = text.find("[SAMPLE] "); at != std::string::npos; at = text.find("[SAMPLE] ", at + 1)) {
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_EQ(line.find("second-start"), std::string::npos) << line;
    EXPECT_EQ(line.find("sample.pkg"), std::string::npos) << line;
  }
  EXPECT_TRUE(IsWindow(window_));
}

// The account's failures are named for the user: a wrong password, a
// domain that does not exist.
TEST_F(SampleDialer, AWrongPasswordAndAnUnknownDomainAreNamed) {
  if (!HostHasTool("kamailio")) VYNCC_PEER_MISSING() << "kamailio is not installed";
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  ASSERT_NO_FATAL_FAILURE(StoreSettings(StoredSettings("alice", provider_.port(), "not-the-password")));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(WaitFor("[SAMPLE] Registro falhou: senha incorreta (40")) << LogText();
  EXPECT_EQ(LogText().find("not-the-password"), std::string::npos) << "the password in the log";
  PostMessageA(window_, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program_.WaitForExit(10000, &code));
  window_ = nullptr;

  ASSERT_NO_FATAL_FAILURE(StoreSettings(StoredSettings("alice", 5060, kPassword, "nao-existe.invalid")));
  Program again;
  const std::string log = folder_ / "again.log";
  ASSERT_TRUE(again.Start("log(" + log + ") " + Quoted(program_run::SamplePackagePath())));
  // "domínio" is written in the system's code page: the accented letter is
  // left out of what is looked for.
  EXPECT_TRUE(program_run::WaitForText(log, "[SAMPLE] Registro falhou: dom", kStartTimeoutMs))
      << program_run::ReadBytes(log);
  EXPECT_NE(program_run::ReadBytes(log).find("nio n"), std::string::npos) << program_run::ReadBytes(log);
  HWND window = again.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(again.WaitForExit(10000, &code));
}

// A call coming in rings in the dialer with the caller's number: the ring
// plays and the buttons offer to answer or refuse. Call answers it, once
// (one "answered" in the log, one clock), and Hang up then ends it; when
// the far end hangs up, the status line says so in one line.
TEST_F(SampleDialer, ACallComingInIsShownAnsweredByCallAndEndedByHangUp) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  ASSERT_NO_FATAL_FAILURE(Start());
  const RECT top = Box("top"), status = Box("status");
  ASSERT_TRUE(WaitFor("[SAMPLE] Conta registrada.")) << LogText();
  ASSERT_TRUE(peer_.Command("dial", "sip:alice@127.0.0.1:" + std::to_string(provider_.port())));
  ASSERT_TRUE(WaitFor("[SAMPLE] status: Chamada de 2001")) << LogText() << peer_.Events();
  EXPECT_TRUE(WaitFor("[SAMPLE] buttons: Atender | Recusar")) << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] ring started")) << LogText();
  EXPECT_TRUE(peer_.WaitFor("CALL_RINGING", "", 1, kEventTimeoutMs)) << peer_.Events();
  ASSERT_TRUE(Click("call"));
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  ASSERT_TRUE(WaitFor("[SAMPLE] status: Em chamada ")) << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] ring stopped")) << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] buttons: Ligar | Desligar")) << LogText();
  EXPECT_EQ(1, Occurrences(LogText(), "[SAMPLE] Chamada atendida.")) << LogText();
  ASSERT_TRUE(Click("hangup"));
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] status: Encerrada: desligada")) << LogText();
  EXPECT_NE(LogText().find("> BYE sip:"), std::string::npos) << LogText();
  EXPECT_EQ(1, Occurrences(LogText(), "[SAMPLE] Chamada atendida.")) << LogText();

  // A second call, which the far end ends: the longest status the dialer
  // shows stays on the status line's one line, and the header keeps its
  // height.
  ASSERT_TRUE(peer_.Command("dial", "sip:alice@127.0.0.1:" + std::to_string(provider_.port())));
  ASSERT_TRUE(PumpUntil([&] { return Occurrences(LogText(), "[SAMPLE] status: Chamada de 2001") == 2; },
                        kEventTimeoutMs))
      << LogText();
  ASSERT_TRUE(Click("call"));
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 2, kEventTimeoutMs)) << peer_.Events() << LogText();
  ASSERT_TRUE(PumpUntil([&] { return Occurrences(LogText(), "[SAMPLE] Chamada atendida.") == 2; },
                        kEventTimeoutMs))
      << LogText();
  ASSERT_TRUE(peer_.Command("hangup", ""));
  ASSERT_TRUE(WaitFor("[SAMPLE] status: Encerrada: desligou do outro lado")) << LogText();
  EXPECT_EQ(2, Occurrences(LogText(), "[SAMPLE] Chamada atendida.")) << LogText();
  const RECT topAfter = Box("top"), statusAfter = Box("status"), text = Box("statustext");
  EXPECT_EQ(top.bottom - top.top, topAfter.bottom - topAfter.top);
  EXPECT_EQ(status.bottom - status.top, statusAfter.bottom - statusAfter.top);
  EXPECT_LE(text.right, statusAfter.right);
  EXPECT_LE(text.bottom - text.top, statusAfter.bottom - statusAfter.top);
}

// The level (a sine's peak amplitude) of a frequency in a recording of the
// speaker, and of a frequency nothing plays, for comparison.
struct Heard {
  double level;
  double control;
};
Heard Level(const std::vector<int16_t>& samples, double hz, double controlHz = 700) {
  return {tone_test::ToneLevel(samples, PulseAudioServer::kRate, hz),
          tone_test::ToneLevel(samples, PulseAudioServer::kRate, controlHz)};
}
// The same for a tune that plays its notes in bursts (the ring): each burst
// starts at a phase of its own, so that one sum over the whole recording lets
// the bursts cancel one another by chance; the levels of short windows (50 ms)
// are averaged instead, which keeps the scale of a tone heard for a part of
// the recording.
Heard BurstLevel(const std::vector<int16_t>& samples, double hz, double controlHz = 700) {
  constexpr size_t kWindow = PulseAudioServer::kRate / 20;
  Heard heard = {0, 0};
  size_t windows = 0;
  for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow, ++windows) {
    heard.level += tone_test::ToneLevel(samples.data() + at, kWindow, PulseAudioServer::kRate, hz);
    heard.control += tone_test::ToneLevel(samples.data() + at, kWindow, PulseAudioServer::kRate, controlHz);
  }
  if (windows) {
    heard.level /= static_cast<double>(windows);
    heard.control /= static_cast<double>(windows);
  }
  return heard;
}
::testing::AssertionResult Loud(const Heard& heard) {
  // A tone heard for a part of the recording (the ring's notes) has a level
  // of its share of the time: the frequency nothing plays tells noise apart.
  if (heard.level > 50 && heard.level > 8 * heard.control) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "level " << heard.level << ", beside " << heard.control;
}

// A call coming in that the user refuses (Hang up reads "Recusar" while it
// rings): the caller is declined (603), the ring stops and the status says
// the call was refused.
TEST_F(SampleDialer, ACallComingInIsRefusedByHangUp) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor("[SAMPLE] Conta registrada.")) << LogText();
  ASSERT_TRUE(peer_.Command("dial", "sip:alice@127.0.0.1:" + std::to_string(provider_.port())));
  ASSERT_TRUE(WaitFor("[SAMPLE] buttons: Atender | Recusar")) << LogText() << peer_.Events();
  ASSERT_TRUE(WaitFor("[SAMPLE] ring started")) << LogText();
  ASSERT_TRUE(Click("hangup"));
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] status: Encerrada: recusada")) << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] ring stopped")) << LogText();
  EXPECT_NE(LogText().find("603 Decline"), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("[SAMPLE] Chamada atendida."), std::string::npos) << LogText();
}

// A call coming in whose caller offers no codec the program has (opus
// only) cannot be answered: the page hears 488 as the call comes in and
// refuses it with 488, so that the caller is not left waiting, and the
// status names the reason.
TEST_F(SampleDialer, ACallComingInWithNoCommonCodecIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer("opus"));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor("[SAMPLE] Conta registrada.")) << LogText();
  ASSERT_TRUE(peer_.Command("dial", "sip:alice@127.0.0.1:" + std::to_string(provider_.port())));
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] status: Encerrada: sem ")) << LogText();
  EXPECT_TRUE(WaitFor("[SAMPLE] ring stopped")) << LogText();
  EXPECT_NE(LogText().find("SIP/2.0 488 "), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("[SAMPLE] Chamada atendida."), std::string::npos) << LogText();
}

// With a sound server, as a user's machine has one: a call coming in rings
// on the speaker until it is answered; then the call carries the
// microphone (a 1 kHz tone) to baresip, and what baresip sends (440 Hz) to
// the speaker.
TEST_F(SampleDialer, TheRingAndTheCallsSoundGoThroughTheSoundServer) {
  if (!PulseAudioServer::Installed()) VYNCC_PEER_MISSING() << "PulseAudio is not installed";
  if (PulseAudioServer::SocketFolder().empty()) VYNCC_PEER_MISSING() << "no socket for a sound server (PULSE_SERVER)";
  PulseAudioServer& sound = sound_;
  std::string why;
  ASSERT_TRUE(sound.Start(1000, &why)) << why;
  ASSERT_NO_FATAL_FAILURE(StartProviderAndPeer());
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor("[SAMPLE] Conta registrada.")) << LogText();
  // The call audio runs on the system's wave devices, which the server
  // gives (not on the silent null device).
  EXPECT_NE(LogText().find("wave device at"), std::string::npos) << LogText();

  // The ring: its notes are E6 and C6 (1318 and 1046 Hz).
  ASSERT_TRUE(sound.StartRecording());
  ASSERT_TRUE(peer_.Command("dial", "sip:alice@127.0.0.1:" + std::to_string(provider_.port())));
  ASSERT_TRUE(WaitFor("[SAMPLE] ring started")) << LogText() << peer_.Events();
  // Long enough that the ring fills most of the recording even when a busy
  // machine starts its sound late.
  PumpFor(5000);
  std::vector<int16_t> ring;
  ASSERT_TRUE(sound.StopRecording(&ring));
  EXPECT_TRUE(Loud(BurstLevel(ring, 1318))) << ring.size() << " samples\n" << sound.ServerLog();
  EXPECT_TRUE(Loud(BurstLevel(ring, 1046))) << ring.size() << " samples";

  // Answered: the ring stops, and the far end is heard.
  ASSERT_TRUE(Click("call"));
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  ASSERT_TRUE(WaitFor("[SAMPLE] ring stopped")) << LogText();
  PumpFor(1000);
  ASSERT_TRUE(sound.StartRecording());
  PumpFor(3000);
  std::vector<int16_t> call;
  ASSERT_TRUE(sound.StopRecording(&call));
  EXPECT_TRUE(Loud(Level(call, 440))) << call.size() << " samples";
  EXPECT_LT(Level(call, 1318).level, Level(call, 440).level / 8) << "the ring goes on in the call";

  // What baresip decoded of the call: the microphone's tone.
  ASSERT_TRUE(Click("hangup"));
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED", "", 1, kEventTimeoutMs)) << peer_.Events() << LogText();
  peer_.Stop();
  std::vector<int16_t> heard;
  ASSERT_TRUE(peer_.Recording(&heard));
  EXPECT_TRUE(Loud({tone_test::ToneLevel(heard, 8000, 1000), tone_test::ToneLevel(heard, 8000, 700)}))
      << heard.size() << " samples";
}

// What the dialer costs while it sits idle: the program's processor time,
// thread by thread, over 30 seconds once start-up is over, first without an
// account, then with one registered at kamailio (a second start). The
// Linux side's figure for the whole process (Wine's own threads that no
// Windows thread id names included) is printed beside it. Last, registered
// again with a sound server running, so that the voice engine has the
// system's wave devices. A benchmark:
//   app_tests --gtest_also_run_disabled_tests --gtest_filter=SampleDialer.DISABLED_Idle*
TEST_F(SampleDialer, DISABLED_IdleProcessorTimePerThread) {
  constexpr DWORD kIdleMs = 30000;
  // Start-up's own work (the first paint, the page's settling) is over.
  constexpr DWORD kSettleMs = 5000;
  auto measure = [&](const char* title, Program* program, const std::string& log) {
    Sleep(kSettleMs);
    const thread_times::StartNames names(program->Handle(), program_run::ProgramPath());
    const double hostBefore = thread_times::HostProcessSeconds(log);
    const auto before = thread_times::Sample(program->Id());
    const DWORD started = GetTickCount();
    Sleep(kIdleMs);
    const auto after = thread_times::Sample(program->Id());
    const double seconds = (GetTickCount() - started) / 1000.0;
    const double hostAfter = thread_times::HostProcessSeconds(log);
    thread_times::PrintSpan(title, before, after, names, seconds);
    if (hostBefore >= 0 && hostAfter >= 0) {
      std::printf("%s: the whole process as Linux counts it: %.0f ms (%.2f%% of one core)\n", title,
                  (hostAfter - hostBefore) * 1000, (hostAfter - hostBefore) * 100 / seconds);
    }
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  measure("Idle, no account", &program_, Log());
  PostMessageA(window_, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program_.WaitForExit(10000, &code));
  window_ = nullptr;

  if (!HostHasTool("kamailio")) VYNCC_PEER_MISSING() << "kamailio is not installed";
  ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
  ASSERT_NO_FATAL_FAILURE(StoreSettings(StoredSettings("alice", provider_.port())));
  auto registeredRun = [&](const char* title, const std::string& log) {
    Program registered;
    ASSERT_TRUE(registered.Start("log(" + log + ") " + Quoted(program_run::SamplePackagePath())));
    ASSERT_TRUE(program_run::WaitForText(log, "[SAMPLE] Conta registrada.", kStartTimeoutMs))
        << program_run::ReadBytes(log);
    HWND window = registered.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
    ASSERT_NE(window, nullptr);
    measure(title, &registered, log);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(registered.WaitForExit(10000, &code));
  };
  ASSERT_NO_FATAL_FAILURE(registeredRun("Idle, registered", folder_ / "registered.log"));
  // With a sound server the voice engine has the system's wave devices.
  if (!PulseAudioServer::Installed() || PulseAudioServer::SocketFolder().empty()) {
    VYNCC_PEER_MISSING() << "PulseAudio is not installed or has no socket (PULSE_SERVER)";
  }
  std::string why;
  ASSERT_TRUE(sound_.Start(1000, &why)) << why;
  registeredRun("Idle, registered, with a sound server", folder_ / "sound.log");
}

// The loader page that start-up builds around a loader script ends the
// program with exit code 0 once it has loaded, unless the script keeps it
// (the @noclose directive, or the script taking the body's onload away).
struct LoaderCase {
  const char* name;
  const char* script;
  bool ends;
};

class LoaderPageExit : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderPageExit, EndsWithZeroUnlessTheScriptKeepsIt) {
  const LoaderCase& c = GetParam();
  ScratchFolder folder(c.name);
  program_run::WriteBytes(folder / "main.vyn",
                          std::string(c.script) + "window.external.VYNLog('[LOADER] script ran');\r\n");
  Program program;
  ASSERT_TRUE(program.Start("log(" + (folder / "run.log") + ") " + Quoted(folder / "main.vyn")));
  ASSERT_TRUE(program_run::WaitForText(folder / "run.log", "[LOADER] script ran", kStartTimeoutMs))
      << program_run::ReadBytes(folder / "run.log");
  DWORD code = 0xFFFFFFFF;
  if (c.ends) {
    ASSERT_TRUE(program.WaitForExit(kStartTimeoutMs, &code)) << program_run::ReadBytes(folder / "run.log");
    EXPECT_EQ(0u, code);
    return;
  }
  EXPECT_FALSE(program.WaitForExit(2000, &code)) << "ended with " << code;
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(0u, code);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LoaderPageExit,
                         ::testing::Values(LoaderCase{"plain", "", true},
                                           LoaderCase{"noclose", "@noclose\r\n", false},
                                           LoaderCase{"onloadtaken", "document.body.onload = null;\r\n", false}),
                         [](const ::testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

}  // namespace
