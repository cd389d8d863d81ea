// SDP: offers and answers written from a session's codec list, parsed SDP
// texts, the codec choice against remote payload lists and DTMF negotiation.
#include "sip/sip_sdp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "sip/sip_session.h"
#include "sip/sip_test_util.h"

namespace {

// Pacsize 160 and rate 64000 are the same for whatever name is given, so a different value found
// in the codec list later was put there by SIPCodecList::Add. The name is copied without a length
// check and must fit plname with its terminator.
webrtc::CodecInst Codec(int pltype, const char* name, int plfreq = 8000, int channels = 1) {
  webrtc::CodecInst c = {};
  c.pltype = pltype;
  strcpy(c.plname, name);
  c.plfreq = plfreq;
  c.pacsize = 160;
  c.channels = channels;
  c.rate = 64000;
  return c;
}

const webrtc::CodecInst kPCMU = Codec(0, "PCMU");
const webrtc::CodecInst kPCMA = Codec(8, "PCMA");
const webrtc::CodecInst kG729 = Codec(18, "G729");
const webrtc::CodecInst kEvent = Codec(101, "telephone-event");

// The tests share one account and one call made from it. A test that loops over cases calls SetUp
// itself to start again with a new pair, since codecs, records and the chosen codec otherwise
// carry over from case to case.
class SDPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    account_ = MakeAccount();
    call_ = SIPNewTransaction(account_);
    strcpy(call_->rtpAddress, "192.0.2.10");
    call_->rtpPort = 8192;
    call_->sdpSessionId = 1234;
    call_->sdpSessionVersion = 5678;
  }
  // Goes through SIPCodecList::Add, so its adjustments apply: a telephone-event given with 96 is
  // listed with 101. The codecs are added to what the call already lists.
  void AddCodecs(std::initializer_list<webrtc::CodecInst> codecs) {
    for (const webrtc::CodecInst& c : codecs) call_->codecs.Add(c);
  }
  // Writing an offer also replaces the call's offer record with this side's own SDP, so an offer
  // received earlier in the test is gone afterwards.
  std::string Offer() {
    char out[kSDPTextSize];
    EXPECT_EQ(1, SIPPrepareSDPOffer(out, sizeof(out), call_.Get()));
    return out;
  }
  // An answer needs a codec chosen before, normally through Receive. Pass 0 to state that the
  // writer must refuse.
  std::string Answer(int expected = 1) {
    char out[kSDPTextSize];
    EXPECT_EQ(expected, SIPPrepareSDPAnswer(call_.Get(), out, sizeof(out)));
    return out;
  }
  // Parses a received offer into the call and chooses the codec.
  int Receive(const std::string& sdp, int forced = -1) {
    // SDPParse is used here and not SDPParseReceived because CodecChoice also sends an empty
    // payload list, which the stricter reader would refuse before the codec choice is reached.
    EXPECT_EQ(1, SDPParse(&call_->sdpOffer, sdp.c_str()));
    return SIPSDPSelectCodec(&call_->sdpOffer, forced, 0, call_.Get());
  }

  SIPTransactionHolder account_;
  SIPTransactionHolder call_;
};

// The m= line comes last, so the attributes belong to the audio section until they open another
// one with an m= line of their own. They must bring their own line ends.
std::string RemoteOffer(const std::string& payloads, const std::string& attributes = "") {
  return "v=0\r\no=peer 42 7 IN IP4 198.51.100.1\r\ns=-\r\nc=IN IP4 198.51.100.1\r\nt=0 0\r\n"
         "m=audio 40000 RTP/AVP " +
         payloads + "\r\n" + attributes;
}

// The whole text is compared, so the order of the lines and their line ends count too. The iLBC
// entry has payload 97 and thus 160 samples, which at 8000 Hz are 20 ms and give mode=20.
TEST_F(SDPTest, OfferListsTheCodecsInListOrder) {
  AddCodecs({kPCMU, Codec(97, "iLBC"), kEvent});
  std::string offer = Offer();
  EXPECT_EQ(
      "v=0\r\no=- 1234 5678 IN IP4 192.0.2.10\r\ns=VYNCC 3.1\r\nc=IN IP4 192.0.2.10\r\nt=0 0\r\n"
      "m=audio 8192 RTP/AVP 0 97 101\r\n"
      "a=rtpmap:0 PCMU/8000/1\r\n"
      "a=rtpmap:97 iLBC/8000/1\r\na=fmtp:97 mode=20\r\n"
      "a=rtpmap:101 telephone-event/8000/1\r\na=fmtp:101 0-16\r\n"
      "a=silenceSupp:off - - - -\r\na=sendrecv\r\n",
      offer);
  EXPECT_EQ(std::string::npos, offer.find('\t'));
  // The offer is read back into the offer record.
  EXPECT_EQ(1, call_->sdpOffer.audio);
  // The record keeps the list as text, in offer order and with single blanks, without the line
  // end.
  EXPECT_STREQ("0 97 101", call_->sdpOffer.payloads);
  EXPECT_EQ(8192, call_->sdpOffer.port);
  EXPECT_EQ(1234, call_->sdpOffer.sessionId);
}

// Payload 98 takes the second iLBC form (240 samples, 13300) and 97 the first (160, 15200).
// Writing the second name as "ilbc" shows that the adjustment ignores the case of letters.
TEST_F(SDPTest, CodecListAdjustments) {
  AddCodecs({Codec(98, "iLBC"), Codec(97, "ilbc"), Codec(96, "telephone-event")});
  auto codecs = call_->codecs.Snapshot();
  ASSERT_EQ(3u, codecs.size());
  EXPECT_EQ(240, codecs[0].pacsize);
  EXPECT_EQ(13300, codecs[0].rate);
  EXPECT_EQ(160, codecs[1].pacsize);
  EXPECT_EQ(15200, codecs[1].rate);
  EXPECT_EQ(101, codecs[2].pltype);
  // 240 samples at 8000 Hz last 30 ms, hence mode=30 for payload 98.
  EXPECT_NE(std::string::npos, Offer().find("a=fmtp:98 mode=30\r\n"));
  // Added again, a codec keeps its one entry.
  AddCodecs({Codec(97, "iLBC"), Codec(100, "telephone-event")});
  // "iLBC" 97 meets the entry "ilbc" 97. The telephone-event given as 100 must become 101 before
  // it is compared with the list; compared as 100 it would match nothing and the count would be 4.
  EXPECT_EQ(3, call_->codecs.Count());
}

// With no codecs the m= line ends directly after the profile, without a trailing blank. The writer
// takes the hold state from the session, so localHold has to be set before the offer is written.
TEST_F(SDPTest, EmptyListAndLocalHoldOffers) {
  call_->localHold = 1;
  std::string offer = Offer();
  EXPECT_NE(std::string::npos, offer.find("m=audio 8192 RTP/AVP\r\n"));
  EXPECT_NE(std::string::npos, offer.find("a=sendonly\r\n"));
}

// Payloads 3 and 9 have fixed assignments, but neither codec is configured, so the search goes on:
// in "3 9 x 8" it passes three words and takes 8, PCMA. A forced 0 beats the 18 that stands first.
TEST_F(SDPTest, CodecChoice) {
  struct Case {
    const char* payloads;
    int forced;
    int result;
    int chosen;
  } cases[] = {
      {"18 0 101", -1, 1, 18},   // the remote order wins
      {"0 18", -1, 1, 0},
      {"3 9 x 8", -1, 1, 8},     // unknown and non-numeric words skipped
      {"3 9", -1, 0, -1},        // nothing configured
      {"18 0", 0, 1, 0},         // forced payload replaces every listed one
      {"", -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payloads);
    // A fresh call per case; otherwise the codec chosen in one case would still be there when the
    // next one expects a failure.
    SetUp();
    AddCodecs({kPCMU, kPCMA, kG729});
    // Set to -1 because 0 is a real payload type (PCMU). A choice that fails must leave this value
    // as it is, which the rows with chosen -1 check.
    call_->channelCodec.pltype = -1;
    EXPECT_EQ(c.result, Receive(RemoteOffer(c.payloads), c.forced));
    EXPECT_EQ(c.result, call_->codecChosen);
    EXPECT_EQ(c.chosen, call_->channelCodec.pltype);
  }
}

// The call lists no codecs, so the 1 of the second line cannot come from a match: flag bit 0 alone
// turns the same empty record from failure into success.
TEST_F(SDPTest, RecordWithoutSDP) {
  SDPRecord empty = {};
  EXPECT_EQ(0, SIPSDPSelectCodec(&empty, -1, 0, call_.Get()));
  EXPECT_EQ(1, SIPSDPSelectCodec(&empty, -1, 1, call_.Get()));
}

TEST_F(SDPTest, AnswerWithAndWithoutTelephoneEvent) {
  AddCodecs({kPCMU, kG729});
  // 0 is configured as well, but the answer names just the chosen 18. The peer offers
  // telephone-event on 101, yet this side has not configured it, so the answer leaves it out.
  ASSERT_EQ(1, Receive(RemoteOffer("18 0 101", "a=rtpmap:101 telephone-event/8000\r\n")));
  std::string answer = Answer();
  EXPECT_NE(std::string::npos, answer.find("m=audio 8192 RTP/AVP 18\r\n"));
  EXPECT_EQ(std::string::npos, answer.find("telephone-event"));
  EXPECT_NE(std::string::npos, answer.find("a=rtpmap:18 G729/8000/1\r\n"));
  EXPECT_STREQ("18", call_->sdpAnswer.payloads);

  // The second half needs a new call: the first one still has G729 chosen and lists no
  // telephone-event.
  SetUp();
  AddCodecs({kPCMU, kEvent});
  ASSERT_EQ(1, Receive(RemoteOffer("0 96", "a=rtpmap:96 telephone-event/8000\r\n")));
  // The peer's number 96 replaces this side's 101. Receive calls nothing but the parser and
  // SIPSDPSelectCodec, so the DTMF negotiation runs as part of the codec choice.
  EXPECT_EQ(96, call_->dtmfPayload);
  answer = Answer();
  EXPECT_NE(std::string::npos, answer.find("m=audio 8192 RTP/AVP 0 96\r\n"));
  EXPECT_NE(std::string::npos,
            answer.find("a=rtpmap:96 telephone-event/8000/1\r\na=fmtp:96 0-16\r\n"
                        "a=silenceSupp:off - - - -\r\na=sendrecv\r\n"));
}

TEST_F(SDPTest, AnswerWithoutChosenCodecFails) {
  AddCodecs({kPCMU});
  Answer(0);
  // A refused answer must not leave an SDP in the answer record, since a record with text counts
  // as holding one.
  EXPECT_FALSE(SDPHoldsText(call_->sdpAnswer));
}

// The first call parses its own offer into the offer record. That alone sends the second call,
// made with the same flags, to the answer writer, which fails because no codec was chosen. Flag
// bit 0 then forces an offer although a record is held.
TEST_F(SDPTest, PrepareChoosesAnswerWhenAnOfferIsHeld) {
  AddCodecs({kPCMU});
  char out[kSDPTextSize];
  ASSERT_EQ(1, SIPPrepareSDP(0, call_.Get(), out, sizeof(out)));  // no offer yet: offer
  EXPECT_TRUE(SDPHoldsText(call_->sdpOffer));
  EXPECT_EQ(0, SIPPrepareSDP(0, call_.Get(), out, sizeof(out)));  // answer, no codec chosen
  EXPECT_EQ(1, SIPPrepareSDP(1, call_.Get(), out, sizeof(out)));  // forced offer
}

// In an offer the remote hold changes nothing: local hold gives sendonly and its absence sendrecv.
// In an answer both sides count, and two holds together give inactive.
TEST(SDPDirection, Table) {
  struct Case {
    bool offer, local, remote;
    const char* line;
  } cases[] = {
      {true, true, false, "a=sendonly\r\n"},  {true, true, true, "a=sendonly\r\n"},
      {true, false, true, "a=sendrecv\r\n"},  {false, true, true, "a=inactive\r\n"},
      {false, true, false, "a=sendonly\r\n"}, {false, false, true, "a=recvonly\r\n"},
      {false, false, false, "a=sendrecv\r\n"},
  };
  for (const Case& c : cases) {
    char out[16];
    // The function takes the remote hold first and the offer flag last, the reverse of the order
    // in the table rows.
    SIPSDPWriteDirection(out, sizeof(out), c.remote, c.local, c.offer);
    EXPECT_STREQ(c.line, out);
    // Each of the four lines has ten characters plus CR LF. With the terminator that makes the 13
    // bytes the function asks for.
    EXPECT_EQ(12u, strlen(out));
  }
}

// The update takes its holds as arguments, while the answer reads them from the session, which is
// why the two fields are set between the calls. The same pair of holds gives sendonly in the offer
// and inactive in the answer.
TEST_F(SDPTest, HoldUpdateIgnoresRemoteHoldWhenOffering) {
  AddCodecs({kPCMU, kEvent});
  ASSERT_EQ(1, Receive(RemoteOffer("0 101", "a=rtpmap:101 telephone-event/8000\r\n")));
  char out[kSDPTextSize];
  ASSERT_EQ(1, SIPPrepareSDPUpdate(true, true, true, out, sizeof(out), call_.Get()));
  std::string update = out;
  EXPECT_NE(std::string::npos, update.find("a=rtpmap:101 telephone-event/8000/1\r\n"));
  EXPECT_NE(std::string::npos, update.find("a=sendonly\r\n"));
  call_->localHold = 1;
  call_->remoteHold = 1;
  EXPECT_NE(std::string::npos, Answer().find("a=inactive\r\n"));
}

// The o= version of this side's SDPs in a session: the last SDP written
// again keeps it, one that differs goes one above, and so does one that is
// due a new version though it is the same. Every writer gives the
// telephone-event line one form.
TEST_F(SDPTest, VersionRisesWhenTheSDPDiffersFromTheLastWritten) {
  AddCodecs({kPCMU, kEvent});
  ASSERT_EQ(1, Receive(RemoteOffer("0 101", "a=rtpmap:101 telephone-event/8000\r\n")));
  // The update writer does not parse its text back into a record, so the version rule cannot rest
  // on the offer and answer records alone.
  auto update = [&](bool offer, bool localHold, bool remoteHold) {
    char out[kSDPTextSize];
    EXPECT_EQ(1, SIPPrepareSDPUpdate(offer, localHold, remoteHold, out, sizeof(out), call_.Get()));
    return std::string(out);
  };
  // The steps build on each other and their order matters. Going back to sendrecv after the hold
  // gives 5681 and not the old 5678, because the comparison is with the last SDP written. The full
  // answer after it has the same content as that update and keeps 5681.
  struct Step {
    const char* what;
    std::function<std::string()> write;
    bool due;
    const char* origin;
  } const steps[] = {
      {"first answer", [&] { return Answer(); }, false, "o=- 1234 5678 "},
      {"the same answer", [&] { return Answer(); }, false, "o=- 1234 5678 "},
      {"the answer to a hold", [&] { return update(false, false, true); }, false, "o=- 1234 5679 "},
      {"that answer again", [&] { return update(false, false, true); }, false, "o=- 1234 5679 "},
      {"that answer again, due a new version", [&] { return update(false, false, true); }, true, "o=- 1234 5680 "},
      {"the answer to the resume", [&] { return update(false, false, false); }, false, "o=- 1234 5681 "},
      {"the same as an answer", [&] { return Answer(); }, false, "o=- 1234 5681 "},
      {"a hold offer", [&] { return update(true, true, false); }, false, "o=- 1234 5682 "},
      {"a full offer", [&] { return Offer(); }, false, "o=- 1234 5683 "},
  };
  // No SetUp here: the session must keep its version and its last SDP from step to step.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    call_->sdpVersionDue = step.due ? 1 : 0;
    std::string sdp = step.write();
    EXPECT_NE(std::string::npos, sdp.find(step.origin)) << sdp;
    // If one writer formed these lines differently, a change of writer alone would raise the
    // version, and "the same as an answer" would fail.
    EXPECT_NE(std::string::npos, sdp.find("a=rtpmap:101 telephone-event/8000/1\r\na=fmtp:101 0-16\r\n")) << sdp;
    // The writer has to clear the flag, or the next SDP would go up once more without a change.
    EXPECT_EQ(0, call_->sdpVersionDue);
  }
}

// The o= numbers are written unsigned, and the version goes from the
// largest 32-bit number to 0.
TEST_F(SDPTest, OriginNumbersAreNeverNegative) {
  AddCodecs({kPCMU});
  // As unsigned 32-bit numbers, -2 is 4294967294 and -1 is 4294967295.
  call_->sdpSessionId = -2;
  call_->sdpSessionVersion = -1;
  EXPECT_NE(std::string::npos, Offer().find("o=- 4294967294 4294967295 IN IP4 "));
  // The hold changes the direction line, so the second offer differs from the first and needs a
  // new version: 4294967295 plus one wraps to 0. An unchanged offer would keep the old number.
  call_->localHold = 1;
  EXPECT_NE(std::string::npos, Offer().find("o=- 4294967294 0 IN IP4 "));
}

// The version word of an o= line as the text has it, however long.
TEST(SDPParse, OriginVersionWord) {
  // The version is the third word after "o=". 18446744073709551615 does not fit the record's
  // 32-bit sessionVersion, so it is read from the text. With "o=peer 1" the search must stop at
  // the line end and not take a word of the c= line below.
  struct Case {
    const char* origin;
    const char* version;
  } const cases[] = {
      {"o=- 1 2 IN IP4 192.0.2.1\r\n", "2"},
      {"o=peer 3900000000 18446744073709551615 IN IP4 192.0.2.1\r\n", "18446744073709551615"},
      {"o=peer 1\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    SDPRecord record = {};
    ASSERT_EQ(1, SDPParse(&record, (std::string("v=0\r\n") + c.origin +
                                    "c=IN IP4 192.0.2.1\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n").c_str()));
    EXPECT_EQ(c.version, SDPOriginVersion(record));
  }
}

// An audio section is found by "\nm=audio", so one at the very start of the text does not count.
// An unreadable port still parses, with port 0; refusing it is left to SDPParseReceived.
TEST(SDPParse, Fields) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    const char* address;
    int port;
    const char* payloads;
    int direction;
    int ptime;
  } cases[] = {
      {"basic", RemoteOffer("0 8"), 1, "198.51.100.1", 40000, "0 8", 0, -1},
      {"ttl", "v=0\r\nc=IN IP4 224.2.1.1/127\r\nm=audio 5004 RTP/AVP 0\r\n", 1, "224.2.1.1", 5004,
       "0", 0, -1},
      {"media c= wins", "v=0\r\nc=IN IP4 10.0.0.1\r\nm=audio 5004 RTP/AVP 0\r\nc=IN IP4 10.0.0.2\r\n",
       1, "10.0.0.2", 5004, "0", 0, -1},
      {"only media c=", "v=0\r\nm=audio 5004 RTP/AVP 0\r\nc=IN IP4 10.0.0.3\r\n", 1, "10.0.0.3",
       5004, "0", 0, -1},
      {"hold address", "v=0\r\nc=IN IP4 0.0.0.0\r\nm=audio 5004 RTP/AVP 0\r\n", 1, "0.0.0.0", 5004,
       "0", 0, -1},
      {"inactive", RemoteOffer("0", "a=inactive\r\n"), 1, "198.51.100.1", 40000, "0", -1, -1},
      {"sendonly", RemoteOffer("0", "a=sendonly\r\n"), 1, "198.51.100.1", 40000, "0", 1, -1},
      {"both", RemoteOffer("0", "a=sendonly\r\na=recvonly\r\n"), 1, "198.51.100.1", 40000, "0", 2,
       -1},
      {"ptime", RemoteOffer("0", "a=rtpmap:0 PCMU/8000\r\na=ptime:30\r\n"), 1, "198.51.100.1",
       40000, "0", 0, 30},
      {"direction of the video section ignored",
       RemoteOffer("0", "m=video 5006 RTP/AVP 31\r\na=inactive\r\n"), 1, "198.51.100.1", 40000, "0",
       0, -1},
      {"no audio", "v=0\r\nm=video 5006 RTP/AVP 31\r\n", 0, "", 0, "", 0, 0},
      {"m=audio at the very start", "m=audio 5004 RTP/AVP 0\r\n", 0, "", 0, "", 0, 0},
      {"bad port", "v=0\r\nm=audio x RTP/AVP 0\r\n", 1, "", 0, "", 0, -1},
      {"cut lines", "v=0\r\nc=\r\no=\r\nm=audio", 1, "", 0, "", 0, -1},
      {"lf only", "v=0\nc=IN IP4 10.1.1.1\nm=audio 7000 RTP/AVP 8\na=sendonly\n", 1, "10.1.1.1",
       7000, "8", 1, -1},
      {"lf only, inactive without a last line end", "v=0\nc=IN IP4 10.1.1.1\nm=audio 7000 RTP/AVP 8\na=inactive",
       1, "10.1.1.1", 7000, "8", -1, -1},
      {"sendonly as the audio section's last line",
       RemoteOffer("0", "a=sendonly\r\nm=video 5006 RTP/AVP 31\r\n"), 1, "198.51.100.1", 40000, "0", 1, -1},
      {"lf only, sendonly before a video section",
       "v=0\nc=IN IP4 10.1.1.1\nm=audio 7000 RTP/AVP 8\na=sendonly\nm=video 5006 RTP/AVP 31\na=recvonly\n", 1,
       "10.1.1.1", 7000, "8", 1, -1},
      {"a direction word on the m= line is no attribute", RemoteOffer("0 sendonly"), 1, "198.51.100.1", 40000,
       "0 sendonly", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The parentheses zero the numbers. That makes a refused text visible: its ptime stays 0,
    // while a parsed text without a=ptime gives -1.
    SDPRecord* record = new SDPRecord();
    EXPECT_EQ(c.result, SDPParse(record, c.text.c_str()));
    EXPECT_STREQ(c.address, record->address);
    EXPECT_EQ(c.port, record->port);
    EXPECT_STREQ(c.payloads, record->payloads);
    EXPECT_EQ(c.direction, record->direction);
    EXPECT_EQ(c.ptime, record->ptime);
    EXPECT_EQ(c.result == 1, SDPHoldsText(*record));
    if (c.result == 1) {
      EXPECT_EQ(c.text, record->text);
    }
    delete record;
  }
}

// The record holds the text at its own size; read again from the record's
// own text, it keeps it whole, and a copy is a copy.
TEST(SDPParse, TheTextIsHeldAtItsSize) {
  const std::string text = "v=0\r\nc=IN IP4 10.1.1.1\r\nm=audio 7000 RTP/AVP 8\r\n";
  SDPRecord record = {};
  EXPECT_FALSE(SDPHoldsText(record));
  ASSERT_EQ(1, SDPParse(&record, text.c_str()));
  EXPECT_EQ(text, record.text);
  // The source pointer lies inside the record's own text, so the parser must not release or
  // overwrite that text before it has finished with it.
  ASSERT_EQ(1, SDPParse(&record, record.text.c_str()));
  EXPECT_EQ(text, record.text);
  EXPECT_EQ(7000, record.port);
  SDPRecord copy = record;
  record.text.clear();
  EXPECT_EQ(text, copy.text);
  // Clearing the text is enough to make the record count as empty, even though port and the other
  // values are still set.
  EXPECT_FALSE(SDPHoldsText(record));
}

TEST(SDPParse, LongValuesAreHeldWholeAndTheTextEndIsRespected) {
  // These values are far above the in-place sizes of 48, 16 and 40, and the text as a whole is
  // longer than kSDPTextSize. The 600 digits fit no integer, so the payload list has to be kept as
  // text.
  std::string longAddress = std::string(500, 'h') + ".example";
  std::string longProto(300, 'P');
  std::string longPayloads = std::string(600, '9') + " 0";
  std::string text = "v=0\r\no=" + std::string(300, 'u') + " 1 2 IN IP4 x\r\nc=IN IP4 " + longAddress +
                     "/127\r\nm=audio 9 " + longProto + " " + longPayloads + "\r\n" +
                     std::string(6000, 'a');
  SDPRecord* record = new SDPRecord();
  ASSERT_EQ(1, SDPParse(record, text.c_str()));
  EXPECT_EQ(longAddress, record->address.str());
  EXPECT_EQ(longProto, record->proto.str());
  EXPECT_EQ(longPayloads, record->payloads.str());
  EXPECT_EQ(text, record->text);
  // The 300-character user name before the numbers must be skipped whole for the session id to be
  // read as 1 and the version as 2.
  EXPECT_EQ(1, record->sessionId);
  EXPECT_EQ(2, record->sessionVersion);
  // Read again with short values: they are in place again, and a copy is
  // deep.
  SDPRecord copy = *record;
  // The copy was taken before this, so replacing the long values here must leave the copy's own
  // blocks alone.
  ASSERT_EQ(1, SDPParse(record, "v=0\r\nc=IN IP4 10.0.0.1\r\nm=audio 9 RTP/AVP 8\r\n"));
  EXPECT_STREQ("10.0.0.1", record->address);
  EXPECT_FALSE(record->address.HeldLong());
  EXPECT_STREQ("8", record->payloads);
  EXPECT_EQ(longAddress, copy.address.str());
  EXPECT_EQ(longPayloads, copy.payloads.str());
  delete record;

  // A text that ends right after the m= word, in a buffer of its own size.
  const char tail[] = "v=0\r\nm=audio";
  // The buffer has 13 bytes: 12 characters and the terminator. On the heap at its exact size, a
  // read past the end can be caught by a memory checker.
  char* exact = new char[sizeof(tail)];
  memcpy(exact, tail, sizeof(tail));
  record = new SDPRecord();
  EXPECT_EQ(1, SDPParse(record, exact));
  // The result is 1 because the section was found, but audio stays 0 because the m= line has no
  // fields. A result of 1 therefore does not promise that audio is set.
  EXPECT_EQ(0, record->audio);
  delete[] exact;
  delete record;
}

// Offers a peer may well send, with values far longer than usual: each is
// taken whole and the call's codec is the one the whole list gives.
TEST_F(SDPTest, LongReceivedOffersChooseTheCodecFromTheWholeText) {
  std::string manyPayloads;
  // 60 to 118 are 59 numbers. The range includes 101, which the maps below name X101, so it must
  // not be taken for telephone-event.
  for (int p = 60; p < 119; ++p) manyPayloads += std::to_string(p) + " ";
  manyPayloads += "8";  // the 60th, the only one configured here
  std::string manyMaps;
  for (int p = 60; p < 119; ++p) manyMaps += "a=rtpmap:" + std::to_string(p) + " X" + std::to_string(p) + "/8000\r\n";
  // One such line has 3011 characters. Two of them put the a=rtpmap line behind more than 6000
  // characters, beyond kSDPTextSize.
  const std::string longAttribute = "a=x-note:" + std::string(3000, 'n') + "\r\n";
  const std::string host = std::string(200, 'm') + ".example.org";
  struct Case {
    const char* name;
    std::string text;
    int chosen;
    int dtmf;
    std::string address;
  } cases[] = {
      {"60 payload types, the last one configured", RemoteOffer(manyPayloads, manyMaps), 8, 101,
       "198.51.100.1"},
      {"a long o= user and session id",
       "v=0\r\no=" + std::string(300, 'u') + " 12345678901234567890 2 IN IP4 198.51.100.1\r\ns=-\r\n"
       "c=IN IP4 198.51.100.1\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n",
       0, 101, "198.51.100.1"},
      {"the telephone-event line after 4,000 characters of attributes",
       RemoteOffer("96 0", longAttribute + longAttribute + "a=rtpmap:96 telephone-event/8000\r\n"), 0, 96,
       "198.51.100.1"},
      {"a dynamic payload mapped after long attributes",
       RemoteOffer("97", longAttribute + longAttribute + "a=rtpmap:97 PCMA/8000\r\n"), 97, 101,
       "198.51.100.1"},
      {"a long host name in c=", "v=0\r\nc=IN IP4 " + host + "\r\nm=audio 40000 RTP/AVP 8\r\n", 8, 101,
       host},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AddCodecs({kPCMU, kPCMA, kEvent});
    ASSERT_EQ(1, SDPParseReceived(&call_->sdpOffer, c.text.c_str()));
    EXPECT_EQ(c.text, call_->sdpOffer.text);
    EXPECT_EQ(c.address, call_->sdpOffer.address.str());
    ASSERT_EQ(1, SIPSDPSelectCodec(&call_->sdpOffer, -1, 0, call_.Get()));
    // For "97" mapped to PCMA the result is 97 although this side lists PCMA as 8: the codec is
    // its own, the number is the peer's.
    EXPECT_EQ(c.chosen, call_->channelCodec.pltype);
    EXPECT_EQ(c.dtmf, call_->dtmfPayload);
    // The answer names the chosen codec.
    const std::string answer = Answer();
    const std::string media = "m=audio 8192 RTP/AVP " + std::to_string(c.chosen);
    const size_t at = answer.find(media);
    // An assertion, because the position is used as an index below.
    ASSERT_NE(std::string::npos, at) << answer;
    // The search alone would also accept a longer number, such as 80 for 8, so the character after
    // it must end the word.
    EXPECT_TRUE(answer[at + media.size()] == ' ' || answer[at + media.size()] == '\r') << answer;
  }
}

TEST(SDPParse, ReceivedTextsNeedAnAudioSectionToSendTo) {
  struct Case {
    const char* name;
    std::string text;
    int result;
  } cases[] = {
      {"basic", RemoteOffer("0 8"), 1},
      {"only media c=", "v=0\r\nm=audio 5004 RTP/AVP 0\r\nc=IN IP4 10.0.0.3\r\n", 1},
      {"hold address", "v=0\r\nc=IN IP4 0.0.0.0\r\nm=audio 5004 RTP/AVP 0\r\n", 1},
      {"rejected stream", "v=0\r\nc=IN IP4 10.0.0.3\r\nm=audio 0 RTP/AVP 0\r\n", 1},
      {"no connection address", "v=0\r\nm=audio 5004 RTP/AVP 0\r\n", 0},
      {"connection without address", "v=0\r\nc=IN IP4\r\nm=audio 5004 RTP/AVP 0\r\n", 0},
      {"port above 65535", "v=0\r\nc=IN IP4 10.0.0.3\r\nm=audio 70000 RTP/AVP 0\r\n", 0},
      {"negative port", "v=0\r\nc=IN IP4 10.0.0.3\r\nm=audio -4 RTP/AVP 0\r\n", 0},
      {"port no number", "v=0\r\nc=IN IP4 10.0.0.3\r\nm=audio x RTP/AVP 0\r\n", 0},
      {"no payload types", "v=0\r\nc=IN IP4 10.0.0.3\r\nm=audio 5004 RTP/AVP\r\n", 0},
      {"no audio", "v=0\r\nc=IN IP4 10.0.0.3\r\nm=video 5006 RTP/AVP 31\r\n", 0},
  };
  const std::string earlier = RemoteOffer("8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDPRecord* record = new SDPRecord();
    // The record first gets a good SDP, so a refused text that had overwritten part of it would
    // show.
    ASSERT_EQ(1, SDPParseReceived(record, earlier.c_str()));
    EXPECT_EQ(c.result, SDPParseReceived(record, c.text.c_str()));
    // A refused text leaves what the record held.
    EXPECT_EQ(c.result ? c.text : earlier, record->text);
    // The text alone could be intact while single values were already replaced, so two parsed
    // values are checked as well.
    if (!c.result) {
      EXPECT_STREQ("8", record->payloads);
      EXPECT_EQ(40000, record->port);
    }
    delete record;
  }
}

// The m= line lists just payload 0, so the event number comes from the a=rtpmap line alone. An
// automatic profile becomes type 2 when an event line is found, even at 16000 Hz, and type 1
// otherwise. Type 3 stays, but still takes the peer's number.
TEST_F(SDPTest, DTMFNegotiation) {
  struct Case {
    int profileType;
    const char* attributes;
    int payload;
    int type;
  } cases[] = {
      {0, "a=rtpmap:100 telephone-event/8000\r\n", 100, 2},
      {0, "", 101, 1},
      {0, "a=RTPMAP:99 Telephone-Event/8000\r\n", 101, 1},  // case-sensitive search
      {0, "a=rtpmap:99 telephone-event/16000\r\n", 101, 2},  // other clock keeps the profile's
      {3, "a=rtpmap:100 telephone-event/8000\r\n", 100, 3},
      // Events at three clock rates (as Linphone offers them): the 8000 Hz line
      {0, "a=rtpmap:99 telephone-event/48000\r\na=rtpmap:98 telephone-event/16000\r\n"
          "a=rtpmap:100 telephone-event/8000\r\n", 100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    SetUp();
    // Must be set before Receive, which runs the negotiation. The call sees the change although it
    // was created earlier.
    account_->profile.dtmfType = c.profileType;
    AddCodecs({kPCMU, kEvent});
    Receive(RemoteOffer("0", c.attributes));
    EXPECT_EQ(c.payload, call_->dtmfPayload);
    EXPECT_EQ(c.type, call_->dtmfType);
    webrtc::CodecInst event = {};
    // The negotiated number is also written into the codec list, where this side's 101 stood, so
    // later SDPs use the same one.
    ASSERT_EQ(1, SIPFindCodec(call_.Get(), "TELEPHONE-EVENT", &event));
    EXPECT_EQ(c.payload, event.pltype);
  }
}

// Both conditions are needed: the flag without an address, and later the address without the flag,
// give the RTP address. The profile is read at the time of the call, so changes made after the
// session was created count.
TEST_F(SDPTest, ConnectionAddress) {
  SIPProfile* profile = &account_->profile;
  profile->stunFlag = 1;
  EXPECT_STREQ("192.0.2.10", SIPSDPGetConnectionIP(call_.Get()).c_str());
  strcpy(profile->stunAddress, "203.0.113.5");
  EXPECT_STREQ("203.0.113.5", SIPSDPGetConnectionIP(call_.Get()).c_str());
  profile->stunFlag = 0;
  EXPECT_STREQ("192.0.2.10", SIPSDPGetConnectionIP(call_.Get()).c_str());
}

TEST(SDPReceived, InviteBodyIsTheOfferAndResponseBodyTheAnswer) {
  std::string sdp = RemoteOffer("0 8");
  std::string invite =
      "INVITE sip:bob@biloxi.com SIP/2.0\r\nVia: SIP/2.0/UDP 198.51.100.1:5060;branch=z9hG4bKaa\r\n"
      "From: <sip:alice@atlanta.com>;tag=1\r\nTo: <sip:bob@biloxi.com>\r\nCall-ID: c1\r\n"
      "CSeq: 1 INVITE\r\nContent-Type: application/sdp\r\nContent-Length: " +
      std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
  // An empty holder makes ParseInto return a new record. It is checked before use because the next
  // lines read through it.
  SIPTransactionHolder record = ParseInto(invite, SIPTransactionHolder());
  ASSERT_TRUE(record.IsSet());
  EXPECT_STREQ("0 8", record->sdpOffer.payloads);
  EXPECT_FALSE(SDPHoldsText(record->sdpAnswer));

  std::string ok =
      "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 198.51.100.1:5060;branch=z9hG4bKaa\r\n"
      "From: <sip:alice@atlanta.com>;tag=1\r\nTo: <sip:bob@biloxi.com>;tag=2\r\nCall-ID: c1\r\n"
      "CSeq: 1 INVITE\r\nContent-Type: application/sdp\r\nContent-Length: " +
      std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
  // The response is parsed into the record of the INVITE. The same SDP now lands in the answer, so
  // the kind of message decides the place, not the content.
  ASSERT_TRUE(ParseInto(ok, record).IsSet());
  EXPECT_STREQ("0 8", record->sdpAnswer.payloads);
}

}  // namespace
