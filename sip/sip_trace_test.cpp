// SIP trace records: the head fields by record type and direction, message
// texts written as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/process_log.h"
#include "runtime/profiler.h"
#include "sip/sip_send.h"

#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "sip/sip_trace.h"
#include "sip/sip_transaction.h"

namespace {

TEST(SIPTraceTest, MessageRecordsByDirection) {
  SIPTransactionHolder account = MakeAccount();
  SIPCopyField(account->connection.listenerAddress, "127.0.0.1");
  account->connection.listenerPort = 5070;
  SIPTransactionHolder call = SIPNewTransaction(account);
  call->kind = kSIPKindInviteServer;
  std::string wire =
      "INVITE sip:bob%40home@biloxi.com SIP/2.0\r\n"
      "Via: SIP/2.0/UDP pc33.atlanta.com;branch=z9hG4bK776asdhds\r\n"
      "From: <sip:alice@atlanta.com>;tag=1928301774\r\nTo: <sip:bob@biloxi.com>\r\n"
      "Call-ID: abc\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
  ASSERT_TRUE(ParseInto(wire, call).IsSet());

  std::string in = SIPTraceText("SIP:Message", wire, "", 0, "", kSIPTraceIn, "10.0.0.9", 5060, call.Get());
  EXPECT_EQ(0u, in.find("<<\\Type=\"SIP:Message\", Category=\"INVITE\""));
  // Received: the listener is the target, the peer the source, in that order.
  size_t target = in.find("Target=\"127.0.0.1:5070\"");
  size_t source = in.find("Source=\"10.0.0.9:5060\"");
  ASSERT_NE(std::string::npos, target);
  ASSERT_NE(std::string::npos, source);
  EXPECT_LT(target, source);
  EXPECT_NE(std::string::npos, in.find("GroupId=\"abc\""));
  EXPECT_NE(std::string::npos, in.find("\r\n< INVITE sip:bob%40home@biloxi.com"));  // "%" kept

  std::string out = SIPTraceText("SIP:Message", wire, "", 0, "", kSIPTraceOut, "10.0.0.9", 5060, call.Get());
  EXPECT_LT(out.find("Source=\"127.0.0.1:5070\""), out.find("Target=\"10.0.0.9:5060\""));
  EXPECT_NE(std::string::npos, out.find("\r\n> INVITE"));

  // The probe registration is marked; a record without base shows 0.
  account->kind = kSIPKindProbeRegister;
  std::string probe = SIPTraceText("SIP:Message", "", "", 0, "", kSIPTraceOut, "10.0.0.9", 5060, account.Get());
  EXPECT_NE(std::string::npos, probe.find("Direction=\"OUT\", Mode=\"Probe\""));
  EXPECT_NE(std::string::npos, probe.find("BaseId=\"00000000\""));
}

TEST(SIPTraceTest, EventsAndAlertsNameNoAddresses) {
  SIPTransactionHolder account = MakeAccount();
  const char* cases[][2] = {{"SIP:Event", "Label=\"VYNOnSIPRegister\", Direction=\"IN\""},
                            {"SIP:Alert", "Label=\"Invalid Status\""}};
  for (auto& c : cases) {
    SCOPED_TRACE(c[0]);
    std::string text = SIPTraceText(c[0], "Code: 0", "", 0, "", c[1], "10.0.0.9", 5060, account.Get());
    EXPECT_EQ(std::string::npos, text.find("Source="));
    EXPECT_EQ(std::string::npos, text.find("Target="));
    EXPECT_NE(std::string::npos, text.find(c[1]));
    EXPECT_EQ(std::string::npos, text.find("Category="));
  }
  std::string address = SIPTraceText("SIP:RTPStreamInfo", "", "", 0, "", kSIPTraceIn, "10.0.0.9", 8000,
                                     account.Get());
  EXPECT_NE(std::string::npos, address.find("Source=\"10.0.0.9:8000\""));
  EXPECT_FALSE(SIPTraceRecord("SIP:Event", "", "", 0, "", "", nullptr, 0, SIPTransactionHolder()));
}

// The session a record is written for: the transaction its message
// belongs to, and the call this side's request was made for when that
// transaction is linked to a client transaction; a message of no
// transaction (and of no call's dialog) is written for its own record.
TEST(SIPTraceTest, RecordsAreWrittenForTheSessionOfTheirMessage) {
  SIPTransactionHolder account = MakeAccount();
  auto request = [](const char* method, const char* branch) {
    return std::string(method) + " sip:alice@atlanta.com SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=" + branch + "\r\n"
           "From: <sip:bob@biloxi.com>;tag=trace-local\r\nTo: <sip:alice@atlanta.com>;tag=trace-remote\r\n"
           "Call-ID: trace-session\r\nCSeq: 2 " + method + "\r\nContent-Length: 0\r\n\r\n";
  };
  auto answer = [](const char* method, const char* branch) {
    return std::string("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.1:5060;branch=") + branch + "\r\n"
           "From: <sip:bob@biloxi.com>;tag=trace-local\r\nTo: <sip:alice@atlanta.com>;tag=trace-remote\r\n"
           "Call-ID: trace-session\r\nCSeq: 2 " + method + "\r\nContent-Length: 0\r\n\r\n";
  };
  // A transaction of the kind, listed with the request it sent or received,
  // linked to first.
  std::vector<SIPTransactionHolder> listed;
  auto transaction = [&](int32_t kind, const std::string& wire, const SIPTransactionHolder& first) {
    SIPTransactionHolder r = SIPNewTransaction(account);
    SIPPushTransaction(r, first, SIPTransactionHolder(), kind);
    SIPKeepRequest(r, ParseInto(wire, SIPTransactionHolder()));
    listed.push_back(r);
    return r;
  };
  SIPTransactionHolder call = transaction(kSIPKindInviteClient, request("INVITE", "z9hG4bK-trace-call"),
                                          SIPTransactionHolder());
  SIPTransactionHolder bye = transaction(kSIPKindByeClient, request("BYE", "z9hG4bK-trace-bye"), call);
  SIPTransactionHolder incoming = transaction(kSIPKindInviteServer, request("INVITE", "z9hG4bK-trace-in"),
                                              SIPTransactionHolder());
  SIPTransactionHolder info = transaction(kSIPKindInfoClient, request("INFO", "z9hG4bK-trace-info"), incoming);
  struct Case {
    const char* name;
    std::string wire;
    const SIPTransaction* session;  // null: the message's own record
  } const cases[] = {
      {"the answer to the call's INVITE", answer("INVITE", "z9hG4bK-trace-call"), call.Get()},
      {"the answer to a BYE made for the call", answer("BYE", "z9hG4bK-trace-bye"), call.Get()},
      {"the answer to an INFO made for an incoming call", answer("INFO", "z9hG4bK-trace-info"), info.Get()},
      {"an answer of no transaction", answer("BYE", "z9hG4bK-trace-none"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SIPTransactionHolder message = ParseInto(c.wire, SIPTransactionHolder());
    ASSERT_TRUE(message.IsSet());
    message->base = account;
    EXPECT_EQ(c.session ? c.session : message.Get(), SIPTraceSession(message).Get());
    const std::string text =
        SIPTraceText("SIP:Message", c.wire, "", 0, "", kSIPTraceIn, "10.0.0.9", 5060, SIPTraceSession(message).Get());
    char id[32];
    snprintf(id, sizeof(id), "Id=\"%08X\"", static_cast<unsigned>((c.session ? c.session : message.Get())->instanceNumber));
    EXPECT_NE(std::string::npos, text.find(id)) << text;
  }
  // Not even itself: nothing is written.
  SIPTransactionHolder gone = ParseInto(answer("BYE", "z9hG4bK-trace-gone"), SIPTransactionHolder());
  SIPDestroyTransaction(gone);
  EXPECT_FALSE(SIPTraceSession(gone).IsSet());
  EXPECT_FALSE(SIPTraceRecord("SIP:Message", "x", "", 0, "", kSIPTraceIn, "10.0.0.9", 5060, gone));
  for (const SIPTransactionHolder& r : listed) SIPPopTransaction(r);
}

// What sending writes into the process log: the destination chosen with
// the account's Outbound word, and a message that has no destination traced
// with its result.
TEST(SIPTraceTest, SendingTracesTheDestinationAndWhatFailed) {
  ProcessLogCapture capture("sip-send-trace");
  ASSERT_TRUE(capture.opened());
  SIPTransactionHolder account = MakeAccount();
  account->profile.testOptions = 2;  // nothing reaches the network
  account->profile.outbound = 1;
  SIPTransactionHolder request = SIPNewTransaction(account);
  std::string wire = WithMandatoryHeaders("OPTIONS sip:bob@127.0.0.1:5099 SIP/2.0\r\n\r\n");
  ASSERT_TRUE(ParseInto(wire, request).IsSet());
  request->outgoingMessage.Assign(wire.c_str());
  EXPECT_TRUE(SendSIPMessage(request, 0));
  // A request of another version has no destination.
  SIPCopyField(request->fields.version, "SIP/2.1");
  EXPECT_FALSE(SendSIPMessage(request, 0));
  std::string log = capture.Text();
  size_t destination = log.find("Type=\"SIP:GetDestination\"");
  ASSERT_NE(std::string::npos, destination) << log;
  // The record's data, on the line after its head.
  size_t data = log.find("Outbound=1, Destination=\"127.0.0.1\"", destination);
  ASSERT_NE(std::string::npos, data) << log;
  EXPECT_EQ(std::string::npos, log.substr(destination, data - destination).find("/>>")) << log;
  EXPECT_NE(std::string::npos,
            log.find("ResultCode=\"00000002\", ResultMessage=\"Error Resolving Destination\", Direction=\"OUT\""))
      << log;
}

// The trailer's HRCounter is the log profiler's clock in whole seconds.
TEST(SIPTraceTest, TheTrailerCountsTheLogProfilersSeconds) {
  ProcessLogCapture capture("sip-trace-counter");
  ASSERT_TRUE(capture.opened());
  Profiler* profiler = GetProcessLog()->profiler;
  ASSERT_NE(nullptr, profiler);
  SIPTransactionHolder account = MakeAccount();
  const double before = profiler->GetTime();
  ASSERT_TRUE(SIPTraceRecord("SIP:Event", "Code: 0", "", 0, "", "Label=\"VYNOnSIPRegister\", Direction=\"IN\"",
                             nullptr, 0, account));
  const double after = profiler->GetTime();
  const std::string log = capture.Text();
  const size_t at = log.find("HRCounter=\"");
  ASSERT_NE(std::string::npos, at) << log;
  const std::string value = log.substr(at + 11, log.find('"', at + 11) - at - 11);
  ASSERT_FALSE(value.empty()) << log;
  EXPECT_EQ(std::string::npos, value.find_first_not_of("0123456789")) << value;
  const double counter = atof(value.c_str());
  EXPECT_GE(counter, floor(before + 0.5) ) << value;
  EXPECT_LE(counter, floor(after + 0.5)) << value;
}

}  // namespace
