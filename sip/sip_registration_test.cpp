// Registration against a real registrar: kamailio from the host, started on
// a free loopback port with the configuration kept beside these tests and
// stopped by its process id. Skipped when the host has no kamailio.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/host_tool_test_util.h"
#include "media/sound_test_util.h"
#include "media/tone_level_test_util.h"
#include "media/voice_channel.h"
#include "media/voice_engine_impl.h"
#include "sip/sip_call.h"
#include "sip/sip_call_media.h"
#include "sip/sip_connection.h"
#include "sip/sip_dns.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_stun.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"
#include "sip/stun_server_test_util.h"
#include "testing/peer_skip.h"
#include "testing/process_log_capture.h"

namespace {

class SIPRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("kamailio")) {
      VYNCC_PEER_MISSING() << "kamailio is not installed on this host";
    }
    ASSERT_TRUE(registrar_.Start()) << "kamailio did not start";
    port_ = registrar_.port();

    ASSERT_TRUE(environment_.Start(&sink_));
    SIPInstallNetworkSender();
  }

  void TearDown() override {
    for (const SIPTransactionHolder& account : accounts_) SIPStopAccount(account, 2000);
  }

  SIPTransactionHolder Account(const char* user, const char* password) {
    SIPTransactionHolder account = MakeAccount(user, "127.0.0.1", password);
    std::string proxy = "127.0.0.1:" + std::to_string(port_);
    SIPCopyField(account->profile.proxyURI, proxy);
    account->profile.outbound = 2;  // the registrar is the account's proxy
    accounts_.push_back(account);
    return account;
  }

  // The limits of these waits only stop a hang: a loaded machine may bring
  // the registrar's answers late.
  bool WaitFor(const std::string& event, int count = 1, DWORD milliseconds = 60000) {
    return WaitForEvent(&sink_, event, count, milliseconds);
  }

  // The called account's ringing call, waited for: the caller's events may
  // reach the test before the called side has taken the call.
  bool WaitForRingingCall(SIPTransactionHolder* ringing) {
    ULONGLONG end = GetTickCount64() + 60000;
    while (SIPRingingCalls(ringing, 4) != 1 && GetTickCount64() < end) {
      WaitForEvent(&sink_, "never", 1, 20);
    }
    return SIPRingingCalls(ringing, 4) == 1;
  }

  // caller calls user through the registrar and the call is answered:
  // both ends of it, their media running.
  bool Connect(const SIPTransactionHolder& caller, const char* user, SIPTransactionHolder* outgoing,
               SIPTransactionHolder* incoming) {
    int rings = sink_.Count("VYNOnSIPInviteRinging");
    int accepted = sink_.Count("VYNOnAcceptSIPInvite");
    std::string target = std::string("sip:") + user + "@127.0.0.1:" + std::to_string(port_);
    *outgoing = SIPPlaceCall(caller, target.c_str());
    if (!outgoing->IsSet() || !WaitFor("VYNOnSIPInviteRinging", rings + 1)) return false;
    SIPTransactionHolder ringing[4];
    if (!WaitForRingingCall(ringing) || SIPAnswerCall(ringing[0]) != 1) return false;
    *incoming = ringing[0];
    if (!WaitFor("VYNOnAcceptSIPInvite", accepted + 1)) return false;
    // Each end is the call its page talks in (outside a conference a call
    // without the focus is neither heard nor hears the microphone).
    (*outgoing)->focus = 1;
    (*incoming)->focus = 1;
    ULONGLONG end = GetTickCount64() + 60000;
    while (GetTickCount64() < end && ((*outgoing)->mediaChannel < 0 || (*incoming)->mediaChannel < 0)) {
      Sleep(10);
    }
    return (*outgoing)->mediaChannel >= 0 && (*incoming)->mediaChannel >= 0;
  }

  // RTP packets the call's channel received.
  static unsigned Received(const SIPTransactionHolder& call) {
    webrtc::voe::ChannelStats stats;
    return VoiceEngineHost::Process().Stats(call->mediaChannel, &stats) ? stats.rtpReceived : 0u;
  }

  // A sine of the frequency played into the call for seconds.
  static void PlayInto(const SIPTransactionHolder& call, double hz, double seconds) {
    std::vector<int16_t> sound =
        tone_test::Sine(static_cast<size_t>(16000 * seconds), 16000, hz, 8000);
    ASSERT_TRUE(call->playInto->Start(sound.data(), sound.size(), 16000, CallPlayIntoEnd()));
  }

  KamailioRegistrar registrar_;
  int port_ = 0;
  RecordingSink sink_;
  SIPTestEnvironment environment_;
  std::vector<SIPTransactionHolder> accounts_;
};

TEST_F(SIPRegistrationTest, DigestRegistrationThenUnregister) {
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  ASSERT_TRUE(SIPStartAccount(bob));
  ASSERT_TRUE(WaitFor("VYNOnSIPRegister")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("VYNOnSIPRemoteConnect"));
  EXPECT_EQ(1, bob->connection.ready);
  EXPECT_TRUE(bob->connection.flags & kSIPConnectionRegistered);
  EXPECT_EQ(3600, bob->connection.expiry);
  EXPECT_EQ(0, sink_.Count("error 401"));

  SIPStopAccount(bob, 3000);
  EXPECT_EQ(1, sink_.Count("VYNOnSIPUnRegister")) << sink_.All();
  EXPECT_EQ(1, sink_.Count("!VYNOnSIPRemoteDisconnect")) << sink_.All();
  EXPECT_EQ(0, bob->connection.flags);
}

// The STUN outcome of an account's connection: on loopback the mapped
// address is the machine's own and test 11 comes home (a NAT that loops
// back), which sets the code's top bit; that address is offered all the
// same. A server that never answers maps nothing: the local address is
// offered, and the log says so.
TEST_F(SIPRegistrationTest, StunOutcomeChoosesTheOfferedAddress) {
  if (!HostHasTool("python3")) VYNCC_PEER_MISSING() << "python3 is not installed on this host";
  StunBindingServer answering, silent;
  ASSERT_TRUE(answering.Start(FreeLoopbackUdpPort(), "answer"));
  ASSERT_TRUE(silent.Start(FreeLoopbackUdpPort(), "silent"));
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  SIPTransactionHolder alice = Account("alice", "zanzibar");
  SIPSetStunServer(&bob->profile, answering.Address());
  SIPSetStunServer(&alice->profile, silent.Address());
  ProcessLogCapture log("sip-stun-outcome");
  ASSERT_TRUE(SIPStartAccount(bob));
  ASSERT_TRUE(SIPStartAccount(alice));
  ASSERT_TRUE(WaitFor("VYNOnSIPRegister", 2)) << sink_.All();
  const std::string logged = log.Text();

  EXPECT_EQ(0xC0000200u, static_cast<uint32_t>(bob->profile.natCode));
  EXPECT_STREQ("127.0.0.1", bob->profile.stunAddress);
  EXPECT_EQ(1, bob->profile.stunFlag);

  EXPECT_EQ(0x4000, alice->profile.natCode);
  EXPECT_STREQ("", alice->profile.stunAddress);
  EXPECT_EQ(0, alice->profile.stunFlag);
  EXPECT_NE(std::string::npos, logged.find("[NO MAPPED ADDRESS] NAT Type Detected: 00004000 - STUN: " +
                                           silent.Address() + ", the local address is offered"))
      << logged;
}

// A STUN server that cannot be used (its name has no address) leaves the
// NAT code at 0, not detected: the grant's look at the listener address
// asks again (on a thread of its own), and so does the page's connection
// update, now of a server that answers; the update runs the check itself,
// so its outcome is there when it returns.
TEST_F(SIPRegistrationTest, NatCodeZeroIsAskedAgainAtTheNextLook) {
  if (!HostHasTool("python3")) VYNCC_PEER_MISSING() << "python3 is not installed on this host";
  StunBindingServer answering;
  ASSERT_TRUE(answering.Start(FreeLoopbackUdpPort(), "answer"));
  // The unusable server's lookups: the connection's, then the grant's.
  struct Lookups {
    ScopedHandle second{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    volatile LONG calls = 0;
  } lookups;
  struct Restore {
    ~Restore() { STUNSetResolveHooks(STUNResolveHooks()); }
  } restore;
  STUNResolveHooks hooks;
  hooks.context = &lookups;
  hooks.resolve = [](void* context, const char* name) -> uint32_t {
    auto* l = static_cast<Lookups*>(context);
    if (strcmp(name, "stun.invalid") != 0) return SIPResolveHost(name);
    if (InterlockedIncrement(&l->calls) == 2) SetEvent(l->second.get());
    return 0;
  };
  STUNSetResolveHooks(hooks);
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  SIPSetStunServer(&bob->profile, "stun.invalid");
  ASSERT_TRUE(SIPStartAccount(bob));
  ASSERT_TRUE(WaitFor("VYNOnSIPRegister")) << sink_.All();
  // The grant's check has looked the name up, and then ends.
  ASSERT_TRUE(PumpUntilSignalled(lookups.second.get(), 10000)) << "the grant asked for no STUN check";
  ASSERT_TRUE(PumpUntil([&] { return bob->connection.natCheckRunning == 0; }, 10000));
  ASSERT_EQ(0, bob->profile.natCode);
  SIPSetStunServer(&bob->profile, answering.Address());
  SIPUpdateConnection(bob);
  EXPECT_EQ(0xC0000200u, static_cast<uint32_t>(bob->profile.natCode));
  EXPECT_EQ("127.0.0.1", SIPMappedAddress(&bob->profile));
  EXPECT_EQ(2, lookups.calls);
}

TEST_F(SIPRegistrationTest, WrongPasswordRaisesTheErrorEvent) {
  SIPTransactionHolder bob = Account("bob", "not-the-password");
  ASSERT_TRUE(SIPStartAccount(bob));
  ASSERT_TRUE(WaitFor("error 401")) << sink_.All();
  EXPECT_EQ(0, sink_.Count("VYNOnSIPRegister"));
  EXPECT_EQ(0, bob->connection.ready);
  EXPECT_EQ(401, bob->connection.errorCode);
}

// A binding is renewed a tenth of its time before it runs out, at least a
// second before; one of 0 seconds is not renewed.
TEST(SIPReRegisterDelayTest, RenewsATenthBeforeTheBindingRunsOut) {
  const struct {
    int seconds;
    long long milliseconds;
  } kCases[] = {{3600, 3240000}, {60, 54000}, {19, 18000}, {10, 9000}, {2, 1000},
                {1, 0},          {0, -1},     {-5, -1}};
  for (const auto& c : kCases) EXPECT_EQ(c.milliseconds, SIPReRegisterDelay(c.seconds)) << c.seconds;
}

// The seconds a REGISTER answer grants this side: the expires parameter of
// the one Contact, or of this side's binding among several (the user at
// the Contact address, at the listener's address, or at the address the
// registrar saw the REGISTER come from with the listener's port), else the
// Expires header.
TEST(SIPContactExpiresTest, ReadsTheBindingOfThisSide) {
  SIPTransactionHolder account = MakeAccount("bob", "biloxi.com");
  SIPCopyField(account->profile.contactIP, "192.0.2.1");
  account->profile.contactPort = 5060;
  SIPCopyField(account->connection.listenerAddress, "10.0.0.2");
  account->connection.listenerPort = 5071;
  SIPCopyField(account->fields.vias.Slot(0).received, "203.0.113.5");
  const struct {
    const char* name;
    std::string headers;
    int seconds;
  } cases[] = {
      {"one Contact", "Contact: <sip:bob@198.51.100.7:5080>;expires=120\r\n", 120},
      {"ours by the Contact address",
       "Contact: <sip:bob@198.51.100.7:5080>;expires=60\r\nContact: <sip:bob@192.0.2.1:5060>;expires=300\r\n", 300},
      {"ours by the listener's address",
       "Contact: <sip:bob@198.51.100.7:5080>;expires=60\r\nContact: <sip:bob@10.0.0.2:5071>;expires=400\r\n", 400},
      {"ours by the address the registrar saw",
       "Contact: <sip:bob@198.51.100.7:5080>;expires=60\r\nContact: <sip:bob@203.0.113.5:5071>;expires=500\r\n", 500},
      {"none of ours: the Expires header",
       "Contact: <sip:bob@198.51.100.7:5080>;expires=60\r\nContact: <sip:bob@198.51.100.8:5080>;expires=70\r\n"
       "Expires: 900\r\n",
       900},
      {"no expires parameter", "Contact: <sip:bob@198.51.100.7:5080>\r\nExpires: 1800\r\n", 1800},
      {"neither", "Contact: <sip:bob@198.51.100.7:5080>\r\n", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string response = "SIP/2.0 200 OK\r\n" + c.headers + "Content-Length: 0\r\n\r\n";
    EXPECT_EQ(c.seconds, SIPGetContactExpires(account.Get(), response.c_str()));
  }
}

TEST_F(SIPRegistrationTest, ReRegistersBeforeTheBindingExpires) {
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  bob->profile.registerExpiration = 2;
  ASSERT_TRUE(SIPStartAccount(bob));
  ASSERT_TRUE(WaitFor("VYNOnSIPRegister")) << sink_.All();
  EXPECT_EQ(2, bob->connection.expiry);
  EXPECT_TRUE(WaitFor("VYNOnSIPReRegister", 2, 6000)) << sink_.All();
  EXPECT_EQ(0, sink_.Count("error 401"));
}

// A proxy name whose SRV answers name two hosts: the first never answers,
// so its connection is closed and the account registers with the second
// one. The log tells the hosts found, the one given up and the one
// connected.
TEST_F(SIPRegistrationTest, TheNextSrvHostIsTriedWhenOneDoesNotAnswer) {
  ProcessLogCapture log("sip-srv-hosts");
  ASSERT_TRUE(log.opened());
  LoopbackSocket silent;  // receives the REGISTERs and never answers
  ASSERT_NE(0, silent.port());
  struct Resolver {
    int silentPort, registrarPort;
    static bool Query(void* context, const std::string& name, std::vector<SIPSRVAnswer>* out) {
      auto* self = static_cast<Resolver*>(context);
      if (name != "_sip._udp.voip.example.test") return false;
      *out = {{20, "127.0.0.1", self->registrarPort}, {10, "127.0.0.1", self->silentPort}};
      return true;
    }
  } resolver{silent.port(), port_};
  SIPSetSRVQueryHooks({&resolver, &Resolver::Query});
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  SIPCopyField(bob->profile.proxyURI, "voip.example.test");
  bob->profile.SetBaseTimeout(500);  // the silent host is given up after half a second
  ASSERT_EQ(1, SIPConnectAccount(bob));
  EXPECT_TRUE(WaitFor("VYNOnSIPRegister")) << sink_.All();
  EXPECT_EQ(port_, bob->connection.proxyPort);
  SIPSetSRVQueryHooks(SIPSRVQueryHooks());
  const std::string written = log.Text();
  const std::string silentHost = "127.0.0.1:" + std::to_string(silent.port());
  const std::string registrar = "127.0.0.1:" + std::to_string(port_);
  for (const std::string& line :
       {std::string("SIPPrepareDNSSRV: [START] SIP: "), std::string(", Host: _sip._udp.voip.example.test"),
        ", Host: " + silentHost, ", Host: " + registrar,
        ", HOST: " + silentHost + " failed to connect. Retrying to (possible) next host...",
        std::string("SIPSignalToClose: SIP: "), "SIPGetConnectionListenterInfo: [OK] HOST: " + registrar,
        ", HOST: " + registrar + ", LISTENER: 127.0.0.1:",
        ", HOST: " + registrar + " connected successfully..."}) {
    EXPECT_NE(std::string::npos, written.find(line)) << line << "\n" << written;
  }
  // The silent host was connected to: no failure to connect is traced.
  EXPECT_EQ(std::string::npos, written.find("Network Connection Failure")) << written;
}

// Stopping an account while its connect thread waits for a host that does
// not answer: no further host is tried and the stop does not wait long.
TEST_F(SIPRegistrationTest, StoppingWhileAHostIsTriedEndsTheTrying) {
  struct Resolver {
    static bool Query(void*, const std::string&, std::vector<SIPSRVAnswer>* out) {
      *out = {{10, "127.0.0.1", 9}, {20, "127.0.0.1", 9}, {30, "127.0.0.1", 9}};
      return true;
    }
  };
  SIPSetSRVQueryHooks({nullptr, &Resolver::Query});
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  SIPCopyField(bob->profile.proxyURI, "voip.example.test");
  ASSERT_EQ(1, SIPConnectAccount(bob));
  Sleep(200);
  ULONGLONG start = GetTickCount64();
  SIPStopAccount(bob, 1000);
  EXPECT_LT(GetTickCount64() - start, 10000u) << "not a whole Timer F per host";
  EXPECT_EQ(0, bob->connection.ready);
  EXPECT_FALSE(bob->connection.listenerThread);
  SIPSetSRVQueryHooks(SIPSRVQueryHooks());
}

// Two accounts registered with the registrar call each other through it:
// answered, then hung up by either side.
TEST_F(SIPRegistrationTest, CallBetweenTwoAccountsThroughTheRegistrar) {
  SIPTransactionHolder alice = Account("alice", "zanzibar");
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  // The second call offers G.729 only: the codec's adapter carries it.
  const char* offered[2] = {"PCMU", "G729"};
  ASSERT_TRUE(SIPStartAccount(alice));
  ASSERT_TRUE(SIPStartAccount(bob));
  ASSERT_TRUE(WaitFor("VYNOnSIPRegister", 2)) << sink_.All();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the caller hangs up" : "the called side hangs up");
    std::string target = "sip:bob@127.0.0.1:" + std::to_string(port_);
    if (round == 1) {
      alice->codecs.Clear();
      alice->codecs.Add({18, "G729", 8000, 160, 1, 8000});
      alice->codecs.Add({101, "telephone-event", 8000, 160, 1, 0});
    }
    SIPTransactionHolder outgoing = SIPPlaceCall(alice, target.c_str());
    ASSERT_TRUE(outgoing.IsSet());
    ASSERT_TRUE(WaitFor("VYNOnSIPInviteRinging", round + 1)) << sink_.All();
    SIPTransactionHolder ringing[4];
    ASSERT_TRUE(WaitForRingingCall(ringing));
    ASSERT_EQ(1, SIPAnswerCall(ringing[0]));
    ASSERT_TRUE(WaitFor("VYNOnAcceptSIPInvite", round + 1)) << sink_.All();
    EXPECT_TRUE(SIPIsCallEstablished(outgoing));
    EXPECT_TRUE(SIPIsCallEstablished(ringing[0]));
    EXPECT_STREQ(offered[round], outgoing->channelCodec.plname);
    EXPECT_EQ(1, outgoing->authenticationAttempts) << "the proxy's challenge answered";
    EXPECT_STREQ(offered[round], ringing[0]->channelCodec.plname);
    // Audio both ways, and a digit from one side reaches the other.
    ASSERT_GE(outgoing->mediaChannel, 0);
    ASSERT_GE(ringing[0]->mediaChannel, 0);
    auto received = [](const SIPTransactionHolder& call) {
      webrtc::voe::ChannelStats stats;
      return VoiceEngineHost::Process().Stats(call->mediaChannel, &stats) ? stats.rtpReceived : 0u;
    };
    ULONGLONG end = GetTickCount64() + 5000;
    while ((received(outgoing) < 20 || received(ringing[0]) < 20) && GetTickCount64() < end) {
      Sleep(20);
    }
    EXPECT_GE(received(outgoing), 20u);
    EXPECT_GE(received(ringing[0]), 20u);
    ASSERT_EQ(1, SIPSendDTMF(outgoing, 5));
    webrtc::voe::ChannelStats stats;
    end = GetTickCount64() + 3000;
    while (GetTickCount64() < end && VoiceEngineHost::Process().Stats(ringing[0]->mediaChannel, &stats) &&
           stats.telephoneEventsReceived == 0) {
      Sleep(20);
    }
    EXPECT_GT(stats.telephoneEventsReceived, 0u);
    EXPECT_EQ(5, stats.lastTelephoneEvent);
    ASSERT_EQ(1, SIPHangUp(round == 0 ? outgoing : ringing[0]));
    ASSERT_TRUE(WaitFor("VYNOnSIPInviteFinalized", 2 * (round + 1))) << sink_.All();
    EXPECT_FALSE(SIPIsCallEstablished(outgoing));
    EXPECT_FALSE(SIPIsCallEstablished(ringing[0]));
    EXPECT_EQ(-1, outgoing->mediaChannel);
    EXPECT_EQ(-1, ringing[0]->mediaChannel);
    EXPECT_EQ(0, SIPSendDTMF(outgoing, 5)) << "no media after the end";
  }
}

// The size of a file, 0 when it cannot be read.
ULONGLONG FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// RMS amplitude (full scale 1) of the band around a frequency in a WAV
// file, as sox measures it; -1 when sox cannot tell.

double BandLevel(const std::string& path, int hz) {
  std::string text = sound_test::Host("sox " + sound_test::Quoted(path) + " -n sinc " +
                                      std::to_string(hz - 40) + "-" + std::to_string(hz + 40) +
                                      " stat 2>&1 | awk '/RMS +amplitude/{print $3}'");
  return text.empty() ? -1 : atof(text.c_str());
}

// A call recorded on one side: the file holds what this side sent (a sound
// played into the call) and what it received (the other side's sound) at
// the call's rate, as the host's sox reads it.
TEST_F(SIPRegistrationTest, ARecordedCallHoldsBothSidesInAWavFile) {
  if (!HostHasTool("sox") || !HostHasTool("soxi")) VYNCC_PEER_MISSING() << "sox is not installed on this host";
  SIPTransactionHolder alice = Account("alice", "zanzibar");
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  ASSERT_TRUE(SIPStartAccount(alice));
  ASSERT_TRUE(SIPStartAccount(bob));
  ASSERT_TRUE(WaitFor("VYNOnSIPRegister", 2)) << sink_.All();
  SIPTransactionHolder outgoing, incoming;
  ASSERT_TRUE(Connect(alice, "bob", &outgoing, &incoming)) << sink_.All();
  PlayInto(outgoing, 1000, 4);
  PlayInto(incoming, 600, 4);
  ULONGLONG end = GetTickCount64() + 60000;  // only stops a hang
  while (GetTickCount64() < end && (Received(outgoing) < 10 || Received(incoming) < 10)) Sleep(10);
  ASSERT_GE(Received(outgoing), 10u) << "no audio reached the calling side";
  ASSERT_GE(Received(incoming), 10u) << "no audio reached the called side";
  std::string path = host_tools::TempFilePath("recorded_call") + ".wav";
  SIPCopyField(outgoing->recordFile, path);
  DWORD error = 0;
  ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(SIPRecordStart(outgoing.Get(), &error)) << error;
  // Recorded until the file holds 1.5 s of the call's 8 kHz 16-bit sound.
  ULONGLONG header = FileSize(path);
  end = GetTickCount64() + 60000;
  while (GetTickCount64() < end && FileSize(path) < header + 24000) Sleep(10);
  ASSERT_TRUE(SIPRecordFinish(outgoing.Get(), &error)) << error;
  double wall = double(GetTickCount64() - started) / 1000;
  ASSERT_EQ(1, SIPHangUp(outgoing));
  EXPECT_EQ("8000", sound_test::Host("soxi -r " + sound_test::Quoted(path)));
  EXPECT_EQ("1", sound_test::Host("soxi -c " + sound_test::Quoted(path)));
  double seconds = atof(sound_test::Host("soxi -D " + sound_test::Quoted(path)).c_str());
  EXPECT_GE(seconds, 1.5);
  // No more than the time it recorded (and the frames the audio thread may
  // have owed when it began).
  EXPECT_LT(seconds, wall + 1.0) << wall;
  EXPECT_GT(BandLevel(path, 1000), 0.05) << "what this side sent";
  EXPECT_GT(BandLevel(path, 600), 0.05) << "what it received";
  EXPECT_LT(BandLevel(path, 2000), 0.01) << "nothing else";
  DeleteFileA(path.c_str());
}

// The speech level of what a call receives follows the audio; it is 0
// while the container's speaker switch is off and once the call's media
// have ended.
TEST_F(SIPRegistrationTest, SpeechLevelsFollowWhatACallReceives) {
  SIPTransactionHolder alice = Account("alice", "zanzibar");
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  ASSERT_TRUE(SIPStartAccount(alice) && SIPStartAccount(bob));
  ASSERT_TRUE(WaitFor("VYNOnSIPRegister", 2)) << sink_.All();
  SIPTransactionHolder outgoing, incoming;
  ASSERT_TRUE(Connect(alice, "bob", &outgoing, &incoming)) << sink_.All();
  PlayInto(outgoing, 1000, 4);
  ULONGLONG end = GetTickCount64() + 5000;
  while (GetTickCount64() < end && Received(incoming) < 20) Sleep(10);
  Sleep(300);
  EXPECT_GE(SIPCallSpeechLevel(incoming.Get(), false), 5) << "a loud tone arrives";
  EXPECT_EQ(0, SIPCallSpeechLevel(incoming.Get(), true)) << "its microphone is silent";
  SIPSetContainerAudioHooks({nullptr, nullptr, +[](void*, HWND) { return true; }});
  EXPECT_EQ(0, SIPCallSpeechLevel(incoming.Get(), false)) << "the speaker switch is off";
  SIPSetContainerAudioHooks(SIPContainerAudioHooks());
  ASSERT_EQ(1, SIPHangUp(outgoing));
  end = GetTickCount64() + 5000;
  while (GetTickCount64() < end && incoming->mediaChannel >= 0) Sleep(10);
  EXPECT_EQ(0, SIPCallSpeechLevel(incoming.Get(), false));
}

// One account holds two calls in a conference: each remote party hears
// the other one (its recording holds the other's tone).
TEST_F(SIPRegistrationTest, TheRemotePartiesOfAConferenceHearEachOther) {
  if (!HostHasTool("sox")) VYNCC_PEER_MISSING() << "sox is not installed on this host";
  SIPTransactionHolder alice = Account("alice", "zanzibar");
  SIPTransactionHolder bob = Account("bob", "zanzibar");
  SIPTransactionHolder carol = Account("carol", "zanzibar");
  // alice's calls are those of a page of their own: the focus of bob's and
  // carol's calls is not that of alice's conference.
  PageWindow page = NewPageWindow("alice");
  ASSERT_TRUE(page);
  alice->profile.ownerWindow = page.get();
  for (const auto& account : {alice, bob, carol}) ASSERT_TRUE(SIPStartAccount(account));
  ASSERT_TRUE(WaitFor("VYNOnSIPRegister", 3)) << sink_.All();
  SIPTransactionHolder toBob, atBob, toCarol, atCarol;
  ASSERT_TRUE(Connect(alice, "bob", &toBob, &atBob)) << sink_.All();
  ASSERT_TRUE(Connect(alice, "carol", &toCarol, &atCarol)) << sink_.All();
  SIPSetConference(toBob, true);
  SIPSetConference(toCarol, true);
  PlayInto(atBob, 600, 4);
  PlayInto(atCarol, 900, 4);
  ULONGLONG end = GetTickCount64() + 5000;
  while (GetTickCount64() < end && (Received(atBob) < 10 || Received(atCarol) < 10)) Sleep(10);
  std::string bobPath = host_tools::TempFilePath("conference_bob") + ".wav";
  std::string carolPath = host_tools::TempFilePath("conference_carol") + ".wav";
  SIPCopyField(atBob->recordFile, bobPath);
  SIPCopyField(atCarol->recordFile, carolPath);
  DWORD error = 0;
  ASSERT_TRUE(SIPRecordStart(atBob.Get(), &error));
  ASSERT_TRUE(SIPRecordStart(atCarol.Get(), &error));
  Sleep(1500);
  ASSERT_TRUE(SIPRecordFinish(atBob.Get(), &error));
  ASSERT_TRUE(SIPRecordFinish(atCarol.Get(), &error));
  EXPECT_GT(BandLevel(bobPath, 900), 0.03) << "bob hears carol";
  EXPECT_GT(BandLevel(carolPath, 600), 0.03) << "carol hears bob";
  // Both calls end.
  SIPHangUp(toBob);
  SIPHangUp(toCarol);
  DeleteFileA(bobPath.c_str());
  DeleteFileA(carolPath.c_str());
}

TEST_F(SIPRegistrationTest, StatelessAnswerCopiesTheDialogHeaders) {
  std::string answer = SIPStatelessResponse(
      "FOO sip:bob@h SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1;branch=z9hG4bK1\r\n"
      "Via: SIP/2.0/UDP 10.0.0.2;branch=z9hG4bK2\r\nFrom: <sip:a@h>;tag=1\r\nTo: <sip:bob@h>\r\n"
      "Call-ID: c\r\nCSeq: 1 FOO\r\n\r\n",
      501, nullptr);
  EXPECT_EQ("SIP/2.0 501 Not Implemented", StartLineOf(answer));
  EXPECT_EQ(2u, HeaderLines(answer, "Via").size());
  ASSERT_EQ(1u, HeaderLines(answer, "To").size());
  EXPECT_NE(std::string::npos, HeaderLines(answer, "To")[0].find(";tag="));
  EXPECT_EQ("1 FOO", HeaderLines(answer, "CSeq")[0]);
  EXPECT_EQ("", SIPStatelessResponse("FOO sip:bob@h SIP/2.0\r\nCSeq: 1 FOO\r\n\r\n", 400, "x"));
}

}  // namespace
