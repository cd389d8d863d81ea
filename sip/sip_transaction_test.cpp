// SIP transactions: the list and record lifecycle, the state machine with its
// timers (firing on a window of the test's thread, as on the hidden main
// window), matching of received messages, and transaction ends with the
// events they raise (into a fake sink).
#include "sip/sip_transaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/window_messages.h"
#include "testing/message_pump.h"
#include "sip/sip_call_media.h"
#include "sip/sip_rtp_ports.h"
#include "sip/sip_test_util.h"
#include "testing/process_log_capture.h"

namespace {

// ---------------------------------------------------------------------------
// Test doubles

struct SentMessage {
  // The record's instance number, not a holder, so the list of sent messages keeps no record
  // alive.
  unsigned record;
  std::string firstLine;
  LONG interval;  // the firing timer's new interval when it was sent
  // The slot of the resend timer that was armed at the send, or -1 when there was none.
  int slot;
};

// Shared by the sender, the sink and the tests. SetUp empties it, and tests that count one firing
// at a time empty it again.
std::vector<SentMessage> g_sent;

// Stands in for the network: it notes what would be sent and returns the text's length as the
// number of bytes sent.
int RecordingSender(const SIPTransactionHolder& record, const char* text) {
  std::string line = text;
  // Cuts the text at its first line end; a text without one is kept whole.
  line.resize(line.find("\r\n") == std::string::npos ? line.size() : line.find("\r\n"));
  int slot = -1;
  LONG interval = 0;
  // Looks at the resend timers A, E, G and the 2xx timer. Each machine arms at most one of them at
  // a time, so the last one found is the one that fired. The callback sets the interval before it
  // sends, so the value read here is already the next wait.
  for (int i = 0; i < kSIPTimerSlots; ++i) {
    if (record->timers[i] && (i == kSIPTimerA || i == kSIPTimerE || i == kSIPTimerG ||
                              i == kSIPTimer2xx)) {
      slot = i;
      interval = record->timers[i]->interval;
    }
  }
  g_sent.push_back({static_cast<unsigned>(record->instanceNumber), line, interval, slot});
  return static_cast<int>(strlen(text));
}

// Events and errors go into one log, so a test can check their order as well as their number. An
// event is kept as its name and role, such as VYNOnSIPInviteExpired/2, and an error as its code,
// such as error 504.
class FakeSink : public SIPEventSink {
 public:
  LONG InvokeEvent(const SIPTransactionHolder& record, const char* name, int role,
                   DWORD flags) override {
    log.push_back(std::string(name) + "/" + std::to_string(role));
    lastFlags = flags;
    // The number of messages sent up to the event. When it still equals the size of g_sent at the
    // end of a test, nothing was sent after the event.
    sentBeforeEvent = g_sent.size();
    (void)record;
    // Continue is the answer that the tests expect back from an event that reached the sink.
    return kSIPActionContinue;
  }
  LONG RaiseError(const SIPTransactionHolder& record, int statusCode) override {
    (void)record;
    log.push_back("error " + std::to_string(statusCode));
    return kSIPActionContinue;
  }
  std::vector<std::string> log;
  DWORD lastFlags = 0;
  size_t sentBeforeEvent = 0;
};

// Hands the timer thread's message to the timer code, which runs the callback on the thread that
// pumps this window.
LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The zero test keeps WM_NULL, which is message 0, from being taken for a timer if the message
  // number has no value yet.
  if (message != 0 && message == CMSG_VYNTIMER) {
    VYNTimerOnWindowMessage(window, wParam, lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The base text of most tests. Other requests are made from it by replacing "INVITE sip", "314159
// INVITE" and the branch, so an edit here must keep these pieces or the replacements find nothing.
const char kInvite[] =
    "INVITE sip:bob@biloxi.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP pc33.atlanta.com;branch=z9hG4bK776asdhds\r\n"
    "From: Alice <sip:alice@atlanta.com>;tag=1928301774\r\n"
    "To: Bob <sip:bob@biloxi.com>\r\n"
    "Call-ID: a84b4c76e66710@pc33.atlanta.com\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Content-Length: 0\r\n\r\n";

// Replaces the first occurrence only, and returns the text unchanged when there is none. A request
// line and its CSeq therefore need a call each.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Gives each test an account with a ready connection, a recording sender and a fake sink, and
// destroys the records the test has put into made_.
class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    SIPSetMessageSender(RecordingSender);
    SIPSetEventSink(&sink_);
    account_ = MakeAccount();
    // Unforced end events are ignored without a ready connection, so the tests that read the
    // sink's log depend on this.
    account_->connection.ready = 1;
    // At 1000 half-seconds Timer F waits 500 s and Timer B 1500 s. Tests that wait for a timer set
    // a small value before they change the state, because the delay is worked out when the timer
    // is armed.
    account_->profile.baseTimeout = 1000;  // long: no timer fires unless a test asks
  }
  // The records go first, while the sink and the sender they may call are still in place. The
  // window is taken from the timer code before it is destroyed, so no timer is aimed at a dead
  // window.
  void TearDown() override {
    for (SIPTransactionHolder& r : made_) SIPDestroyTransaction(r);
    SIPSetEventSink(nullptr);
    SIPSetMessageSender(nullptr);
    // What the recording sender kept goes with the test.
    std::vector<SentMessage>().swap(g_sent);
    if (window_) {
      SetTimerMainWindow(nullptr);
      DestroyWindow(window_);
    }
  }
  // A client transaction of the kind, listed, with its request in the
  // retransmission buffer.
  SIPTransactionHolder Client(int32_t kind, const char* request = "OPTIONS sip:x SIP/2.0") {
    // The steps have an order: the record must be listed before a state change can arm its timers,
    // and its text is assigned after the push, because a push empties the buffer.
    SIPTransactionHolder r = SIPNewTransaction(account_);
    // A visible page keeps the record valid after Terminated. Tests of hidden records set this
    // back to 0.
    r->pageVisible = 1;
    SIPPushTransaction(r, SIPTransactionHolder(), SIPTransactionHolder(), kind);
    r->retransmitBuffer.Assign((std::string(request) + "\r\nCSeq: 1\r\n\r\n").c_str());
    made_.push_back(r);
    return r;
  }
  // A received request in a record of its own, made the server transaction.
  SIPTransactionHolder Server(const std::string& wire, int32_t kind) {
    // Parsing with an empty holder yields a new record for the message.
    SIPTransactionHolder r = ParseInto(wire, SIPTransactionHolder());
    // EXPECT is used here because the ASSERT macros return without a value and do not compile in a
    // function that returns a holder.
    EXPECT_TRUE(r.IsSet());
    // The base ties the received request to the account. It has to be set before the push, which
    // looks at the account's connection.
    r->base = account_;
    r->pageVisible = 1;
    SIPPushTransaction(r, SIPTransactionHolder(), SIPTransactionHolder(), kind);
    made_.push_back(r);
    return r;
  }
  // Needed by tests that wait for real firings; the others call the callbacks themselves. It
  // returns nothing so that it can use ASSERT.
  void StartTimers() {
    // The static keeps the registration to one per process, since Windows refuses a second class
    // of the same name. The atom is checked on each call, so a failed registration fails every
    // test that needs it.
    static ATOM atom = [] {
      WNDCLASSA c = {};
      c.lpfnWndProc = TimerWindowProc;
      c.hInstance = GetModuleHandleA(nullptr);
      c.lpszClassName = "VYNCC SIP Timer Test Window";
      return RegisterClassA(&c);
    }();
    ASSERT_NE(0, atom);
    window_ = CreateWindowExA(0, "VYNCC SIP Timer Test Window", "", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                              10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, window_);
    // The window is set before the thread starts, so the first firing already has a place to go.
    SetTimerMainWindow(window_);
    ASSERT_NE(0u, StartTimerThread());
  }

  FakeSink sink_;
  SIPTransactionHolder account_;
  // Tests that make a record without Client or Server add it here themselves. One that a test has
  // destroyed already may stay in it, as a second destroy changes nothing.
  std::vector<SIPTransactionHolder> made_;
  // Stays null unless StartTimers ran, and TearDown leaves the timer window alone then.
  HWND window_ = nullptr;
};

// ---------------------------------------------------------------------------
// List and lifecycle

TEST_F(TransactionTest, PushingAListedRecordAppendsItOnceAgainReady) {
  // The list belongs to the process, not to the test, so the counts are compared with the number
  // found at the start.
  int before = SIPTransactionListCount();
  SIPTransactionHolder a = Client(kSIPKindOptionsClient);
  SIPTransactionHolder b = Client(kSIPKindRegisterClient);
  // Arms Timer E, so that the push below has a running timer to clear.
  ASSERT_EQ(1, SIPSetTransactionState(a, kSIPStateTrying));
  EXPECT_NE(nullptr, a->timers[kSIPTimerE]);
  EXPECT_EQ(before + 2, SIPTransactionListCount());

  // Pushing again under another kind starts the record afresh: Ready, the new kind and method, no
  // timers and no text to resend. The count does not grow, because the record is moved and not
  // added twice.
  SIPPushTransaction(a, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindInviteClient);
  EXPECT_EQ(before + 2, SIPTransactionListCount());
  EXPECT_EQ(kSIPStateReady, SIPGetTransactionState(a));
  EXPECT_EQ(kSIPKindInviteClient, a->kind);
  EXPECT_STREQ("INVITE", a->fields.method);
  for (VYNTIMER* t : a->timers) EXPECT_EQ(nullptr, t);
  EXPECT_TRUE(a->retransmitBuffer.IsEmpty() || a->retransmitBuffer.Text()[0] == '\0');

  // b is now the older one: a response matching both comes to b first.
  EXPECT_EQ(1, SIPPopTransaction(b));
  // A pop tells by its result whether the record was on the list, so the second one returns 0.
  EXPECT_EQ(0, SIPPopTransaction(b));
  EXPECT_EQ(before + 1, SIPTransactionListCount());
}

// A transaction's kind names the method of its request line; the kinds
// without a method of their own (the REGISTER server, INFO, PRACK) leave
// it empty.
TEST_F(TransactionTest, KindNamesTheMethod) {
  const struct {
    int32_t kind;
    const char* method;
  } kCases[] = {
      {kSIPKindProbeRegister, "REGISTER"}, {kSIPKindRegisterClient, "REGISTER"}, {kSIPKindRegisterServer, ""},
      {kSIPKindInviteServer, "INVITE"},    {kSIPKindInviteClient, "INVITE"},     {kSIPKindCancelClient, "CANCEL"},
      {kSIPKindByeServer, "BYE"},          {kSIPKindMessageClient, "MESSAGE"},   {kSIPKindNotifyServer, "NOTIFY"},
      {kSIPKindOptionsClient, "OPTIONS"},  {kSIPKindSubscribeServer, "SUBSCRIBE"}, {kSIPKindReferClient, "REFER"},
      {kSIPKindInfoServer, ""},            {kSIPKindInfoClient, ""},             {kSIPKindAckClient, "ACK"},
      {kSIPKindPrackClient, ""},
  };
  // The records stay listed side by side until TearDown, so this also runs with several kinds on
  // the list at once.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    SIPTransactionHolder r = Client(c.kind);
    EXPECT_STREQ(c.method, r->fields.method);
    EXPECT_EQ(c.kind, r->kind);
    // The listing is compared with 1 and not just tested as true, so the value itself is part of
    // what is checked.
    EXPECT_EQ(1, SIPIsTransactionListed(r));
  }
}

TEST_F(TransactionTest, ResetOutsideTheListClearsAttemptsAndError) {
  // This record was made but not pushed, so the reset treats it as new and clears the attempts,
  // the error and the end.
  SIPTransactionHolder r = SIPNewTransaction(account_);
  made_.push_back(r);
  r->authenticationAttempts = 2;
  r->lastError = 486;
  r->endCode = kSIPEndRefused;
  SIPResetTransaction(r, kSIPKindByeClient);
  EXPECT_EQ(0, r->authenticationAttempts);
  EXPECT_EQ(0, r->lastError);
  EXPECT_EQ(0, r->endCode);

  SIPPushTransaction(r, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindByeClient);
  r->authenticationAttempts = 1;
  // The attempts outlive this reset, so a request sent again with credentials still counts against
  // the earlier tries. The reset itself takes the record off the list.
  SIPResetTransaction(r, kSIPKindByeClient);  // was listed: attempts stay
  EXPECT_EQ(1, r->authenticationAttempts);
  EXPECT_FALSE(SIPIsTransactionListed(r));
}

TEST_F(TransactionTest, DestroyIsFinal) {
  SIPTransactionHolder r = Client(kSIPKindOptionsClient);
  // Arms E and F, which gives the destroy some timers to kill.
  SIPSetTransactionState(r, kSIPStateTrying);
  // The capture starts after the set-up, so the text read below comes from the two destroy calls
  // and the lines around them.
  ProcessLogCapture log("sip-destroy-twice");
  ASSERT_TRUE(log.opened());
  SIPDestroyTransaction(r);
  EXPECT_FALSE(IsSIPTransactionValid(r));
  EXPECT_FALSE(SIPIsTransactionListed(r));
  EXPECT_STREQ("FALSE", r->alive);
  EXPECT_EQ(nullptr, r->timers[kSIPTimerF]);
  // The second time changes nothing and says so.
  r->state = kSIPStateTrying;
  // The state was set by hand to Trying just before, so a second destroy that still wrote to the
  // record would show in the comparison below.
  SIPDestroyTransaction(r);
  EXPECT_EQ(kSIPStateTrying, r->state);
  EXPECT_FALSE(SIPIsTransactionListed(r));
  const std::string written = log.Text();
  // The log writes a record's number as eight hexadecimal digits, so the same format is needed to
  // find its lines.
  const std::string id = [&] {
    char text[16];
    snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(r->instanceNumber));
    return std::string(text);
  }();
  EXPECT_NE(std::string::npos, written.find("SIPDestroyTransaction: [LEAVE] SIP: " + id)) << written;
  EXPECT_NE(std::string::npos, written.find("SIPDestroyTransaction: [ALREADY DESTROYED] SIP: " + id)) << written;
}

// A session is active while its flag says so and no end is recorded; a
// flag other than 1 and a recorded end each have their log line.
TEST_F(TransactionTest, SessionIsActiveWhileItsFlagIsSetAndNoEndIsRecorded) {
  // The last case has both a wrong flag and a recorded end and expects both lines, so the second
  // check must run even when the first has failed. The flag of 2 shows that any value but 1 counts
  // as not active.
  const struct {
    int32_t flag;
    LONG end;
    bool active;
    bool notActiveLine;
    bool notReadyLine;
  } kCases[] = {
      {1, 0, true, false, false},
      {0, 0, false, true, false},
      {2, 0, false, true, false},
      {1, kSIPEndFinalized, false, false, true},
      {0, kSIPEndRefused, false, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.end));
    SIPTransactionHolder r = Client(kSIPKindInviteClient, "INVITE sip:x SIP/2.0");
    r->sessionActive = c.flag;
    r->endCode = c.end;
    // A fresh capture for each case, so a line from the case before cannot satisfy this one.
    ProcessLogCapture log("sip-session-active");
    ASSERT_TRUE(log.opened());
    EXPECT_EQ(c.active, IsSIPSessionActive(r));
    const std::string written = log.Text();
    EXPECT_EQ(c.notActiveLine, written.find("Transaction is not Active...") != std::string::npos) << written;
    EXPECT_EQ(c.notReadyLine, written.find("Transaction is not Ready...") != std::string::npos) << written;
  }
  // An empty holder is not an active session, and asking about it must not fail.
  EXPECT_FALSE(IsSIPSessionActive(SIPTransactionHolder()));
}

// A session has started unless its transaction is still proceeding (early
// media on a provisional answer).
TEST_F(TransactionTest, SessionStartsOnceTheTransactionLeavesProceeding) {
  SIPTransactionHolder r = Client(kSIPKindInviteClient, "INVITE sip:x SIP/2.0");
  // Ready and Calling count as started too: the answer depends on Proceeding alone and not on how
  // far the call has come.
  EXPECT_TRUE(SIPIsSessionStarted(r));
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateCalling));
  EXPECT_TRUE(SIPIsSessionStarted(r));
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateProceeding));
  // The one state of the four in which the answer is false.
  EXPECT_FALSE(SIPIsSessionStarted(r));
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateCompleted));
  EXPECT_TRUE(SIPIsSessionStarted(r));
}

// Destroying a record ends what it holds: a recording in memory is written
// out, and its reserved RTP port is given back (its socket closed).
TEST_F(TransactionTest, DestroyWritesTheRecordingAndReleasesTheRTPPort) {
  LoopbackSocket network;  // keeps WinSock started
  SIPTransactionHolder call = Client(kSIPKindInviteClient, "INVITE sip:x SIP/2.0");
  char folder[MAX_PATH];
  GetTempPathA(sizeof(folder), folder);
  // The process number in the name keeps test runs at the same time from using one file.
  const std::string path = std::string(folder) + "vyncc-destroy-recording-" + std::to_string(GetCurrentProcessId()) + ".wav";
  // Removes what an earlier run may have left, so the file found below was written by this one.
  DeleteFileA(path.c_str());
  SIPCopyField(call->recordFile, "*" + path);
  DWORD error = 0;
  ASSERT_TRUE(SIPRecordStart(call.Get(), &error)) << error;
  const int port = SIPReserveRTPPort(call.Get(), "127.0.0.1");
  ASSERT_NE(0, port);
  // One call has to end both the recording and the port; neither is stopped by the test
  // beforehand.
  SIPDestroyTransaction(call);
  EXPECT_EQ(0, call->recording);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << "the recording was not written";
  DeleteFileA(path.c_str());
  EXPECT_EQ(0u, SIPRTPPortHandle(call.Get()));
  // The port binds again.
  ScopedSocket again(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  // The same loopback address and port as the reserved one. While the old socket is open, this
  // bind fails with the address in use, so its success shows that the socket was closed.
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(static_cast<u_short>(port));
  EXPECT_EQ(0, bind(again.get(), reinterpret_cast<sockaddr*>(&at), sizeof(at))) << WSAGetLastError();
}

TEST_F(TransactionTest, ServerTransactionKeepsTheRequestAsReceived) {
  SIPTransactionHolder r = Server(kInvite, kSIPKindInviteServer);
  // The push of an INVITE server transaction keeps a copy of the request, which is separate from
  // the record's own fields.
  ASSERT_TRUE(r->requestSnapshot.IsSet());
  EXPECT_STREQ("z9hG4bK776asdhds", r->requestSnapshot->fields.vias[0].branch);
  EXPECT_STREQ("INVITE", r->requestSnapshot->fields.method);
  // The account was set as the record's base, so following the bases upwards ends there.
  EXPECT_EQ(account_.Get(), SIPGetRootTransaction(r).Get());
  // A client record has sent nothing at this point, so there is no request to keep.
  SIPTransactionHolder client = Client(kSIPKindOptionsClient);
  EXPECT_FALSE(client->requestSnapshot.IsSet());
}

TEST_F(TransactionTest, TheKeptRequestHoldsWhatMatchingReads) {
  // The Request-URI gets a capital letter, a port and parameters, so that each part of the key has
  // a value of its own. The key keeps the host as written; ignoring case is left to the
  // comparison.
  SIPTransactionHolder r = Server(
      Replace(kInvite, "sip:bob@biloxi.com SIP", "sip:bob@Biloxi.com:5070;transport=udp;lr SIP"),
      kSIPKindInviteServer);
  ASSERT_TRUE(r->requestKey.IsSet());
  const SIPRequestKey& key = *r->requestKey.Get();
  const struct {
    // Refers to the string inside the key, so r must outlive the table.
    const std::string& held;
    const char* expected;
  } texts[] = {
      {key.method, "INVITE"},         {key.uriScheme, "sip"},
      {key.uriUser, "bob"},           {key.uriHost, "Biloxi.com"},
      {key.uriTransport, "udp"},      {key.viaProtocol, "SIP/2.0/UDP"},
      {key.viaSentBy, "pc33.atlanta.com"}, {key.viaBranch, "z9hG4bK776asdhds"},
      {key.fromTag, "1928301774"},    {key.toTag, ""},
      {key.callID, "a84b4c76e66710@pc33.atlanta.com"}, {key.cseqMethod, "INVITE"},
  };
  for (const auto& t : texts) EXPECT_EQ(t.expected, t.held);
  EXPECT_EQ(5070, key.uriPort);
  // The parameter lr has no value in the URI; being there is enough to make this 1.
  EXPECT_EQ(1, key.uriLr);
  EXPECT_EQ(314159, key.cseqNumber);
  // A client transaction's request is kept when it is first sent.
  SIPTransactionHolder client = Client(kSIPKindOptionsClient);
  EXPECT_FALSE(client->requestKey.IsSet());
}

// A finished transaction waiting out its timer keeps the key of its request,
// not the request whole: an INVITE's copy goes with its final answer, a
// request of another method is never copied.
TEST_F(TransactionTest, OnlyARunningInviteKeepsItsRequestWhole) {
  SIPTransactionHolder invite = Server(kInvite, kSIPKindInviteServer);
  // A provisional answer leaves the whole request in place, since a CANCEL may still need it.
  ASSERT_EQ(1, SIPSetTransactionState(invite, kSIPStateProceeding));
  EXPECT_TRUE(invite->requestSnapshot.IsSet());
  ASSERT_EQ(1, SIPSetTransactionState(invite, kSIPStateAccepted));
  // Accepted is 5 and so not below Completed, which is the test that releases the copy.
  EXPECT_FALSE(invite->requestSnapshot.IsSet());
  ASSERT_TRUE(invite->requestKey.IsSet());
  // The INVITE sent again still finds its transaction.
  SIPTransactionHolder again = ParseInto(kInvite, SIPTransactionHolder());
  // With the copy gone, the match has to come from the key.
  EXPECT_EQ(invite.Get(), SIPMatchTransaction(false, false, again).Get());

  // The BYE gets a branch of its own as well as its method and CSeq, so it cannot be taken for the
  // INVITE above, which is still on the list.
  SIPTransactionHolder bye = ParseInto(
      Replace(Replace(Replace(kInvite, "INVITE sip", "BYE sip"), "314159 INVITE", "314160 BYE"),
              "z9hG4bK776asdhds", "z9hG4bKbye1"),
      SIPTransactionHolder());
  ASSERT_TRUE(bye.IsSet());
  bye->base = account_;
  // Opening lists the record and puts it in Trying, which is where SIPKeepServerAnswer needs it.
  SIPOpenServerTransaction(bye, kSIPKindByeServer);
  made_.push_back(bye);
  EXPECT_FALSE(bye->requestSnapshot.IsSet());
  ASSERT_TRUE(bye->requestKey.IsSet());
  EXPECT_EQ("BYE", bye->requestKey->method);
  SIPKeepServerAnswer(bye, 200, "SIP/2.0 200 OK\r\n\r\n");
  // A final answer may follow Trying directly, without a provisional one between them.
  EXPECT_EQ(kSIPStateCompleted, SIPGetTransactionState(bye));
  SIPTransactionHolder byeAgain = ParseInto(
      Replace(Replace(Replace(kInvite, "INVITE sip", "BYE sip"), "314159 INVITE", "314160 BYE"),
              "z9hG4bK776asdhds", "z9hG4bKbye1"),
      SIPTransactionHolder());
  // A copy that arrives after the answer still finds the BYE, because Completed stays listed until
  // Timer J.
  EXPECT_EQ(bye.Get(), SIPMatchTransaction(false, false, byeAgain).Get());
}

// ---------------------------------------------------------------------------
// State machine

TEST_F(TransactionTest, StateTables) {
  // The states are given as numbers: 1 is Calling or Trying, 2 Proceeding, 3 Completed, 4
  // Confirmed and 5 Accepted. Each case walks one record through its path and then looks at the
  // timers left. For the INVITE client, {2, 3, 1, 1} is refused twice in Ready, makes the change
  // to Calling, and is refused again because that state is already reached.
  struct Case {
    int32_t kind;
    std::vector<int32_t> path;     // states asked in turn
    std::vector<int> results;      // 1 made, 0 refused
    std::vector<int> armed;        // slots armed at the end
  } cases[] = {
      {kSIPKindInviteClient, {1, 2, 3}, {1, 1, 1}, {kSIPTimerD}},
      {kSIPKindInviteClient, {1, 2}, {1, 1}, {kSIPTimerB}},  // B keeps running
      {kSIPKindInviteClient, {1}, {1}, {kSIPTimerA, kSIPTimerB}},
      {kSIPKindInviteClient, {2, 3, 1, 1}, {0, 0, 1, 0}, {kSIPTimerA, kSIPTimerB}},
      {kSIPKindOptionsClient, {1, 2}, {1, 1}, {kSIPTimerE, kSIPTimerF}},
      {kSIPKindOptionsClient, {1, 3}, {1, 1}, {kSIPTimerF, kSIPTimerK}},  // F stays
      {kSIPKindOptionsClient, {3}, {0}, {}},
      {kSIPKindInviteServer, {2, 3}, {1, 1}, {kSIPTimerG, kSIPTimerH}},
      {kSIPKindInviteServer, {2, 3, 4}, {1, 1, 1}, {kSIPTimerH, kSIPTimerI}},
      {kSIPKindInviteServer, {2, 5}, {1, 1}, {kSIPTimerL, kSIPTimer2xx}},
      {kSIPKindInviteServer, {2, 5, 4}, {1, 1, 1}, {kSIPTimerI}},  // the ACK ends the 2xx's resends
      {kSIPKindInviteServer, {1, 4}, {0, 0}, {}},
      {kSIPKindOptionsServer, {1, 2, 3}, {1, 1, 1}, {kSIPTimerJ}},
      {kSIPKindOptionsServer, {1, 3}, {1, 1}, {kSIPTimerJ}},
      {kSIPKindOptionsServer, {2}, {0}, {}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    // Odd kinds are server kinds and need a received request. The INVITE text serves for the
    // OPTIONS server as well, because the machine is chosen by the kind.
    SIPTransactionHolder r = (c.kind & 1) ? Server(kInvite, c.kind) : Client(c.kind);
    for (size_t i = 0; i < c.path.size(); ++i) {
      EXPECT_EQ(c.results[i], SIPSetTransactionState(r, c.path[i])) << "step " << i;
    }
    // Goes through every slot and not just the expected ones, so a timer that should have been
    // killed fails the case too.
    for (int slot = 0; slot < kSIPTimerSlots; ++slot) {
      bool expected = false;
      for (int a : c.armed) expected |= a == slot;
      EXPECT_EQ(expected, r->timers[slot] != nullptr) << "slot " << slot;
    }
    // Ends the case's timers and takes its record off the list before the next one starts.
    SIPDestroyTransaction(r);
  }
}

TEST_F(TransactionTest, TimersNeedAListedRecord) {
  SIPTransactionHolder r = SIPNewTransaction(account_);
  made_.push_back(r);
  // Kind and state are set by hand because the push, which would set them, is what this test
  // leaves out.
  r->kind = kSIPKindOptionsClient;
  r->state = kSIPStateReady;
  // The change itself is made and returns 1; only the arming of its timers is refused.
  EXPECT_EQ(1, SIPSetTransactionState(r, kSIPStateTrying));
  EXPECT_EQ(nullptr, r->timers[kSIPTimerE]);
  EXPECT_EQ(nullptr, SIPTransactionCreateTimer(kSIPTimerA, r, 100, SIPTransactionRetransmitTimer, 0));
}

TEST_F(TransactionTest, TerminatedLeavesTheListAndDestroysHiddenRecords) {
  SIPTransactionHolder hidden = Client(kSIPKindOptionsClient);
  // The one difference between the two records. It decides whether Terminated also destroys them.
  hidden->pageVisible = 0;
  SIPTransactionHolder visible = Client(kSIPKindOptionsClient);
  // The list copies the holders, but both copies refer to the same records, so the checks after
  // the loop see the changes.
  for (auto& r : {hidden, visible}) {
    SIPSetTransactionState(r, kSIPStateTrying);
    EXPECT_EQ(1, SIPSetTransactionState(r, kSIPStateTerminated));
    // The second request finds the record already Terminated, and no row of the table leads there,
    // so it is refused.
    EXPECT_EQ(0, SIPSetTransactionState(r, kSIPStateTerminated));
    EXPECT_FALSE(SIPIsTransactionListed(r));
    EXPECT_EQ(nullptr, r->timers[kSIPTimerE]);
  }
  // Both left the list, but just the hidden one was destroyed. The visible one stays valid until
  // the fixture destroys it.
  EXPECT_FALSE(IsSIPTransactionValid(hidden));
  EXPECT_TRUE(IsSIPTransactionValid(visible));
}

// The retransmit callback's new intervals, by machine, state and firing.
TEST_F(TransactionTest, RetransmitIntervals) {
  // Calls the callback directly, without the timer thread, so the intervals can be checked without
  // waiting for them.
  struct Case {
    int32_t kind;
    std::vector<int32_t> path;
    int slot;
    std::vector<LONG> intervals;  // after firings 1, 2, ...; -1: nothing sent
  } cases[] = {
      {kSIPKindInviteClient, {1}, kSIPTimerA, {1000, 2000, 4000, 8000, 16000, 32000}},
      {kSIPKindOptionsClient, {1}, kSIPTimerE, {1000, 2000, 4000, 4000, 4000}},
      {kSIPKindOptionsClient, {1, 2}, kSIPTimerE, {4000, 4000}},
      {kSIPKindInviteServer, {2, 3}, kSIPTimerG, {1000, 2000, 4000, 4000}},
      {kSIPKindInviteServer, {2, 5}, kSIPTimer2xx, {1000, 2000, 4000}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    SIPTransactionHolder r = (c.kind & 1) ? Server(kInvite, c.kind) : Client(c.kind);
    // Assigned after the push, which would have emptied it. A resend without text sends nothing
    // and would fail the count below.
    r->retransmitBuffer.Assign("SIP/2.0 200 OK\r\n\r\n");
    for (int32_t s : c.path) ASSERT_EQ(1, SIPSetTransactionState(r, s));
    VYNTIMER* timer = r->timers[c.slot];
    ASSERT_NE(nullptr, timer);
    for (size_t n = 0; n < c.intervals.size(); ++n) {
      g_sent.clear();
      // Plays the part of the timer thread, which counts the firings. The first one has the count
      // 1, so the interval is 500 shifted by 1, which is 1000; for Timer E the fourth would be
      // 8000 and is held at 4000.
      timer->runCount = static_cast<LONG>(n + 1);
      SIPTransactionRetransmitTimer(timer);
      if (c.intervals[n] < 0) {
        EXPECT_TRUE(g_sent.empty());
        EXPECT_EQ(500, timer->interval);
      } else {
        // One firing sends one message.
        ASSERT_EQ(1u, g_sent.size());
        EXPECT_EQ("SIP/2.0 200 OK", g_sent[0].firstLine);
        EXPECT_EQ(c.intervals[n], timer->interval) << "firing " << n + 1;
      }
    }
    // The next case starts with no timer of this one still armed.
    SIPDestroyTransaction(r);
  }
}

TEST_F(TransactionTest, TimeoutOutsideItsStatesHasNoEffect) {
  SIPTransactionHolder r = Client(kSIPKindOptionsClient);
  SIPSetTransactionState(r, kSIPStateTrying);
  SIPSetTransactionState(r, kSIPStateCompleted);
  // Timer F was armed in Trying and the change to Completed does not kill it, so it can still run
  // out there.
  VYNTIMER* f = r->timers[kSIPTimerF];
  ASSERT_NE(nullptr, f);
  VYNTimerCallback callback = f->callback;
  EXPECT_EQ(SIPTransactionTimeoutTimer, callback);
  // The callback kills the timer it was called for. Without this extra reference the timer could
  // be freed while the callback and the test still use it.
  CountedTaggedRecord::AddRef(f);  // the firing's own reference
  SIPTransactionTimeoutTimer(f);
  VYNTimerRelease(f);
  EXPECT_EQ(nullptr, r->timers[kSIPTimerF]);  // the firing timer is killed
  // Completed is not a state that a time-out ends, so neither an error nor an end event is raised.
  EXPECT_TRUE(sink_.log.empty());
  EXPECT_EQ(0, r->endCode);
}

// A record's end is claimed once, and heard once: a second end recorded
// without force is refused, and the time-out of a transaction whose end
// was heard already (a REFER that a NOTIFY ended before any answer came)
// raises neither an error nor a second end, and keeps the last error.
TEST_F(TransactionTest, EndIsClaimedAndHeardOnce) {
  SIPTransactionHolder r = Client(kSIPKindOptionsClient);
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateTrying));
  // A value other than 504, so that an error raised by the time-out would show.
  r->lastError = 486;
  // The first end is claimed without force. The next one finds an end recorded and returns 0,
  // which leaves the first in place.
  EXPECT_EQ(1, SIPSetTransactionEnd(kSIPEndRefused, r, false));
  EXPECT_EQ(0, SIPSetTransactionEnd(kSIPEndFinalized, r, false));
  EXPECT_EQ(kSIPEndRefused, r->endCode);
  VYNInvokeSIPDestroyTransactionEvent(r, nullptr, false, 0);
  // The first call marks the end as reported, so this one raises nothing and the log holds a
  // single entry.
  VYNInvokeSIPDestroyTransactionEvent(r, nullptr, false, 0);
  EXPECT_EQ((std::vector<std::string>{"VYNOnSIPOptionsRefused/2"}), sink_.log);
  VYNTIMER* f = r->timers[kSIPTimerF];
  ASSERT_NE(nullptr, f);
  CountedTaggedRecord::AddRef(f);  // the firing's own reference
  // In Trying a time-out would normally raise error 504 and an expired event. The reported end
  // stops it before either, and before the forced end that would overwrite the code.
  SIPTransactionTimeoutTimer(f);
  VYNTimerRelease(f);
  EXPECT_EQ((std::vector<std::string>{"VYNOnSIPOptionsRefused/2"}), sink_.log);
  EXPECT_EQ(486, r->lastError);
  EXPECT_EQ(kSIPEndReported, r->endCode);
}

// Real timers on the timer thread, firing on this thread's window.
TEST_F(TransactionTest, InviteClientRetransmitsUntilTimerB) {
  // Comes before the record is made, so its timers have a thread and a window when they are armed.
  StartTimers();
  account_->profile.baseTimeout = 2;  // B after 3 s
  SIPTransactionHolder r = Client(kSIPKindInviteClient, "INVITE sip:bob@biloxi.com SIP/2.0");
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateCalling));
  // Two entries are the error and the end event. The 15 s are a limit for slow machines, well
  // above the 3 s that Timer B takes.
  ASSERT_TRUE(PumpUntil([&] { return sink_.log.size() >= 2; }, 15000));
  PumpUntil([] { return false; }, 700);  // nothing more is sent
  EXPECT_EQ((std::vector<std::string>{"error 504", "VYNOnSIPInviteExpired/2"}), sink_.log);
  EXPECT_EQ(kSIPEventWait, sink_.lastFlags);
  ASSERT_GE(g_sent.size(), 1u);
  // The extra pumping gave a leftover Timer A time to fire. Equal numbers show that no INVITE went
  // out after the event.
  EXPECT_EQ(sink_.sentBeforeEvent, g_sent.size());
  for (size_t i = 0; i < g_sent.size(); ++i) {
    EXPECT_EQ("INVITE sip:bob@biloxi.com SIP/2.0", g_sent[i].firstLine);
    // The first resend comes after 500 ms and sets 1000, the second sets 2000. How many fit in
    // before Timer B depends on the machine, so the test checks the series and not its length.
    EXPECT_EQ(1000L << i, g_sent[i].interval);
  }
  EXPECT_EQ(nullptr, r->timers[kSIPTimerA]);
  EXPECT_EQ(nullptr, r->timers[kSIPTimerB]);
  // The end was first recorded as Expired and then marked as reported when its event went out.
  EXPECT_EQ(kSIPEndReported, r->endCode);
  EXPECT_EQ(504, r->lastError);
}

TEST_F(TransactionTest, RegularClientRetransmitsUntilTimerF) {
  StartTimers();
  // Four half-seconds at 500 ms each, armed together with Timer E by the change to Trying.
  account_->profile.baseTimeout = 4;  // F after 2 s
  SIPTransactionHolder r = Client(kSIPKindOptionsClient);
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateTrying));
  ASSERT_TRUE(PumpUntil([&] { return sink_.log.size() >= 2; }, 15000));
  PumpUntil([] { return false; }, 700);
  EXPECT_EQ((std::vector<std::string>{"error 504", "VYNOnSIPOptionsExpired/2"}), sink_.log);
  ASSERT_GE(g_sent.size(), 1u);
  EXPECT_EQ(sink_.sentBeforeEvent, g_sent.size());
  // The same series as for the INVITE, because within 2 s the ceiling of 4000 ms plays no part.
  for (size_t i = 0; i < g_sent.size(); ++i) EXPECT_EQ(1000L << i, g_sent[i].interval);
}

TEST_F(TransactionTest, ServerTransactionEndsByTimerJ) {
  StartTimers();
  account_->profile.baseTimeout = 1;  // J after 500 ms
  SIPTransactionHolder r = Server(Replace(Replace(kInvite, "INVITE sip", "OPTIONS sip"),
                                          "314159 INVITE", "314159 OPTIONS"),
                                  kSIPKindOptionsServer);
  // A hidden record is destroyed on Terminated, and that is what the wait below looks for.
  r->pageVisible = 0;
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateTrying));
  // Arms Timer J for 1 * 500 ms.
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateCompleted));
  ASSERT_TRUE(PumpUntil([&] { return !IsSIPTransactionValid(r); }, 15000));
  // The holder still refers to the destroyed record, so its last state can be read.
  EXPECT_EQ(kSIPStateTerminated, SIPGetTransactionState(r));
  EXPECT_FALSE(SIPIsTransactionListed(r));
  // A server transaction that is not an INVITE does not resend by itself, and its ordinary end is
  // not reported as an event.
  EXPECT_TRUE(g_sent.empty());
  EXPECT_TRUE(sink_.log.empty());
}

// The transactions of an account leave the list with their timers once the
// account's connection is gone: one based on the account, and a BYE based
// on a call whose own record ended before. Another account's stays.
TEST_F(TransactionTest, AccountTransactionsEndWithTheAccount) {
  StartTimers();
  SIPTransactionHolder options = Client(kSIPKindOptionsClient);
  ASSERT_EQ(1, SIPSetTransactionState(options, kSIPStateTrying));
  SIPTransactionHolder call = Client(kSIPKindInviteClient, "INVITE sip:bob@biloxi.com SIP/2.0");
  // Based on the call and not on the account, so the account is found by going up through the
  // call.
  SIPTransactionHolder bye = SIPNewTransaction(call);
  SIPPushTransaction(bye, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindByeClient);
  made_.push_back(bye);
  ASSERT_EQ(1, SIPSetTransactionState(bye, kSIPStateTrying));
  // The call leaves the list here. It is therefore not counted below, yet the BYE must still lead
  // to the account through it.
  SIPDestroyTransaction(call);
  SIPTransactionHolder other = MakeAccount("carol");
  SIPTransactionHolder elsewhere = SIPNewTransaction(other);
  SIPPushTransaction(elsewhere, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindOptionsClient);
  made_.push_back(elsewhere);
  ASSERT_EQ(1, SIPSetTransactionState(elsewhere, kSIPStateTrying));

  // The two are the OPTIONS and the BYE; the result is the number of transactions taken off.
  EXPECT_EQ(2, SIPPopAccountTransactions(account_));
  for (const SIPTransactionHolder& r : {options, bye}) {
    EXPECT_FALSE(SIPIsTransactionListed(r));
    EXPECT_EQ(nullptr, r->timers[kSIPTimerE]);
    EXPECT_EQ(nullptr, r->timers[kSIPTimerF]);
  }
  // The other account's transaction keeps both its place and its timers, so the pop must go by
  // account and not empty the list.
  EXPECT_TRUE(SIPIsTransactionListed(elsewhere));
  EXPECT_NE(nullptr, elsewhere->timers[kSIPTimerF]);
  // Nothing of the account is left, so a repeated call finds none.
  EXPECT_EQ(0, SIPPopAccountTransactions(account_));
}

// Once the account's connection closes (or is being closed), a transaction
// made for it is not listed: not one made straight on the account, nor one
// of its calls, nor a request it receives; none of them arms a timer that
// would end it later. Other accounts go on, and the account's own once its
// connection opens again.
TEST_F(TransactionTest, StoppedAccountListsNoNewTransaction) {
  StartTimers();
  // Made before the account stops, as a call that was already there would be.
  SIPTransactionHolder call = SIPNewTransaction(account_);
  // From here on a push for this account leaves the record off the list. The three ways of making
  // one are tried in turn.
  account_->connection.stopping = 1;
  SIPTransactionHolder onAccount = Client(kSIPKindOptionsClient);
  SIPTransactionHolder inCall = SIPNewTransaction(call);
  SIPPushTransaction(inCall, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindByeClient);
  SIPTransactionHolder received =
      ParseInto(Replace(Replace(kInvite, "INVITE sip", "BYE sip"), "314159 INVITE", "314160 BYE"),
                SIPTransactionHolder());
  ASSERT_TRUE(received.IsSet());
  // Without the base the request would not belong to the stopping account, and the test would show
  // nothing.
  received->base = account_;
  SIPOpenServerTransaction(received, kSIPKindByeServer);
  SIPTransactionHolder elsewhere = SIPNewTransaction(MakeAccount("carol"));
  SIPPushTransaction(elsewhere, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindOptionsClient);
  // These were not made by the fixture's helpers, so they are added for TearDown to destroy.
  made_.insert(made_.end(), {inCall, received, elsewhere});

  for (const SIPTransactionHolder& r : {onAccount, inCall, received}) {
    EXPECT_FALSE(SIPIsTransactionListed(r)) << r->fields.method.c_str();
  }
  for (const SIPTransactionHolder& r : {onAccount, inCall}) {
    // The change is still made, but Timer F needs a listed record and stays unarmed, so no
    // time-out can end the record later.
    SIPSetTransactionState(r, kSIPStateTrying);
    EXPECT_EQ(nullptr, r->timers[kSIPTimerF]) << r->fields.method.c_str();
  }
  EXPECT_TRUE(SIPIsTransactionListed(elsewhere));
  account_->connection.stopping = 0;
  // The same record can be pushed again once the flag is cleared, so being turned away leaves no
  // lasting mark on it.
  SIPPushTransaction(inCall, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindByeClient);
  EXPECT_TRUE(SIPIsTransactionListed(inCall));
}

// A received request opened as a server transaction keeps its method (an
// INFO has no method name of its kind) so that its copies match it, keeps
// its first final answer for them, and leaves the list by Timer J.
TEST_F(TransactionTest, OpenedServerTransactionKeepsItsFinalAnswerUntilTimerJ) {
  StartTimers();
  account_->profile.baseTimeout = 1;  // J after 500 ms
  // The branch is changed as well, so the copies of this INFO cannot be matched to the INVITE
  // opened later in the test.
  const std::string info = Replace(Replace(Replace(kInvite, "INVITE sip", "INFO sip"), "314159 INVITE",
                                           "314159 INFO"),
                                   "z9hG4bK776asdhds", "z9hG4bKinfo");
  SIPTransactionHolder r = ParseInto(info, SIPTransactionHolder());
  ASSERT_TRUE(r.IsSet());
  r->base = account_;
  SIPOpenServerTransaction(r, kSIPKindInfoServer);
  EXPECT_TRUE(SIPIsTransactionListed(r));
  // Opening does the push and the first change, so the record is ready to take an answer.
  EXPECT_EQ(kSIPStateTrying, SIPGetTransactionState(r));
  EXPECT_STREQ("INFO", r->fields.method);
  SIPTransactionHolder copy = ParseInto(info, SIPTransactionHolder());
  // The kind gives no method name, so this match works because the method of the received request
  // was kept.
  EXPECT_EQ(r.Get(), SIPMatchTransaction(false, false, copy).Get());

  SIPKeepServerAnswer(r, 200, "SIP/2.0 200 OK\r\n\r\n");
  // A code of 200 or more leads to Completed, which arms Timer J for 500 ms.
  EXPECT_EQ(kSIPStateCompleted, SIPGetTransactionState(r));
  EXPECT_NE(nullptr, r->timers[kSIPTimerJ]);
  // A later answer over the same record (none is sent) changes nothing.
  SIPKeepServerAnswer(r, 500, "SIP/2.0 500 Server Internal Error\r\n\r\n");
  EXPECT_STREQ("SIP/2.0 200 OK\r\n\r\n", r->retransmitBuffer.Text());
  // Neither is an INVITE's answer (its own transaction keeps it) nor that of
  // a request no transaction runs for.
  SIPTransactionHolder invite = Server(kInvite, kSIPKindInviteServer);
  // Proceeding is a state in which another kind of request would take the answer, so the refusal
  // below comes from the INVITE kind.
  ASSERT_EQ(1, SIPSetTransactionState(invite, kSIPStateProceeding));
  SIPKeepServerAnswer(invite, 486, "SIP/2.0 486 Busy Here\r\n\r\n");
  EXPECT_EQ(kSIPStateProceeding, SIPGetTransactionState(invite));
  SIPTransactionHolder stray = ParseInto(info, SIPTransactionHolder());
  // Just the kind is set; the record is not pushed. Being off the list is what makes its answer be
  // ignored.
  stray->kind = kSIPKindInfoServer;
  SIPKeepServerAnswer(stray, 200, "SIP/2.0 200 OK\r\n\r\n");
  EXPECT_TRUE(stray->retransmitBuffer.IsEmpty());

  // Waits for the list and not for the record to become invalid, because leaving the list is what
  // ends the matching checked below.
  ASSERT_TRUE(PumpUntil([&] { return !SIPIsTransactionListed(r); }, 15000));
  EXPECT_EQ(kSIPStateTerminated, SIPGetTransactionState(r));
  // When nothing matches, the match gives back the message itself, which is not another record.
  EXPECT_FALSE(SIPIsOtherRecord(SIPMatchTransaction(false, false, copy), copy));
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(TransactionTest, InviteServerResendsItsAnswerUntilTheACK) {
  StartTimers();
  // Long enough for Timer H to stay out of the way while the first resend and the ACK are tried.
  account_->profile.baseTimeout = 16;  // H after 8 s
  SIPTransactionHolder r = Server(kInvite, kSIPKindInviteServer);
  // The test sets the answer itself, since SIPKeepServerAnswer leaves INVITE transactions alone.
  r->retransmitBuffer.Assign("SIP/2.0 486 Busy Here\r\n\r\n");
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateProceeding));
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateCompleted));
  ASSERT_TRUE(PumpUntil([] { return !g_sent.empty(); }, 15000));
  EXPECT_EQ("SIP/2.0 486 Busy Here", g_sent[0].firstLine);
  // Timer G first fires after 500 ms and is then set to 1000.
  EXPECT_EQ(1000, g_sent[0].interval);
  // The ACK arrives (the matched retransmission of the INVITE changes
  // nothing: the same state is refused).
  EXPECT_EQ(0, SIPSetTransactionState(r, kSIPStateCompleted));
  ASSERT_EQ(1, SIPSetTransactionState(r, kSIPStateConfirmed));
  // The number so far is taken, not assumed to be one, because a slow machine may have let a
  // second resend through.
  size_t sent = g_sent.size();
  // Longer than the 1000 ms that Timer G was last set to, so it would have fired in this time had
  // the ACK not killed it.
  PumpUntil([] { return false; }, 1500);
  EXPECT_EQ(sent, g_sent.size());
  EXPECT_EQ(nullptr, r->timers[kSIPTimerG]);
  // Timer H is left running by the change to Confirmed. Should it run out there, the time-out has
  // no effect in that state.
  EXPECT_NE(nullptr, r->timers[kSIPTimerH]);
  EXPECT_NE(nullptr, r->timers[kSIPTimerI]);
  EXPECT_TRUE(sink_.log.empty());
}

// ---------------------------------------------------------------------------
// Matching

TEST_F(TransactionTest, MatchingReceivedMessages) {
  SIPTransactionHolder server = Server(kInvite, kSIPKindInviteServer);
  // The response this side sent (its To tag) stays in the record.
  server->fields.to.tag.Assign("a6c85cf");
  std::string options = Replace(Replace(kInvite, "INVITE sip", "OPTIONS sip"), "314159 INVITE",
                                "314159 OPTIONS");
  options = Replace(options, "z9hG4bK776asdhds", "z9hG4bKopt");
  // A second transaction on the list with another method and branch, so a match has to choose
  // between records.
  SIPTransactionHolder optionsServer = Server(options, kSIPKindOptionsServer);

  // The ACK of a 2xx has a branch of its own and so cannot be found by it. It is matched by the
  // call's identifiers: the Call-ID, the CSeq number and both tags.
  std::string ack2xx = Replace(Replace(Replace(kInvite, "INVITE sip", "ACK sip"), "314159 INVITE",
                                       "314159 ACK"),
                               "z9hG4bK776asdhds", "z9hG4bKnew");
  ack2xx = Replace(ack2xx, "<sip:bob@biloxi.com>\r\n", "<sip:bob@biloxi.com>;tag=a6c85cf\r\n");
  struct Case {
    const char* name;
    std::string wire;
    // The first flag turns on the matching of an ACK to a 2xx, the second lets a CANCEL or an ACK
    // find the INVITE it belongs to.
    bool ackOf2xx, pairing;
    const SIPTransaction* expected;  // null: no match
  } cases[] = {
      {"INVITE retransmission", kInvite, false, true, server.Get()},
      {"CANCEL without pairing",
       Replace(Replace(kInvite, "INVITE sip", "CANCEL sip"), "314159 INVITE", "314159 CANCEL"),
       false, false, nullptr},
      {"CANCEL pairing",
       Replace(Replace(kInvite, "INVITE sip", "CANCEL sip"), "314159 INVITE", "314159 CANCEL"),
       false, true, server.Get()},
      {"ACK of 2xx outside its mode", ack2xx, false, true, nullptr},
      {"ACK of 2xx", ack2xx, true, true, server.Get()},
      {"ACK of 2xx, other CSeq", Replace(ack2xx, "314159 ACK", "314160 ACK"), true, true, nullptr},
      // Another call from the same peer, with the same CSeq number.
      {"ACK of 2xx, other Call-ID", Replace(ack2xx, "a84b4c76e66710", "b84b4c76e66711"), true, true,
       nullptr},
      {"ACK of 2xx, other To tag", Replace(ack2xx, "tag=a6c85cf", "tag=b6c85cf"), true, true,
       nullptr},
      {"ACK of 2xx, other From tag", Replace(ack2xx, "tag=1928301774", "tag=2928301774"), true, true,
       nullptr},
      {"other sent-by", Replace(kInvite, "pc33.atlanta.com;", "pc34.atlanta.com;"), false, true,
       nullptr},
      {"other branch", Replace(kInvite, "z9hG4bK776asdhds", "z9hG4bKzzz"), false, true, nullptr},
      {"branch case", Replace(kInvite, "z9hG4bK776asdhds", "Z9GF4GY412QKNCLW"), false, true,
       nullptr},  // the sent-by matches, the branch compares without case
      {"OPTIONS retransmission", options, false, true, optionsServer.Get()},
      {"OPTIONS with the INVITE's branch", Replace(options, "z9hG4bKopt", "z9hG4bK776asdhds"),
       false, true, nullptr},
  };
  // Branch comparison ignores case: the third-from-last case matches.
  cases[11].expected = server.Get();
  // An older peer's INVITE without a branch: its resend and its CANCEL
  // match it by the dialog fields, as does a branch of "0".
  const std::string old = Replace(Replace(kInvite, "z9hG4bK776asdhds", "1"), ";branch=1", "");
  // The Via has lost its branch altogether. A new Call-ID and From tag keep this call apart from
  // the first one, as these fields now do the work of the branch.
  const std::string oldCall = Replace(Replace(old, "a84b4c76e66710", "c84b4c76e66712"), "tag=1928301774", "tag=3");
  SIPTransactionHolder oldServer = Server(oldCall, kSIPKindInviteServer);
  const std::string oldCancel = Replace(Replace(oldCall, "INVITE sip", "CANCEL sip"), "314159 INVITE", "314159 CANCEL");
  // A branch of "0" counts as none, so this resend must still find the transaction through the
  // dialog fields.
  const std::string zero = Replace(oldCall, "pc33.atlanta.com\r\n", "pc33.atlanta.com;branch=0\r\n");
  // Each of the last three changes one field of the resend, and one difference is enough to lose
  // the match.
  const Case older[] = {
      {"resent INVITE without a branch", oldCall, false, true, oldServer.Get()},
      {"CANCEL without a branch", oldCancel, false, true, oldServer.Get()},
      {"CANCEL without a branch, no pairing", oldCancel, false, false, nullptr},
      {"INVITE with branch 0", zero, false, true, oldServer.Get()},
      {"INVITE without a branch, other CSeq", Replace(oldCall, "314159 INVITE", "314160 INVITE"), false, true,
       nullptr},
      {"INVITE without a branch, other From tag", Replace(oldCall, "tag=3", "tag=4"), false, true, nullptr},
      {"INVITE without a branch, other Request-URI", Replace(oldCall, "INVITE sip:bob@", "INVITE sip:carol@"),
       false, true, nullptr},
  };
  for (const Case& c : older) {
    SCOPED_TRACE(c.name);
    SIPTransactionHolder message = ParseInto(c.wire, SIPTransactionHolder());
    ASSERT_TRUE(message.IsSet());
    SIPTransactionHolder found = SIPMatchTransaction(c.ackOf2xx, c.pairing, message);
    // No match gives back the message itself, so the comparison falls back to that when nothing is
    // expected.
    EXPECT_EQ(c.expected ? c.expected : message.Get(), found.Get());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SIPTransactionHolder message = ParseInto(c.wire, SIPTransactionHolder());
    ASSERT_TRUE(message.IsSet());
    SIPTransactionHolder found = SIPMatchTransaction(c.ackOf2xx, c.pairing, message);
    if (c.expected) {
      EXPECT_EQ(c.expected, found.Get());
      // The check that callers use to tell a match from a message handed back.
      EXPECT_TRUE(SIPIsOtherRecord(found, message));
    } else {
      EXPECT_FALSE(SIPIsOtherRecord(found, message));
    }
  }
}

TEST_F(TransactionTest, MatchingResponses) {
  // A client record has no key until its request is sent, so the test supplies one in place of a
  // send.
  SIPTransactionHolder client = Client(kSIPKindOptionsClient);
  // What the first send leaves: the request as sent.
  std::string request = Replace(Replace(kInvite, "INVITE sip", "OPTIONS sip"), "314159 INVITE",
                                "314159 OPTIONS");
  SIPKeepRequest(client, ParseInto(request, SIPTransactionHolder()));
  // Its branch lacks the z9hG4bK prefix that RFC 3261 gives its branches, as an older sender's
  // would.
  SIPTransactionHolder legacy = Client(kSIPKindRegisterClient);
  SIPKeepRequest(legacy, ParseInto(Replace(Replace(Replace(kInvite, "INVITE sip", "REGISTER sip"),
                                                   "314159 INVITE", "1 REGISTER"),
                                           "z9hG4bK776asdhds", "oldstyle1"),
                                   SIPTransactionHolder()));

  // Builds an answer in which the branch and the CSeq method vary. The CSeq number stays 314159,
  // while the REGISTER was kept with 1, so the match expected for it rests on the branch and the
  // method.
  auto response = [](const std::string& branch, const std::string& method) {
    return "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP pc33.atlanta.com;branch=" + branch +
           "\r\nFrom: <sip:alice@atlanta.com>;tag=1928301774\r\nTo: <sip:bob@biloxi.com>;tag=x\r\n"
           "Call-ID: a84b4c76e66710@pc33.atlanta.com\r\nCSeq: 314159 " +
           method + "\r\nContent-Length: 0\r\n\r\n";
  };
  struct Case {
    std::string wire;
    const SIPTransaction* expected;
  } cases[] = {
      {response("z9hG4bK776asdhds", "OPTIONS"), client.Get()},
      {response("z9hG4bK776asdhds", "INVITE"), nullptr},  // method differs
      {response("z9hG4bKunknown", "OPTIONS"), nullptr},   // unknown transaction: dropped
      {response("oldstyle1", "REGISTER"), legacy.Get()},
      {response("0", "REGISTER"), nullptr},                // "0" matches nothing
      {response("", "REGISTER"), nullptr},                 // nor does an empty branch
      {response("oldstyle2", "REGISTER"), nullptr},
  };
  for (const Case& c : cases) {
    // Shows the beginning of the message, which takes in the status line and most of the Via,
    // where the cases differ.
    SCOPED_TRACE(c.wire.substr(0, 80));
    SIPTransactionHolder message = ParseInto(c.wire, SIPTransactionHolder());
    ASSERT_TRUE(message.IsSet());
    SIPTransactionHolder found = SIPMatchTransaction(false, true, message);
    // An answer without a transaction comes back as itself, and is not given to a record whose
    // method or branch is merely close.
    EXPECT_EQ(c.expected ? c.expected : message.Get(), found.Get());
  }
}

// ---------------------------------------------------------------------------
// Ends

TEST_F(TransactionTest, EndsAndTheirEvents) {
  SIPTransactionHolder r = Client(kSIPKindInviteClient, "INVITE sip:bob@biloxi.com SIP/2.0");
  EXPECT_TRUE(SIPIsTransactionOpen(r));
  // Recording an end and raising its event are two steps: this one claims the code, and the later
  // call tells the sink.
  EXPECT_EQ(1, SIPSetTransactionEnd(kSIPEndFinalized, r, false));
  EXPECT_EQ(0, SIPSetTransactionEnd(kSIPEndRefused, r, false));
  EXPECT_EQ(kSIPEndFinalized, r->endCode);
  EXPECT_EQ(kSIPActionContinue, VYNInvokeSIPDestroyTransactionEvent(r, nullptr, false, 0));
  // The end is marked as reported by now, so the event is ignored and the log does not grow.
  EXPECT_EQ(kSIPActionIgnore, VYNInvokeSIPDestroyTransactionEvent(r, nullptr, false, 0));
  // Force replaces even a reported end, which makes a new event possible. The test uses this to
  // try several names on one record.
  EXPECT_EQ(1, SIPSetTransactionEnd(kSIPEndRefused, r, true));
  // With this flag the event is named after a transfer and no longer after the INVITE. The true in
  // the next call puts the "!" before the name.
  r->transferFlag = 1;
  VYNInvokeSIPDestroyTransactionEvent(r, nullptr, true, 0);
  SIPSetTransactionEnd(kSIPEndExpired, r, true);
  // A given name takes the place of the one built from the kind, and the end is still added to it:
  // VYNOnSIPBye becomes VYNOnSIPByeExpired.
  VYNInvokeSIPDestroyTransactionEvent(r, "VYNOnSIPBye", false, 0);
  EXPECT_EQ((std::vector<std::string>{"VYNOnSIPInviteFinalized/2", "!VYNOnSIPTransferRefused/2",
                                      "VYNOnSIPByeExpired/2"}),
            sink_.log);

  // Without a ready connection only forced events go out.
  account_->connection.ready = 0;
  SIPSetTransactionEnd(kSIPEndCancelled, r, true);
  // The event is not raised, and the end keeps its code and is not marked as reported.
  EXPECT_EQ(kSIPActionIgnore, VYNInvokeSIPDestroyTransactionEvent(r, nullptr, false, 0));
  EXPECT_EQ(kSIPEndCancelled, r->endCode);
}

TEST_F(TransactionTest, TestOptionsReplaceFinalized) {
  struct Case {
    // A bit of the account's test options, which turns a Finalized end into another one. When 8
    // and 32 are both set, 8 decides and gives Cancelled.
    int bits;
    LONG end;
  } cases[] = {{0, kSIPEndFinalized}, {4, kSIPEndRefused},  {8, kSIPEndCancelled},
               {16, kSIPEndExpired},  {32, kSIPEndRedirected}, {8 | 32, kSIPEndCancelled}};
  for (const Case& c : cases) {
    // Set before the end is recorded, since the replacement happens at that moment and not when
    // the event is raised.
    account_->profile.testOptions = c.bits;
    SIPTransactionHolder r = Client(kSIPKindOptionsClient);
    SIPSetTransactionEnd(kSIPEndFinalized, r, false);
    EXPECT_EQ(c.end, r->endCode) << c.bits;
    SIPSetTransactionEnd(kSIPEndRefused, r, true);
    EXPECT_EQ(kSIPEndRefused, r->endCode);  // only Finalized is replaced
  }
}

TEST_F(TransactionTest, RefusedEndsTheLinkedRecord) {
  SIPTransactionHolder old = Client(kSIPKindInviteClient);
  SIPTransactionHolder call = SIPNewTransaction(account_);
  made_.push_back(call);
  call->pageVisible = 1;
  // The second argument links the older INVITE to this record, and SIPGetLinkedClient gives it
  // back below.
  SIPPushTransaction(call, old, SIPTransactionHolder(), kSIPKindReferServer);
  SIPEndRefusedAndLinked(call);
  // The record's own end is recorded and no more: its code is still Refused and the log has no
  // event for it. The linked INVITE ends as Finalized, and its event is the single entry.
  EXPECT_EQ(kSIPEndRefused, call->endCode);
  EXPECT_EQ(kSIPEndReported, old->endCode);
  EXPECT_EQ((std::vector<std::string>{"VYNOnSIPInviteFinalized/2"}), sink_.log);
  EXPECT_EQ(old.Get(), SIPGetLinkedClient(call).Get());
}

TEST_F(TransactionTest, EndEventWaitsForTheMediaThread) {
  SIPTransactionHolder call = Client(kSIPKindInviteClient);
  // The test's thread takes the part of the media thread by holding the lock.
  ASSERT_EQ(1, SIPTransactionRTPLock(call));
  EXPECT_TRUE(SIPIsRTPLocked(call));
  EXPECT_EQ(1, call->rtpListener);
  SIPSetTransactionEnd(kSIPEndFinalized, call, false);
  // While the lock is held the event is put off: its name and role are stored in the record, the
  // listener flag is cleared as a sign to stop, and the sink hears nothing.
  EXPECT_EQ(1, VYNInvokeSIPDestroyTransactionEvent(call, nullptr, false, 0));
  EXPECT_STREQ("VYNOnSIPInviteFinalized", call->deferredEndEvent.Text());
  EXPECT_EQ(2, call->deferredEndRole);
  EXPECT_EQ(0, call->rtpListener);
  EXPECT_TRUE(sink_.log.empty());
  SIPTransactionRTPUnlock(call);
  EXPECT_FALSE(SIPIsRTPLocked(call));
  // The end was not marked as reported while it was put off, so after the unlock the same call
  // reaches the sink.
  EXPECT_EQ(kSIPActionContinue, VYNInvokeSIPDestroyTransactionEvent(call, nullptr, false, 0));

  // A destroyed record: the lock is taken and held, the answer is 0.
  SIPDestroyTransaction(call);
  // The unlock is needed although the answer is 0, because the lock was taken all the same.
  EXPECT_EQ(0, SIPTransactionRTPLock(call));
  SIPTransactionRTPUnlock(call);
}

TEST_F(TransactionTest, CopiesOfMessagesAndSDP) {
  std::string sdp = "v=0\r\nc=IN IP4 10.0.0.1\r\nm=audio 4000 RTP/AVP 0\r\n";
  // The length is worked out from the body, and the body is added after the headers, so the two
  // agree if the SDP text is edited.
  std::string invite = Replace(kInvite, "Content-Length: 0",
                               "Content-Type: application/sdp\r\nContent-Length: " +
                                   std::to_string(sdp.size())) +
                       sdp;
  SIPTransactionHolder source = ParseInto(invite, SIPTransactionHolder());
  ASSERT_TRUE(source.IsSet());
  SIPTransactionHolder target = SIPNewTransaction(account_);
  made_.push_back(target);
  // The copy returns the target on success and an empty holder on failure, which is checked at the
  // end.
  ASSERT_EQ(target.Get(), SIPCopyMessageFields(target, source).Get());
  EXPECT_STREQ("INVITE", target->fields.method);
  EXPECT_STREQ("bob", target->fields.requestURI.user);
  EXPECT_EQ(314159, target->fields.cseqNumber);
  EXPECT_STREQ("z9hG4bK776asdhds", target->fields.vias[0].branch);
  EXPECT_STREQ("1928301774", target->fields.from.tag);
  EXPECT_STREQ("0", target->sdpOffer.payloads);

  // The same object is filled twice, so the second copy also shows that the text of the first does
  // not remain in it.
  SDPRecord* copy = new SDPRecord();
  // Selector 2 copies the description that came with the INVITE, with port 4000. Selector 1 names
  // the other one, which is empty here, and still returns 1. Selector 3 names neither and returns
  // 0.
  EXPECT_EQ(1, SIPCopySDPRecord(copy, target, 2));
  EXPECT_EQ(4000, copy->port);
  EXPECT_EQ(1, SIPCopySDPRecord(copy, target, 1));
  EXPECT_FALSE(SDPHoldsText(*copy));
  EXPECT_EQ(0, SIPCopySDPRecord(copy, target, 3));
  delete copy;

  SIPTransactionHolder neither = SIPNewTransaction(account_);
  made_.push_back(neither);
  // This value is neither the role of a request nor that of a response, so there is nothing to
  // copy and the result is empty.
  neither->role = 7;
  EXPECT_FALSE(SIPCopyMessageFields(target, neither).IsSet());
}

// The stored value counts half-seconds, so 32000 ms becomes 64. Zero and negative input give 1,
// which keeps a timer that multiplies it from being armed for no time at all. Note that 1999 gives
// 2 and 2000 gives 4.
TEST(SIPProfileSettings, BaseTimeoutInHalfSeconds) {
  struct Case {
    int milliseconds, stored;
  } cases[] = {{32000, 64}, {1999, 2}, {2000, 4}, {999, 2}, {500, 1}, {1, 1}, {0, 1}, {-5, 1}};
  for (const Case& c : cases) {
    SIPProfile profile;
    profile.SetBaseTimeout(c.milliseconds);
    EXPECT_EQ(c.stored, profile.baseTimeout) << c.milliseconds;
  }
}

}  // namespace
