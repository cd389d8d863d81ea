#include "net/pipe_service.h"

#include <gtest/gtest.h>

#include <string>

#include "net/ipc_test_support.h"
#include "runtime/window_messages.h"
#include "testing/message_pump.h"
#include "testing/resource_growth.h"

namespace {

// --- The client: a second copy of this executable --------------------------
//
// With VYNCC_TEST_PIPE_CLIENT set the executable acts as one pipe client
// before the test runner starts and ends with an exit code that says how
// the exchange went (0 as expected).
constexpr char kModeVariable[] = "VYNCC_TEST_PIPE_CLIENT";
constexpr char kPipeVariable[] = "VYNCC_TEST_PIPE_NAME";
constexpr char kTextVariable[] = "VYNCC_TEST_PIPE_TEXT";

std::string GetVariable(const char* name) {
  std::string value(40000, '\0');
  DWORD length = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

HANDLE OpenMessagePipe(const std::string& name) {
  HANDLE pipe = OpenPipeClient(name);
  if (pipe == INVALID_HANDLE_VALUE) return pipe;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  return pipe;
}

// Reads one answer; empty when the server closed the connection instead.
std::string ReadAnswer(HANDLE pipe) {
  std::string answer(kPipeMessageLimit, '\0');
  DWORD read = 0;
  if (!ReadFile(pipe, answer.data(), kPipeMessageLimit, &read, nullptr)) return std::string();
  answer.resize(read);
  return answer;
}

// Texts too long for an environment variable are made by the child.
std::string OverLimitText() {
  return std::string(R"({"t":"c","c":"Message","p":[")") + std::string(kPipeMessageLimit, 'A') + "\"]}";
}
std::string AtLimitText() {
  std::string full = R"({"t":"e a","c":"Big","p":[""]})";
  full.insert(full.size() - 3, kPipeMessageLimit - full.size(), 'A');
  return full;
}

UINT RunClient(const std::string& mode, const std::string& name, const std::string& given) {
  const std::string text = given == "@over" ? OverLimitText() : given == "@full" ? AtLimitText() : given;
  if (mode == "send") return SendTextToPipe(text, name);
  if (mode == "ask") {
    // Writes text and expects the answer given in VYNCC_TEST_PIPE_EXPECT.
    ScopedHandle pipe(OpenMessagePipe(name));
    if (!pipe) return 10;
    DWORD written = 0;
    if (!WriteFile(pipe.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return 11;
    std::string answer = ReadAnswer(pipe.get());
    pipe.reset();
    return answer == GetVariable("VYNCC_TEST_PIPE_EXPECT") ? 0 : 12;
  }
  if (mode == "refused") {
    // Writes text (possibly too long or not JSON): the server must close
    // the connection without an answer.
    ScopedHandle pipe(OpenMessagePipe(name));
    if (!pipe) return 10;
    DWORD written = 0;
    WriteFile(pipe.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    std::string answer = ReadAnswer(pipe.get());
    pipe.reset();
    return answer.empty() ? 0 : 13;
  }
  if (mode == "vanish") {
    // Connects and goes away before writing anything.
    ScopedHandle pipe(OpenMessagePipe(name));
    if (!pipe) return 10;
    pipe.reset();
    return 0;
  }
  if (mode == "silent") {
    // Connects and sends nothing: the server gives up on the read.
    ScopedHandle pipe(OpenMessagePipe(name));
    if (!pipe) return 10;
    std::string answer = ReadAnswer(pipe.get());
    pipe.reset();
    return answer.empty() ? 0 : 13;
  }
  return 99;
}

const bool kPipeClientChild = [] {
  std::string mode = GetVariable(kModeVariable);
  if (mode.empty()) return false;
  ExitProcess(RunClient(mode, GetVariable(kPipeVariable), GetVariable(kTextVariable)));
  return true;
}();

// --- The server side -------------------------------------------------------

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CIPCMsgBaseOnCommand && message != 0) {
    IPCOnPipeCommand(wParam, lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateTargetWindow() {
  static const ATOM atom = [] {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = TargetProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VYNCC Pipe Test Target";
    return RegisterClassA(&windowClass);
  }();
  (void)atom;
  return CreateWindowExA(0, "VYNCC Pipe Test Target", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Runs the client child and serves this thread's messages until it ends.
// Answers its exit code (1000 when it could not run).
UINT RunChild(const std::string& mode, const std::string& pipe, const std::string& text,
              const std::string& expect = std::string()) {
  return RunSelfWithVariables(
      {{kModeVariable, mode}, {kPipeVariable, pipe}, {kTextVariable, text}, {"VYNCC_TEST_PIPE_EXPECT", expect}});
}

// Serves the thread's messages until the page has seen count calls.
bool PumpUntilCalls(FakeIpcPage* page, size_t count) {
  return PumpUntil([&] { return page->CallCount() >= count; });
}

std::string UniqueName(const char* what) {
  return std::string("vyncc-test-") + what + "-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount()) + ".service";
}

constexpr char kHello[] = R"({"t":"c","c":"Message","p":["aGk="]})";  // "hi"
constexpr char kPongReply[] = R"({"t":"r","p":["cG9uZw=="]})";        // "pong"

class PipeServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateTargetWindow();
    ASSERT_NE(nullptr, window_);
    name_ = UniqueName("svc");
    ASSERT_TRUE(VYNIPCStartService(&service_, window_, name_));
    ASSERT_TRUE(service_->Listening());
    service_->SetReadTimeout(500);
    page_.answer = L"pong";
  }
  void TearDown() override {
    service_.Release();
    DestroyWindow(window_);
  }
  HWND window_ = nullptr;
  std::string name_;
  PipePointer service_;
  FakeIpcPage page_;
};

TEST_F(PipeServiceTest, SynchronousCommandIsAnsweredOnTheConnection) {
  EXPECT_EQ(0u, RunChild("ask", name_, kHello, kPongReply));
  ASSERT_EQ(1u, page_.calls.size());
  EXPECT_EQ("VYNOnIPCMessage", page_.calls[0].name);
  EXPECT_EQ((std::vector<std::wstring>{StringToWString(name_), L"hi"}), page_.calls[0].args);

  // A command no page handles is answered with the unanswered bit.
  EXPECT_EQ(0u, RunChild("ask", name_, R"({"t":"c","c":"Other","p":["aGk="]})", R"({"t":"r u","p":[]})"));
}

TEST_F(PipeServiceTest, AsynchronousEventGetsNoAnswer) {
  EXPECT_EQ(0u, RunChild("send", name_, R"({"t":"e a","c":"OnReady","p":["aGk=",4]})"));
  ASSERT_TRUE(PumpUntilCalls(&page_, 1));
  EXPECT_EQ("VYNOnIPCOnReady", page_.calls[0].name);
  EXPECT_EQ((std::vector<std::wstring>{L"hi", L"4"}), page_.calls[0].args);
}

TEST_F(PipeServiceTest, BadClientsAreDroppedAndTheServiceGoesOn) {
  struct Case {
    const char* what;
    const char* mode;
    std::string text;
  } cases[] = {
      {"not JSON", "refused", "{\"t\":\"c\",\"c\":"},
      {"JSON but not an object", "refused", "[\"t\",\"c\"]"},
      {"no type", "refused", R"({"t":"a","c":"Message","p":["aGk="]})"},
      {"over the limit", "refused", "@over"},
      {"gone before writing", "vanish", ""},
      {"connected and silent", "silent", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0u, RunChild(c.mode, name_, c.text)) << c.what;
    EXPECT_EQ(0u, page_.CallCount()) << c.what;
    EXPECT_TRUE(service_->Listening()) << c.what;
  }
  // A message of exactly the limit is read whole.
  ASSERT_EQ(kPipeMessageLimit, AtLimitText().size());
  EXPECT_EQ(0u, RunChild("send", name_, "@full"));
  ASSERT_TRUE(PumpUntilCalls(&page_, 1));
  EXPECT_EQ("VYNOnIPCBig", page_.calls[0].name);
  // And the service still answers.
  EXPECT_EQ(0u, RunChild("ask", name_, kHello, kPongReply));
}

// Any program of the desktop can write the name; it is no stop order.
TEST_F(PipeServiceTest, OwnNameDoesNotStopTheService) {
  EXPECT_EQ(0u, RunChild("send", name_, name_));
  EXPECT_FALSE(service_->WaitStopped(200));
  EXPECT_TRUE(service_->Listening());
  EXPECT_EQ(0u, RunChild("ask", name_, kHello, kPongReply));
  service_->Stop();
  EXPECT_TRUE(service_->WaitStopped(30000));
  EXPECT_FALSE(service_->Listening());
  EXPECT_EQ(1, SendTextToPipe(kHello, name_));
}

// A post that names no message the service handed over is ignored: a made-up
// id, a real message's address, a real id under another service's handle.
TEST_F(PipeServiceTest, ForgedPostsAreIgnored) {
  auto* real = new IPCMessage();
  real->flags = kIpcCommand | kIpcAsync;
  real->content = "Message";
  IPCMessageAddText(real, "forged");
  const size_t posted = IPCPostedMessageCount();
  DWORD handle = service_.GetHandle();
  PostMessageA(window_, CIPCMsgBaseOnCommand, handle, reinterpret_cast<LPARAM>(real));
  PostMessageA(window_, CIPCMsgBaseOnCommand, handle, 0x12345678);
  PostMessageA(window_, CIPCMsgBaseOnCommand, handle + 1000, 1);
  PostMessageA(window_, CIPCMsgBaseOnCommand, 0, 0);
  PumpFor(100);
  EXPECT_EQ(0u, page_.CallCount());
  EXPECT_EQ(posted, IPCPostedMessageCount());
  EXPECT_EQ("forged", real->GetText());  // untouched, still ours
  delete real;
  // The real road still works.
  EXPECT_EQ(0u, RunChild("ask", name_, kHello, kPongReply));
  EXPECT_EQ(posted, IPCPostedMessageCount());
}

TEST_F(PipeServiceTest, SecondServiceOfTheSameNameDoesNotListen) {
  PipePointer second;
  ASSERT_TRUE(VYNIPCStartService(&second, window_, name_));
  EXPECT_FALSE(second->Listening());
  EXPECT_EQ(0u, second->LastError());
  second.Release();
  EXPECT_EQ(0u, RunChild("ask", name_, kHello, kPongReply));
}

struct SeenReply {
  int calls = 0;
  DWORD low = 0;
  DWORD high = 0;
  std::string text;
  DWORD flags = 0;
} g_seenReply;

int RecordReply(PipeObject*, const IPCMessage& reply, DWORD low, DWORD high) {
  ++g_seenReply.calls;
  g_seenReply.low = low;
  g_seenReply.high = high;
  g_seenReply.text = reply.GetText();
  g_seenReply.flags = reply.flags;
  return 1;
}

TEST_F(PipeServiceTest, CommandWithCallbackIsAnsweredOnTheReplyPipe) {
  // A second service in this process stands for the sender; the child
  // writes the sender's command (as the sender would) to our service.
  // The sender is the service's controller: its pipe is the one replies go to.
  PipePointer sender;
  std::string senderName = name_.substr(0, name_.size() - 8) + ".vyncc";
  EXPECT_EQ(senderName, service_->ReplyPipe());
  ASSERT_TRUE(VYNIPCStartService(&sender, window_, senderName));
  std::string callback = sender->AddCallback(RecordReply, 0x10, 7);
  ASSERT_FALSE(callback.empty());
  g_seenReply = SeenReply();
  IPCMessage command;
  command.flags = kIpcCommand;
  command.content = "Message";
  command.callbackName = callback;
  // The id travels, but the reply's handler gets the registered words.
  command.callbackId = 0x0000000900000020ull;
  IPCMessageAddText(&command, "hi");
  std::string text = sender->ExpandId(IPCFormatJSONMessage(command));
  EXPECT_EQ(0u, RunChild("send", name_, text));
  PumpUntil([&] { return g_seenReply.calls != 0; });
  EXPECT_EQ(1, g_seenReply.calls);
  EXPECT_EQ(0x10u, g_seenReply.low);
  EXPECT_EQ(7u, g_seenReply.high);
  EXPECT_EQ("pong", g_seenReply.text);
  EXPECT_EQ(kIpcReply, g_seenReply.flags);
  // The callback is used once.
  EXPECT_EQ(nullptr, sender->FindCallback(callback));
  sender.Release();
}

// A command that names some other pipe for its reply gets none there.
TEST_F(PipeServiceTest, ReplyIsNotSentToAPipeTheSenderNames) {
  PipePointer bystander;
  std::string bystanderName = UniqueName("bystander");
  ASSERT_TRUE(VYNIPCStartService(&bystander, window_, bystanderName));
  std::string callback = bystander->AddCallback(RecordReply, 1, 2);
  g_seenReply = SeenReply();
  std::string text = R"({"t":"c","c":"Message","cb":")" + bystanderName + ":" + callback + R"(:10","p":["aGk="]})";
  EXPECT_EQ(0u, RunChild("send", name_, text));
  ASSERT_TRUE(PumpUntilCalls(&page_, 1));  // the command itself is handled
  PumpFor(300);
  EXPECT_EQ(0, g_seenReply.calls);
  EXPECT_NE(nullptr, bystander->FindCallback(callback));
  bystander.Release();
}

// A reply with a made-up callback name is dropped; one with a registered
// name raises what was registered, not the window and function it claims.
TEST_F(PipeServiceTest, ForgedRepliesRaiseOnlyWhatWasRegistered) {
  std::string callback = service_->AddCallback(RecordReply, 0x44, 3);
  g_seenReply = SeenReply();
  EXPECT_EQ(0u, RunChild("send", name_, R"({"t":"r","cb":"999:700000010","p":["aGk="]})"));
  EXPECT_EQ(0u, RunChild("send", name_, R"({"t":"r","cb":")" + callback + R"(:ffff00000bad","p":["aGk="]})"));
  PumpUntil([&] { return g_seenReply.calls != 0; });
  EXPECT_EQ(1, g_seenReply.calls);
  EXPECT_EQ(0x44u, g_seenReply.low);
  EXPECT_EQ(3u, g_seenReply.high);
  EXPECT_EQ("hi", g_seenReply.text);
}

TEST_F(PipeServiceTest, ControllerGetsReadyAndServiceMessages) {
  // A second service plays the controller ("<id>.vyncc"); both share the
  // fake page, so the controller's page sees what was sent.
  std::string id = "vyncc-test-ctl-" + std::to_string(GetCurrentProcessId());
  PipePointer controller;
  ASSERT_TRUE(VYNIPCStartService(&controller, window_, id + ".vyncc"));
  controller->SetReplyPipe(name_);
  EXPECT_EQ(0, VYNCCNotifyAsReady(service_, id));
  ASSERT_TRUE(PumpUntilCalls(&page_, 1));
  EXPECT_EQ("VYNOnIPCOnReady", page_.calls[0].name);

  EXPECT_EQ(0, VYNCCSendServiceMessage(service_, id, "status?", window_, 9));
  ASSERT_TRUE(PumpUntilCalls(&page_, 2));
  EXPECT_EQ("VYNOnIPCMessage", page_.calls[1].name);
  EXPECT_EQ((std::vector<std::wstring>{StringToWString(id + ".vyncc"), L"status?"}), page_.calls[1].args);
  // The controller's reply comes back to our pipe and uses up the callback.
  PumpUntil([&] { return service_->FindCallback("1") == nullptr; });
  EXPECT_EQ(nullptr, service_->FindCallback("1"));
  controller.Release();
  EXPECT_EQ(1, VYNCCNotifyAsReady(service_, id));  // no controller any more
}

TEST_F(PipeServiceTest, WithoutWindowTheServerThreadAnswers) {
  PipePointer headless;
  std::string name = UniqueName("headless");
  ASSERT_TRUE(VYNIPCStartService(&headless, nullptr, name));
  EXPECT_EQ(0u, RunChild("ask", name, kHello, kPongReply));
  EXPECT_EQ(1u, page_.CallCount());
  headless.Release();  // joins the thread
  EXPECT_EQ(1, SendTextToPipe(kHello, name));
}

TEST(PipeClient, NoPipeAndEmptyName) {
  EXPECT_EQ(INVALID_HANDLE_VALUE, OpenPipeClient(""));
  EXPECT_EQ(1, SendTextToPipe("x", UniqueName("missing")));
}

}  // namespace

namespace {


// The service's events, thread, pipe and per-connection events are all
// given back: a service started, used and released leaves the process with
// the handles it had.
TEST(PipeServiceHandles, StartUseAndReleaseLeaveNoHandles) {
  HWND window = CreateTargetWindow();
  ASSERT_NE(nullptr, window);
  FakeIpcPage page;
  page.answer = L"pong";
  {
    // A first round creates what lives for the process (the table of posted
    // messages, the log).
    PipePointer warmUp;
    ASSERT_TRUE(VYNIPCStartService(&warmUp, window, UniqueName("warm")));
    EXPECT_EQ(0u, RunChild("ask", warmUp->Name(), kHello, kPongReply));
    warmUp.Release();
  }
  page.calls.clear();
  // Counted as the suite's growth check counts (the system's handle table
  // where the process count answers nothing, as under Wine).
  const ResourceCounts before = CountResources();
  if (before.handles < 0) {
    DestroyWindow(window);
    GTEST_SKIP() << "no handle count on this system";
  }
  {
    PipePointer service;
    ASSERT_TRUE(VYNIPCStartService(&service, window, UniqueName("handles")));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0u, RunChild("ask", service->Name(), kHello, kPongReply));
    size_t calls = page.CallCount();
    EXPECT_EQ(0, SendTextToPipe(R"({"t":"e a","c":"OnX","p":[]})", service->Name()));
    // The event's text is posted to the window: taken when it arrives, as the
    // application's loop takes it.
    EXPECT_TRUE(PumpUntil([&] { return page.CallCount() > calls; }));
    service.Release();
  }
  page.calls.clear();  // what the page was handed is the test's own
  const ResourceCounts after = CountResources();
  // Handles of what ran before (a child program Wine still held) may close
  // meanwhile: the service must leave none of its own, the count may fall.
  EXPECT_LE(after.handles, before.handles);
  EXPECT_EQ(before.heapBlocks, after.heapBlocks);
  DestroyWindow(window);
}

}  // namespace
