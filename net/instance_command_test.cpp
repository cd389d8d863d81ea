/*
 * Checks the command exchange between two processes, with this executable playing both sides. A
 * test creates a hidden main window titled with a fresh identity and a fake page, then starts the
 * executable again with environment variables that give a mode, the instance and an expected text.
 * That child finds the window by its title, sends one command through the shared mapping and ends
 * with a number as its exit code, which the test compares. Numbers such as 100, 104 or 200 come
 * from the sender's own checks, while 0, 2, 7 and 8194 are return codes set by the receiver.
 */
#include "net/instance_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/ipc_test_support.h"
#include "net/main_window.h"
#include "runtime/text.h"
#include "runtime/window_messages.h"
#include "testing/process_log_capture.h"

namespace {

// --- The sender: a second copy of this executable --------------------------
constexpr char kModeVariable[] = "VYNCC_TEST_IC_MODE";
constexpr char kNameVariable[] = "VYNCC_TEST_IC_NAME";
constexpr char kExpectVariable[] = "VYNCC_TEST_IC_EXPECT";
constexpr const char* kTestClass = kMainWindowClass;

std::string GetVariable(const char* name) {
  char value[1024] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  // When the value does not fit, the call returns the size it needs, so a value of 1024 characters
  // or more comes back empty, just like an unset variable.
  return length < sizeof(value) ? std::string(value, length) : std::string();
}

// Writes a record by hand, as a sender that lies about its size would, and
// answers the return code once the target marks it done (104 when it never
// does).
UINT SendRawRecord(const std::string& identity, HWND target, WPARAM claimedSize) {
  const std::string name = VYNCCInstanceMappingName(identity);
  // 35 bytes are the 24-byte header, ten payload digits and one last byte that stays zero, because
  // a new page-file-backed mapping starts zeroed.
  ScopedHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 35, name.c_str()));
  if (!mapping) return 110;
  ScopedMapView mapped(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 35));
  if (!mapped) return 111;
  auto* view = static_cast<char*>(mapped.get());
  InstanceCommandHeader header = {3, 1, 707, 0, 0, 0};
  memcpy(view, &header, sizeof(header));
  memcpy(view + 24, "0123456789", 10);  // no terminator inside the payload
  // For a window of another process this returns without waiting for the handler, so the outcome
  // has to be polled from the mapping.
  SendNotifyMessageA(target, CMSG_VYNCCNOTIFY, claimedSize, 3);
  // The other process changes these fields, so volatile makes every pass read the state from
  // memory again.
  auto* shared = reinterpret_cast<volatile InstanceCommandHeader*>(view);
  UINT code = 104;
  // 300 waits of 10 ms give the target about three seconds before 104 stands.
  for (int i = 0; i < 300; ++i) {
    if (shared->state == kInstanceStateDone) {
      code = static_cast<UINT>(shared->returnCode);
      break;
    }
    Sleep(10);
  }
  return code;
}

// Runs one mode and answers the child's exit code: 200 when no window has the identity as its
// title, 100 when the exchange was not completed, 101 or 102 when the answer is not the expected
// one, 199 for an unknown mode. In user mode the receiver's return code is passed on only if the
// answer text matched.
UINT RunSender(const std::string& mode, const std::string& instance) {
  const std::string identity = VYNCCInstanceIdentityText(instance);
  HWND target = FindWindowExA(nullptr, nullptr, kTestClass, identity.c_str());
  if (!target) return 200;
  if (mode == "user") {
    std::vector<char> buffer(kInstanceUserPayload, '\0');
    strcpy(buffer.data(), "hello");
    // The whole 65536-byte buffer is sent, not just the five letters, because the answer can
    // replace only as many bytes as the given length.
    auto header = VYNCCIPCSendCommand(identity, kInstanceUserPayload, target, 5, buffer.data(), 20000,
                                      kInstanceSendWait);
    if (!header) return 100;
    std::string answer(buffer.data(), strnlen(buffer.data(), buffer.size()));
    std::string expect = GetVariable(kExpectVariable);
    // GetVariable returns at most 1023 characters, so a marker stands for the long text: 65535
    // letters, the payload less its terminator.
    if (expect == "@long") expect = std::string(kInstanceUserPayload - 1, 'L');
    return answer == expect ? static_cast<UINT>(header->returnCode) : 101;
  }
  if (mode == "getinfo") {
    InstanceInfoRecord info = {};
    auto header = VYNCCIPCSendCommand(identity, sizeof(info), target, kInstanceGetInfo,
                                      reinterpret_cast<char*>(&info), 20000, kInstanceSendWait);
    if (!header) return 100;
    bool good = header->returnCode == 0 && std::string(info.containerVersion) == "3.1.707" &&
                std::string(info.platformVersion) == "2.1.0" && info.signedFlag == 0 && info.descriptorWord == 0 &&
                std::string(info.executablePath).find("net_tests.exe") != std::string::npos;
    return good ? 0 : 102;
  }
  if (mode == "handover") {
    char text[] = "/foreground=true";
    auto header = VYNCCIPCSendCommand(identity, -1, target, kInstanceHandOver, text, 20000, kInstanceSendWait);
    return header ? static_cast<UINT>(header->returnCode) : 100;
  }
  if (mode == "unknown") {
    auto header = VYNCCIPCSendCommand(identity, 0, target, -7, nullptr, 20000, kInstanceSendWait);
    return header ? static_cast<UINT>(header->returnCode) : 100;
  }
  if (mode == "oversized") return SendRawRecord(identity, target, 0x7FFFFFFF);
  if (mode == "undersized") return SendRawRecord(identity, target, 3);
  return 199;
}

// This initialiser runs before main, so a child ends here with the sender's result and never
// starts a test. Without the mode variable it yields false and the tests run as usual.
const bool kSenderChild = [] {
  std::string mode = GetVariable(kModeVariable);
  if (mode.empty()) return false;
  ExitProcess(RunSender(mode, GetVariable(kNameVariable)));
  return true;
}();

// --- The receiving instance ------------------------------------------------

class InstanceCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    // The hidden main window, titled with the identity, is what senders find.
    instance_ = "test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    // The same text becomes the window's title, by which a sender finds it, and the identity the
    // receiver answers to; if the two differed, no command would get through.
    identity_ = VYNCCInstanceIdentityText(instance_);
    window_ = CreateHiddenMainWindow(GetModuleHandleA(nullptr));
    if (window_) SetWindowTextA(window_, identity_.c_str());
    ASSERT_NE(nullptr, window_);
    SetInstanceIdentity(identity_);
    main_ = page_.MakeMainWindow();
    ASSERT_NE(nullptr, main_);
    ASSERT_TRUE(page_.windowObject().IsSet());
  }
  void TearDown() override {
    // This also runs after a failed assertion in SetUp, when window_ may still be null;
    // DestroyWindow then merely fails.
    SetInstanceIdentity("");
    DestroyWindow(window_);
  }
  UINT Send(const std::string& mode, const std::string& expect = std::string()) {
    return RunSelfWithVariables({{kModeVariable, mode}, {kNameVariable, instance_}, {kExpectVariable, expect}});
  }
  std::string instance_;
  std::string identity_;
  HWND window_ = nullptr;
  FakeIpcPage page_;
  HWND main_ = nullptr;
};

TEST_F(InstanceCommandTest, UserCommandAnswers) {
  page_.answer = L"pong";
  EXPECT_EQ(0u, Send("user", "pong"));
  ASSERT_EQ(1u, page_.calls.size());
  EXPECT_EQ("VYNOnVYNCCMessage", page_.calls[0].name);
  // The page gets the command id as text, and the payload only up to its first zero byte.
  EXPECT_EQ((std::vector<std::wstring>{L"5", L"hello"}), page_.calls[0].args);

  // A number answers through the return code, with an empty payload.
  page_.answer.clear();
  page_.answerNumber = true;
  page_.number = 7;
  EXPECT_EQ(7u, Send("user", ""));

  // A text longer than the payload is cut, keeping its terminator.
  page_.answerNumber = false;
  // 65636 letters go in and 65535 come back.
  page_.answer = std::wstring(kInstanceUserPayload + 100, L'L');
  EXPECT_EQ(0u, Send("user", "@long"));
}

TEST_F(InstanceCommandTest, GetInfoAndHandOver) {
  EXPECT_EQ(0u, Send("getinfo"));
  EXPECT_EQ(0u, page_.CallCount());

  page_.answerNumber = true;
  // 8194 does not fit in a byte, but a Windows exit code has 32 bits and carries it whole.
  page_.number = 8194;
  EXPECT_EQ(8194u, Send("handover"));
  ASSERT_EQ(1u, page_.calls.size());
  EXPECT_EQ("VYNOnVYNCCInstanceMsg", page_.calls[0].name);
  EXPECT_EQ((std::vector<std::wstring>{L"/foreground=true"}), page_.calls[0].args);
}

TEST_F(InstanceCommandTest, UnknownIdsAndLyingSizes) {
  // Ids below -2 are acknowledged with 2 and reach no page.
  EXPECT_EQ(2u, Send("unknown"));
  // A size far beyond the mapping is held to what was really mapped.
  page_.answer = L"pong";
  EXPECT_EQ(0u, Send("oversized"));
  ASSERT_EQ(1u, page_.calls.size());
  EXPECT_EQ((std::vector<std::wstring>{L"3", L"0123456789"}), page_.calls[0].args);
  // A size too small for a record is refused: never answered.
  EXPECT_EQ(104u, Send("undersized"));
  EXPECT_EQ(1u, page_.CallCount());
}

// The receiver's lines name the main container by its number (and, entering, its name); a main
// container window without a window object, or whose object has no container, reaches no page and
// answers 2.
TEST_F(InstanceCommandTest, ReceiverLinesNameTheMainContainer) {
  VYNBASECONTAINER* record = page_.container().Get();
  record->name = StrDuplicate("Principal", 0);
  const std::string mapping = VYNCCInstanceMappingName(identity_);
  const std::string target = "Target IBC: " + std::to_string(static_cast<int>(record->reserved)) + "...";
  ProcessLogCapture log("instance-receiver-lines");
  ASSERT_TRUE(log.opened());
  page_.answer = L"pong";
  EXPECT_EQ(0u, Send("user", "pong"));

  HWND bare = CreateWindowA("STATIC", "bare", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The container stays designated although this window has no window object, so the log can still
  // name its number while the delivery fails.
  SetIpcMainContainer(bare, page_.container());
  EXPECT_EQ(2u, Send("user", "hello")) << "the sender's text comes back as it went";
  // The real window is designated again before the bare one is destroyed, so no dead handle stays
  // registered.
  SetIpcMainContainer(main_, page_.container());
  DestroyWindow(bare);

  page_.windowObject()->container.Reset();
  page_.answerNumber = true;
  page_.number = 8194;
  EXPECT_EQ(2u, Send("handover"));
  EXPECT_EQ(1u, page_.CallCount()) << "only the first command reached the page";

  const std::string text = log.Text();
  const std::string id = "VYNCCID: \"" + mapping + "\"";
  // Each line is searched for separately, so neither their order nor other lines in between
  // matter.
  for (const std::string& line : {
           "VYNCCIPCReceiveCommand: [ENTER] " + id + " - Target IBC: " +
               std::to_string(static_cast<int>(record->reserved)) + " (\"Principal\")...",
           "VYNCCIPCReceiveCommand: [COMMAND] Id: 5, " + id + " - USER - " + target,
           "VYNCCIPCReceiveCommand: [FAILED] Id: 5, " + id + " - USER - Invalid Container - " + target,
           "VYNCCIPCReceiveCommand: [COMMAND] " + id + " - VYNCCMC_VYNCCINSTANCEMSG - " + target,
           "VYNCCIPCReceiveCommand: [FAILED] Id: -2, " + id + " - VYNCCMC_VYNCCINSTANCEMSG - Invalid State - " +
               target,
           "VYNCCIPCReceiveCommand: [LEAVE] Id: -2, " + id + " - Return Code: 2 - " + target,
       }) {
    EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
  }
}

TEST_F(InstanceCommandTest, NoIdentityNoAnswer) {
  // The window keeps its title, so the sender still finds it and ends with 104, not 200.
  SetInstanceIdentity("");
  EXPECT_EQ(104u, Send("undersized"));
  EXPECT_EQ(0u, page_.CallCount());
}

TEST(InstanceSections, NamesAndReentry) {
  EXPECT_EQ("VYNCC Instance Name: \"x\", VYNCC GUID: \"{59877CC3-064B-4bf9-BCFB-725899B35512}\"",
            VYNCCInstanceIdentityText("x"));
  HANDLE section = VYNCCIPCEnterSection();
  ASSERT_NE(nullptr, section);
  VYNCCIPCLeaveSection(section);
  section = VYNCCIPCEnterSection();  // free again after leaving
  ASSERT_NE(nullptr, section);
  VYNCCIPCLeaveSection(section);
  ScopedHandle process(VYNCCEnterProcessSection());
  ASSERT_TRUE(process);
  // Closing a handle does not give up a mutex the thread owns, so it is released explicitly first.
  ReleaseMutex(process.get());
  ScopedHandle text(VYNCCEnterTextExtentsSection());
  ASSERT_TRUE(text);
  ReleaseMutex(text.get());
}

}  // namespace
