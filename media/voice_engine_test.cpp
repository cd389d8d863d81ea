// The engine against itself and against raw UDP sockets, over 127.0.0.1 only.
#include "media/udp_socket.h"

#include "media/voice_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "media/g711.h"
#include "media/null_audio_device.h"
#include "media/rtp_packet.h"
#include "media/tone_level_test_util.h"
#include "media/voice_engine_errors.h"
#include "media/voice_engine_impl.h"

namespace webrtc::voe {
namespace {

using tone_test::ToneLevel;

// A raw UDP socket on 127.0.0.1 for the test's side of a conversation.
class RawSocket {
 public:
  explicit RawSocket(uint16_t port = 0) {
    EXPECT_TRUE(socket_.Bind(htonl(INADDR_LOOPBACK), port));
    port_ = socket_.LocalPort();
  }
  uint16_t port() const { return port_; }
  void SendTo(uint16_t port, const std::vector<uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(socket_.get(), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  }
  // The next datagram within timeoutMs, or false.
  bool Receive(std::vector<uint8_t>* out, int timeoutMs = 1000, uint16_t* fromPort = nullptr) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket_.get(), &set);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) return false;
    out->resize(2048);
    sockaddr_in from{};
    int fromLength = sizeof(from);
    int n = recvfrom(socket_.get(), reinterpret_cast<char*>(out->data()), static_cast<int>(out->size()), 0,
                     reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n <= 0) return false;
    if (fromPort) *fromPort = ntohs(from.sin_port);
    out->resize(static_cast<size_t>(n));
    return true;
  }

 private:
  WinsockScope winsock_;
  UdpSocket socket_;
  uint16_t port_ = 0;
};

// An even port whose successor is free too (RTP and RTCP), on 127.0.0.1.
int FreePortPair() {
  WinsockScope winsock;
  for (int attempt = 0; attempt < 50; attempt++) {
    UdpSocket probe;
    if (!probe.Bind(htonl(INADDR_LOOPBACK), 0)) continue;
    int port = probe.LocalPort() & ~1;
    probe.Close();
    UdpSocket a, b;
    if (port > 1024 && port < 65534 && a.Bind(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port)) &&
        b.Bind(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port + 1))) {
      return port;
    }
  }
  ADD_FAILURE() << "no free port pair";
  return 40000;
}

CodecInst CodecNamed(const char* name, int pltype = -2, int pacsize = 160) {
  CodecInst c{};
  for (int i = 0; i < CodecCount(); i++) {
    if (strcmp(CodecAt(i)->plname, name) == 0) c = *CodecAt(i);
  }
  if (pltype != -2) c.pltype = pltype;
  c.pacsize = pacsize;
  return c;
}

// One engine with every interface the program takes.
struct Engine {
  Engine() {
    ve = VoiceEngine::Create();
    base = VoEBase::GetInterface(ve);
    codec = VoECodec::GetInterface(ve);
    dtmf = VoEDtmf::GetInterface(ve);
    media = VoEExternalMedia::GetInterface(ve);
    volume = VoEVolumeControl::GetInterface(ve);
    hardware = VoEHardware::GetInterface(ve);
    processing = VoEAudioProcessing::GetInterface(ve);
    device = GetNullAudioDevice(ve);
    UseNullAudioDevice(ve);  // the same on machines with sound hardware
  }
  ~Engine() {
    base->Release();
    codec->Release();
    dtmf->Release();
    media->Release();
    volume->Release();
    hardware->Release();
    processing->Release();
    EXPECT_TRUE(VoiceEngine::Delete(ve));
  }
  ChannelStats Stats(int channel) {
    ChannelStats s;
    EXPECT_EQ(0, static_cast<VoiceEngineImpl*>(ve)->GetChannelStats(channel, &s));
    return s;
  }
  // A channel receiving on a fresh port pair of 127.0.0.1.
  int Channel(int* port) {
    int ch = base->CreateChannel();
    EXPECT_GE(ch, 0);
    *port = FreePortPair();
    EXPECT_EQ(0, base->SetLocalReceiver(ch, *port, kVoEDefault, "127.0.0.1"));
    return ch;
  }
  VoiceEngine* ve = nullptr;
  VoEBase* base = nullptr;
  VoECodec* codec = nullptr;
  VoEDtmf* dtmf = nullptr;
  VoEExternalMedia* media = nullptr;
  VoEVolumeControl* volume = nullptr;
  VoEHardware* hardware = nullptr;
  VoEAudioProcessing* processing = nullptr;
  NullAudioDevice* device = nullptr;
};

// Collects what a hook sees and optionally writes a constant into the frame.
class RecordingHook : public VoEMediaProcess {
 public:
  void Process(int channel, ProcessingTypes type, int16_t audio10ms[], int length, int samplingFreq,
               bool isStereo) override {
    std::lock_guard<std::mutex> guard(mutex);
    calls++;
    lastLength = length;
    lastRate = samplingFreq;
    lastType = type;
    stereo = stereo || isStereo;
    samples.insert(samples.end(), audio10ms, audio10ms + length);
    if (overwrite) {
      for (int i = 0; i < length; i++) audio10ms[i] = static_cast<int16_t>(*overwrite);
    }
  }
  int Calls() {
    std::lock_guard<std::mutex> guard(mutex);
    return calls;
  }
  std::vector<int16_t> Samples() {
    std::lock_guard<std::mutex> guard(mutex);
    return samples;
  }
  std::mutex mutex;
  int calls = 0, lastLength = 0, lastRate = 0;
  ProcessingTypes lastType = kPlaybackAllChannelsMixed;
  bool stereo = false;
  std::vector<int16_t> samples;
  const int* overwrite = nullptr;
};

// Polls until the condition holds. The engine's threads run on their own
// clock and a loaded machine only makes them slower: the time given bounds
// a hang, it is no measure.
template <typename Condition>
bool WaitFor(Condition condition) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(5)) {
    if (condition()) return true;
  }
  return condition();
}

std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name + "-" + std::to_string(GetCurrentProcessId()) + ".wav";
}

// Datagrams arriving within ms, parsed.
struct Received {
  RtpHeader header;
  std::vector<uint8_t> bytes;
};
std::vector<Received> Collect(RawSocket& socket, int count, int timeoutMs = 2000) {
  std::vector<Received> out;
  std::vector<uint8_t> bytes;
  DWORD start = GetTickCount();
  while (static_cast<int>(out.size()) < count && GetTickCount() - start < static_cast<DWORD>(timeoutMs)) {
    if (!socket.Receive(&bytes, 200)) continue;
    Received r;
    if (!ParseRtpPacket(bytes.data(), bytes.size(), &r.header)) continue;
    r.bytes = bytes;
    out.push_back(std::move(r));
  }
  return out;
}

TEST(VoiceEngineTest, DeleteRefusesWhileInterfacesAreHeld) {
  VoiceEngine* ve = VoiceEngine::Create();
  ASSERT_NE(nullptr, ve);
  UseNullAudioDevice(ve);
  VoEBase* base = VoEBase::GetInterface(ve);
  VoECodec* codec = VoECodec::GetInterface(ve);
  VoERTP_RTCP* rtp = VoERTP_RTCP::GetInterface(ve);
  ASSERT_TRUE(base && codec && rtp);
  EXPECT_EQ(0, base->Init());
  EXPECT_FALSE(VoiceEngine::Delete(ve));
  EXPECT_NE(nullptr, ve);
  EXPECT_EQ(2, rtp->Release());
  EXPECT_EQ(1, codec->Release());
  EXPECT_EQ(0, base->Release());
  EXPECT_EQ(-1, base->Release());  // none left (the engine is still alive here)
  EXPECT_TRUE(VoiceEngine::Delete(ve));  // terminates a running engine
  EXPECT_EQ(nullptr, ve);
  EXPECT_FALSE(VoiceEngine::Delete(ve));
  EXPECT_EQ(nullptr, VoEBase::GetInterface(nullptr));
}

TEST(VoiceEngineTest, EveryFailureAnswersMinusOneAndSetsLastError) {
  RecordingHook hook;  // outlives the engine
  Engine e;
  EXPECT_EQ(-1, e.base->CreateChannel());
  EXPECT_EQ(kVoeNotInitialized, e.base->LastError());
  ASSERT_EQ(0, e.hardware->SetAudioDeviceLayer(kAudioWindowsWave));
  ASSERT_EQ(0, e.base->Init());
  EXPECT_EQ(0, e.base->LastError());
  int port = 0;
  int ch = e.Channel(&port);
  CodecInst pcmu = CodecNamed("PCMU");
  unsigned int level = 0;
  struct Case {
    const char* what;
    int result;
    int error;
  };
  const Case cases[] = {
      {"unknown channel", e.base->StartSend(ch + 7), kVoeChannelNotValid},
      {"send without codec", e.base->StartSend(ch), kVoeNoSendCodec},
      {"unknown codec", e.codec->SetSendCodec(ch, CodecNamed("iLBC")), kVoeCodecNotSupported},
      {"odd packet size", e.codec->SetSendCodec(ch, CodecNamed("PCMU", 0, 100)), kVoeCodecNotSupported},
      {"events are no send codec", e.codec->SetSendCodec(ch, CodecNamed("telephone-event")),
       kVoeCodecNotSupported},
      {"codec index", e.codec->GetCodec(99, pcmu), kVoeInvalidArgument},
      {"send codec", e.codec->SetSendCodec(ch, CodecNamed("PCMU")), kVoeOk},
      {"send without destination", e.base->StartSend(ch), kVoeNoDestination},
      {"bad address", e.base->SetSendDestination(ch, 5000, "no.where"), kVoeInvalidArgument},
      {"bad port", e.base->SetSendDestination(ch, 70000, "127.0.0.1"), kVoeInvalidArgument},
      {"event while not sending", e.dtmf->SendTelephoneEvent(ch, 1), kVoeNotSending},
      {"event 16", e.dtmf->SendTelephoneEvent(ch, 16), kVoeInvalidArgument},
      {"event too short", e.dtmf->SendTelephoneEvent(ch, 1, true, 20), kVoeInvalidArgument},
      {"layer after Init", e.hardware->SetAudioDeviceLayer(kAudioWindowsCore), kVoeAlreadyInitialized},
      {"no such device", e.hardware->SetRecordingDevice(3), kVoeInvalidArgument},
      {"default device", e.hardware->SetPlayoutDevice(-1), kVoeOk},
      {"speaker volume 256", e.volume->SetSpeakerVolume(256), kVoeInvalidArgument},
      {"scaling above 10", e.volume->SetChannelOutputVolumeScaling(ch, 10.5f), kVoeInvalidArgument},
      {"scaling below 0", e.volume->SetChannelOutputVolumeScaling(ch, -1.0f), kVoeInvalidArgument},
      {"level of unknown channel", e.volume->GetSpeechOutputLevel(ch + 3, level), kVoeChannelNotValid},
      {"mixed hooks unsupported",
       e.media->RegisterExternalMediaProcessing(ch, kRecordingAllChannelsMixed, hook), kVoeFunctionNotSupported},
      {"register", e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, hook), kVoeOk},
      {"register twice", e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, hook),
       kVoeAlreadyRegistered},
      {"deregister", e.media->DeRegisterExternalMediaProcessing(ch, kPlaybackPerChannel), kVoeOk},
      {"deregister none", e.media->DeRegisterExternalMediaProcessing(ch, kPlaybackPerChannel),
       kVoeNotRegistered},
      {"multicast", e.base->SetLocalReceiver(ch, port, kVoEDefault, nullptr, "224.0.0.1"),
       kVoeFunctionNotSupported},
      {"ns", e.processing->SetNsStatus(true, kNsModerateSuppression), kVoeOk},
      {"ec", e.processing->SetEcStatus(true, kEcAec), kVoeOk},
      {"agc", e.processing->SetAgcStatus(true, kAgcAdaptiveAnalog), kVoeOk},
      {"neteq", e.base->SetNetEQPlayoutMode(ch, kNetEqDefault), kVoeOk},
      {"bgn", e.base->SetNetEQBGNMode(ch, kBgnOn), kVoeOk},
  };
  // The calls above ran in order; each answered 0 or -1 as its code says.
  // LastError tells the last call's code, checked one by one below.
  for (const Case& c : cases) EXPECT_EQ(c.error == kVoeOk ? 0 : -1, c.result) << c.what;
  EXPECT_EQ(-1, e.base->StartSend(ch));
  EXPECT_EQ(kVoeNoDestination, e.base->LastError());
  EXPECT_EQ(0, e.base->StopSend(ch));
  EXPECT_EQ(0, e.base->LastError());
  EXPECT_EQ(-1, e.base->DeleteChannel(ch + 5));
  EXPECT_EQ(kVoeChannelNotValid, e.base->LastError());
  AudioLayers layer = kAudioPlatformDefault;
  EXPECT_EQ(0, e.hardware->GetAudioDeviceLayer(layer));
  EXPECT_EQ(kAudioWindowsWave, layer);
  EXPECT_EQ(0, e.base->DeleteChannel(ch));
  EXPECT_EQ(-1, e.base->DeleteChannel(ch));
  EXPECT_EQ(0, e.base->Terminate());
}

TEST(VoiceEngineTest, CodecTableHoldsTheCallCodecs) {
  Engine e;
  struct Row {
    const char* name;
    int pltype, plfreq, pacsize, rate;
  };
  const Row rows[] = {{"PCMU", 0, 8000, 160, 64000},
                      {"PCMA", 8, 8000, 160, 64000},
                      {"G729", 18, 8000, 160, 8000},
                      {"telephone-event", 101, 8000, 160, 0}};
  ASSERT_EQ(4, e.codec->NumOfCodecs());
  for (int i = 0; i < 4; i++) {
    CodecInst c{};
    ASSERT_EQ(0, e.codec->GetCodec(i, c));
    EXPECT_STREQ(rows[i].name, c.plname);
    EXPECT_EQ(rows[i].pltype, c.pltype);
    EXPECT_EQ(rows[i].plfreq, c.plfreq);
    EXPECT_EQ(rows[i].pacsize, c.pacsize);
    EXPECT_EQ(1, c.channels);
    EXPECT_EQ(rows[i].rate, c.rate);
  }
}

TEST(VoiceEngineTest, RtpHeadersFollowTheCodecAndItsPacketSize) {
  struct Case {
    const char* name;
    int pltype, pacsize;
    size_t payloadBytes;
  };
  const Case cases[] = {{"PCMU", 0, 160, 160}, {"PCMA", 8, 240, 240}, {"G729", 18, 160, 20},
                        {"G729", 120, 80, 10}};  // a payload type other than the table's
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.pltype));
    Engine e;
    e.device->SetCaptureTone(600, 6000);
    ASSERT_EQ(0, e.base->Init());
    RawSocket peer;
    int port = 0;
    int ch = e.Channel(&port);
    ASSERT_EQ(0, e.codec->SetSendCodec(ch, CodecNamed(c.name, c.pltype, c.pacsize)));
    ASSERT_EQ(0, e.base->SetSendDestination(ch, peer.port(), "127.0.0.1"));
    int dport = 0, sport = 0, rtcp = 0;
    char ip[64];
    ASSERT_EQ(0, e.base->GetSendDestination(ch, dport, ip, sport, rtcp));
    EXPECT_EQ(peer.port(), dport);
    EXPECT_EQ(port, sport);  // symmetric: sent from the receive port
    EXPECT_EQ(peer.port() + 1, rtcp);
    EXPECT_STREQ("127.0.0.1", ip);
    ASSERT_EQ(0, e.base->StartSend(ch));
    auto packets = Collect(peer, 6);
    ASSERT_EQ(6u, packets.size());
    for (size_t i = 0; i < packets.size(); i++) {
      const RtpHeader& h = packets[i].header;
      EXPECT_EQ(0x80, packets[i].bytes[0]);  // version 2, no padding, extension or CSRC
      EXPECT_EQ(c.pltype, h.payloadType);
      EXPECT_EQ(i == 0, h.marker) << i;
      EXPECT_EQ(c.payloadBytes, h.payloadLength);
      EXPECT_EQ(packets[0].header.ssrc, h.ssrc);
      if (i > 0) {
        EXPECT_EQ(static_cast<uint16_t>(packets[i - 1].header.sequence + 1), h.sequence);
        EXPECT_EQ(packets[i - 1].header.timestamp + c.pacsize, h.timestamp);
      }
    }
    EXPECT_EQ(0, e.base->StopSend(ch));
  }
}

TEST(VoiceEngineTest, SourcePortOfTheSentPackets) {
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  RawSocket peer;
  int ch = e.base->CreateChannel();
  ASSERT_EQ(0, e.codec->SetSendCodec(ch, CodecNamed("PCMA")));
  // A destination before the receiver, then the receiver: sent from the
  // receive port.
  ASSERT_EQ(0, e.base->SetSendDestination(ch, peer.port(), "127.0.0.1"));
  int port = FreePortPair();
  ASSERT_EQ(0, e.base->SetLocalReceiver(ch, port, kVoEDefault, "127.0.0.1"));
  ASSERT_EQ(0, e.base->StartSend(ch));
  std::vector<uint8_t> bytes;
  uint16_t source = 0;
  ASSERT_TRUE(peer.Receive(&bytes, 1000, &source));
  EXPECT_EQ(port, source);
  int dport = 0, sport = 0, rtcp = 0;
  char ip[64];
  ASSERT_EQ(0, e.base->GetSendDestination(ch, dport, ip, sport, rtcp));
  EXPECT_EQ(port, sport);
  ASSERT_EQ(0, e.base->StopSend(ch));
  // An explicit other source port gets a socket of its own.
  int other = FreePortPair();
  ASSERT_EQ(0, e.base->SetSendDestination(ch, peer.port(), "127.0.0.1", other));
  ASSERT_EQ(0, e.base->GetSendDestination(ch, dport, ip, sport, rtcp));
  EXPECT_EQ(other, sport);
  while (peer.Receive(&bytes, 0)) {
  }
  ASSERT_EQ(0, e.base->StartSend(ch));
  ASSERT_TRUE(peer.Receive(&bytes, 1000, &source));
  EXPECT_EQ(other, source);
}

// A new offer in a call moves the sending to another destination and codec
// at once: while the channel sends, moved back and forth between the
// packets and at random moments in them, every packet at the first socket is
// PCMU and every one at the second PCMA. A refused codec changes neither.
TEST(VoiceEngineTest, MovingTheSendingChangesDestinationAndCodecAtOnce) {
  Engine e;
  e.device->SetCaptureTone(600, 6000);
  ASSERT_EQ(0, e.base->Init());
  RawSocket first, second;
  int port = 0;
  int ch = e.Channel(&port);
  auto* engine = static_cast<VoiceEngineImpl*>(e.ve);
  const CodecInst pcmu = CodecNamed("PCMU", 0, 80), pcma = CodecNamed("PCMA", 8, 80);
  ASSERT_EQ(0, engine->MoveSending(ch, first.port(), "127.0.0.1", pcmu));
  ASSERT_EQ(0, e.base->StartSend(ch));
  int atFirst = 0, atSecond = 0, wrong = 0;
  auto drain = [&] {
    std::vector<uint8_t> bytes;
    RtpHeader header;
    while (first.Receive(&bytes, 0)) {
      ASSERT_TRUE(ParseRtpPacket(bytes.data(), bytes.size(), &header));
      atFirst++;
      if (header.payloadType != 0) wrong++;
    }
    while (second.Receive(&bytes, 0)) {
      ASSERT_TRUE(ParseRtpPacket(bytes.data(), bytes.size(), &header));
      atSecond++;
      if (header.payloadType != 8) wrong++;
    }
  };
  for (int i = 0; i < 300; i++) {
    const bool toSecond = i % 2 == 0;
    ASSERT_EQ(0, engine->MoveSending(ch, toSecond ? second.port() : first.port(), "127.0.0.1",
                                     toSecond ? pcma : pcmu));
    Sleep(static_cast<DWORD>(i % 4));
    drain();
  }
  ASSERT_EQ(0, e.base->StopSend(ch));
  Sleep(50);
  drain();
  EXPECT_GT(atFirst, 0);
  EXPECT_GT(atSecond, 0);
  EXPECT_EQ(0, wrong) << "of " << atFirst << " packets at the first socket and " << atSecond << " at the second";

  CodecInst unknown = CodecNamed("PCMA", 8, 80);
  strcpy(unknown.plname, "iLBC");
  EXPECT_EQ(-1, engine->MoveSending(ch, first.port(), "127.0.0.1", unknown));
  EXPECT_EQ(kVoeCodecNotSupported, e.base->LastError());
  EXPECT_EQ(-1, engine->MoveSending(ch, 0, "127.0.0.1", pcmu));
  EXPECT_EQ(kVoeInvalidArgument, e.base->LastError());
  int dport = 0, sport = 0, rtcp = 0;
  char ip[64];
  ASSERT_EQ(0, e.base->GetSendDestination(ch, dport, ip, sport, rtcp));
  EXPECT_EQ(first.port(), dport);  // the last move's
  ASSERT_EQ(0, e.base->StartSend(ch));
  auto packets = Collect(first, 2);
  ASSERT_EQ(2u, packets.size());
  EXPECT_EQ(0, packets[1].header.payloadType);
}

// A channel can receive on sockets bound before it existed: it takes them
// as they are (the port is never unbound), sends from them and reports
// their port and address; sockets that are no use are refused.
TEST(VoiceEngineTest, AChannelReceivesOnSocketsBoundBeforeIt) {
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  auto* impl = static_cast<VoiceEngineImpl*>(e.ve);
  int port = FreePortPair();
  auto bound = [](int p) {
    ScopedSocket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(static_cast<uint16_t>(p));
    EXPECT_EQ(0, bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)));
    return s;
  };
  int ch = e.base->CreateChannel();
  ASSERT_EQ(0, impl->AdoptLocalReceiver(ch, bound(port), bound(port + 1)));
  UdpSocket competitor;
  EXPECT_FALSE(competitor.Bind(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port))) << "the port stays held";
  int rtpPort = 0, rtcpPort = 0;
  char ip[64] = {};
  ASSERT_EQ(0, e.base->GetLocalReceiver(ch, rtpPort, rtcpPort, ip));
  EXPECT_EQ(port, rtpPort);
  EXPECT_EQ(port + 1, rtcpPort);
  EXPECT_STREQ("127.0.0.1", ip);
  ASSERT_EQ(0, e.codec->SetRecPayloadType(ch, CodecNamed("PCMU")));
  ASSERT_EQ(0, e.codec->SetSendCodec(ch, CodecNamed("PCMU")));
  RawSocket peer;
  ASSERT_EQ(0, e.base->SetSendDestination(ch, peer.port(), "127.0.0.1"));
  ASSERT_EQ(0, e.base->StartReceive(ch));
  ASSERT_EQ(0, e.base->StartSend(ch));
  std::vector<uint8_t> bytes;
  uint16_t source = 0;
  ASSERT_TRUE(peer.Receive(&bytes, 1000, &source));
  EXPECT_EQ(port, source) << "sent from the taken socket";
  std::vector<uint8_t> packet(12 + 160, LinearToUlaw(1000));
  RtpHeader h;
  h.payloadType = 0;
  h.ssrc = 77;
  WriteRtpHeader(h, packet.data(), packet.size());
  peer.SendTo(static_cast<uint16_t>(port), packet);
  EXPECT_TRUE(WaitFor([&] { return e.Stats(ch).rtpReceived == 1; }));
  // Not while it receives; nor an unbound or missing socket.
  EXPECT_EQ(-1, impl->AdoptLocalReceiver(ch, bound(0), bound(0)));
  int other = e.base->CreateChannel();
  EXPECT_EQ(-1, impl->AdoptLocalReceiver(other, ScopedSocket(), ScopedSocket()));
  EXPECT_EQ(-1, impl->AdoptLocalReceiver(other, ScopedSocket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)),
                                         ScopedSocket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))));
  EXPECT_EQ(kVoeInvalidArgument, e.base->LastError());
}

// The steady 100 ms of a 1 kHz tone in samples at rate nearest its sent
// level (a peak of 8000), from the sample at from on, windows a quarter of
// their length apart, with little else heard (1.5 kHz): the tone's level
// there and the level of 1.5 kHz beside it. Steady: both halves of the window carry the
// tone alike, so that no window half silent (the start, a frame concealed on
// a starved machine) or half overshooting (the frame after one) stands for
// the tone's level.
struct ClearestTone {
  double tone = 0;
  double other = 0;
  // Near the sent level, nothing much else.
  bool AtTheSentLevel() const { return tone > 8000 - 2400 && tone < 8000 + 2400 && other < tone / 10; }
};
ClearestTone ClearestToneIn(const std::vector<int16_t>& samples, int rate, size_t from = 0) {
  ClearestTone best;
  const size_t window = static_cast<size_t>(rate / 10);
  for (size_t at = from; at + window <= samples.size(); at += window / 4) {
    const int16_t* start = samples.data() + at;
    double level = ToneLevel(start, window, rate, 1000);
    double first = ToneLevel(start, window / 2, rate, 1000);
    double second = ToneLevel(start + window / 2, window / 2, rate, 1000);
    if (std::fabs(first - second) > level / 5) continue;
    double other = ToneLevel(start, window, rate, 1500);
    if (other >= level / 10) continue;
    if (best.tone == 0 || std::fabs(level - 8000) < std::fabs(best.tone - 8000)) {
      best.tone = level;
      best.other = other;
    }
  }
  return best;
}

// A tone on one engine's null microphone reaches the other's WAV playout.
// A starved machine conceals a frame here and there and plays catching up
// in bursts: the call goes on until the played frames hold 100 ms of the
// tone at its sent level.
TEST(VoiceEngineTest, AToneCrossesBetweenTwoEnginesThroughEachCodec) {
  for (const char* name : {"PCMU", "PCMA", "G729"}) {
    SCOPED_TRACE(name);
    std::string wav = TempPath(name);
    ClearestTone clearestHeard;
    {
      RecordingHook heard;  // what B plays, as it plays it; outlives the engines
      Engine a, b;
      a.device->SetCaptureTone(1000, 8000);
      ASSERT_TRUE(b.device->SetPlayoutWav(wav.c_str()));
      ASSERT_EQ(0, a.base->Init());
      ASSERT_EQ(0, b.base->Init());
      int portA = 0, portB = 0;
      int chA = a.Channel(&portA);
      int chB = b.Channel(&portB);
      CodecInst codec = CodecNamed(name);
      ASSERT_EQ(0, a.codec->SetSendCodec(chA, codec));
      ASSERT_EQ(0, a.base->SetSendDestination(chA, portB, "127.0.0.1"));
      ASSERT_EQ(0, b.codec->SetRecPayloadType(chB, codec));
      ASSERT_EQ(0, b.base->SetSendDestination(chB, portA, "127.0.0.1"));
      ASSERT_EQ(0, b.media->RegisterExternalMediaProcessing(chB, kPlaybackPerChannel, heard));
      ASSERT_EQ(0, b.base->StartReceive(chB));
      ASSERT_EQ(0, b.base->StartPlayout(chB));
      ASSERT_EQ(0, a.base->StartReceive(chA));
      ASSERT_EQ(0, a.base->StartSend(chA));
      // 600 ms of audio through B; 500 ms played (a starved player skips
      // time it cannot catch up), 100 ms of it clear.
      EXPECT_TRUE(WaitFor([&] { return b.Stats(chB).rtpReceived >= 30; }));
      const size_t window = static_cast<size_t>(codec.plfreq / 10);
      size_t scanned = 0;
      bool clear = false;
      size_t heardCount = 0;
      EXPECT_TRUE(WaitFor([&] {
        std::vector<int16_t> samples = heard.Samples();
        clear = clear || ClearestToneIn(samples, codec.plfreq, scanned).AtTheSentLevel();
        if (samples.size() > window) scanned = samples.size() - window;
        heardCount = samples.size();
        return clear && heardCount >= 5 * window;
      })) << "clear tone played: " << clear << ", samples played: " << heardCount;
      // The output level covers the last 100 ms played: a starved machine
      // may have played a concealed frame or two in them just now.
      unsigned int level = 0;
      EXPECT_TRUE(WaitFor([&] { return b.volume->GetSpeechOutputLevel(chB, level) == 0 && level >= 6; }))
          << "output level " << level;
      EXPECT_EQ(0, a.volume->GetSpeechInputLevel(level));
      EXPECT_EQ(7u, level);  // a peak of 8000
      ChannelStats stats = b.Stats(chB);
      EXPECT_EQ(0u, stats.unmappedDropped);
      EXPECT_TRUE(WaitFor([&] { return b.Stats(chB).rtcpReceived > 0; }));  // A's first sender report
      EXPECT_EQ(0, b.media->DeRegisterExternalMediaProcessing(chB, kPlaybackPerChannel));
      EXPECT_EQ(0, b.base->Terminate());
      EXPECT_EQ(0, a.base->Terminate());
      b.device->ClosePlayoutWav();
      clearestHeard = ClearestToneIn(heard.Samples(), codec.plfreq);
    }
    std::vector<int16_t> played;
    int rate = 0;
    ASSERT_TRUE(ReadWavFile(wav.c_str(), &played, &rate));
    DeleteFileA(wav.c_str());
    EXPECT_EQ(16000, rate);
    ASSERT_GT(played.size(), 16000u * 4 / 10);
    // The file holds what the device played of it: its clearest tone is the
    // one B played, at B's level (the sent one, as seen above). Not held to
    // the sent level's own bounds: windows of the file fall on other samples
    // than those of B's frames, and where the tone B played is near a bound
    // (a codec's level and a concealed frame on a starved machine) the
    // file's nearest may lie just beyond it.
    ClearestTone clearest = ClearestToneIn(played, 16000);
    EXPECT_NEAR(clearestHeard.tone, clearest.tone, clearestHeard.tone / 10);
    EXPECT_LT(clearest.other, clearest.tone / 10);
  }
}

TEST(VoiceEngineTest, OnlyMappedPayloadTypesAreDecoded) {
  RecordingHook hook;
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  int port = 0;
  int ch = e.Channel(&port);
  ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, hook));
  // PCMU arrives as payload type 96; type 0 stays unmapped.
  ASSERT_EQ(0, e.codec->SetRecPayloadType(ch, CodecNamed("PCMU", 96)));
  ASSERT_EQ(0, e.base->StartReceive(ch));
  ASSERT_EQ(0, e.base->StartPlayout(ch));
  RawSocket peer;
  uint8_t loud = LinearToUlaw(12000);
  auto packet = [&](int pt, int k) {
    std::vector<uint8_t> p(12 + 160, loud);
    RtpHeader h;
    h.payloadType = static_cast<uint8_t>(pt);
    h.sequence = static_cast<uint16_t>(k);
    h.timestamp = 160u * k;
    h.ssrc = 1234;
    WriteRtpHeader(h, p.data(), p.size());
    return p;
  };
  for (int k = 0; k < 5; k++) peer.SendTo(static_cast<uint16_t>(port), packet(0, k));
  WaitFor([&] { return e.Stats(ch).unmappedDropped >= 5; });
  Sleep(50);
  ChannelStats s = e.Stats(ch);
  EXPECT_EQ(5u, s.unmappedDropped);
  EXPECT_EQ(0u, s.rtpReceived);
  for (int16_t v : hook.Samples()) ASSERT_EQ(0, v);
  for (int k = 5; k < 10; k++) peer.SendTo(static_cast<uint16_t>(port), packet(96, k));
  auto heard = [&] {
    auto samples = hook.Samples();
    return std::find(samples.begin(), samples.end(), UlawToLinear(loud)) != samples.end();
  };
  EXPECT_TRUE(WaitFor(heard));
  EXPECT_TRUE(WaitFor([&] { return e.Stats(ch).rtpReceived == 5; }));
  // Removing the mapping (payload type -1) drops that codec again.
  ASSERT_EQ(0, e.codec->SetRecPayloadType(ch, CodecNamed("PCMU", -1)));
  peer.SendTo(static_cast<uint16_t>(port), packet(96, 10));
  EXPECT_TRUE(WaitFor([&] { return e.Stats(ch).unmappedDropped == 6; }));
  EXPECT_EQ(0, e.media->DeRegisterExternalMediaProcessing(ch, kPlaybackPerChannel));
}

TEST(VoiceEngineTest, MalformedPacketsAreDroppedAndTheStreamGoesOn) {
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  int port = 0;
  int ch = e.Channel(&port);
  ASSERT_EQ(0, e.codec->SetRecPayloadType(ch, CodecNamed("PCMA")));
  ASSERT_EQ(0, e.base->StartReceive(ch));
  RawSocket peer;
  const std::vector<std::vector<uint8_t>> bad = {
      {0x80, 8, 0, 1, 0, 0, 0, 1},                                  // short header
      {0x8F, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3, 4},          // CSRC count past the end
      {0x90, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xBE, 0xDE, 0x40, 0}, // extension length past the end
      {0xA0, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xD5, 0xFF},          // padding larger than the packet
      {0xA0, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xD5, 0x02},          // padding leaves no payload
      {0x40, 8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xD5},                // version 1
  };
  for (const auto& p : bad) peer.SendTo(static_cast<uint16_t>(port), p);
  std::vector<uint8_t> good(12 + 80, 0xD5);
  RtpHeader h;
  h.payloadType = 8;
  h.sequence = 2;
  h.timestamp = 80;
  h.ssrc = 1;
  WriteRtpHeader(h, good.data(), good.size());
  peer.SendTo(static_cast<uint16_t>(port), good);
  // Something that is not RTCP on the RTCP port.
  peer.SendTo(static_cast<uint16_t>(port + 1), {1, 2, 3});
  WaitFor([&] { return e.Stats(ch).malformedDropped >= 7 && e.Stats(ch).rtpReceived >= 1; });
  Sleep(20);
  ChannelStats s = e.Stats(ch);
  EXPECT_EQ(7u, s.malformedDropped);
  EXPECT_EQ(1u, s.rtpReceived);
  EXPECT_EQ(0u, s.rtcpReceived);
}

TEST(VoiceEngineTest, OutOfBandEventsFollowRfc4733) {
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  RawSocket peer;
  int port = 0;
  int ch = e.Channel(&port);
  ASSERT_EQ(0, e.codec->SetSendCodec(ch, CodecNamed("PCMU")));
  ASSERT_EQ(0, e.base->SetSendDestination(ch, peer.port(), "127.0.0.1"));
  ASSERT_EQ(0, e.dtmf->SetDtmfPlayoutStatus(ch, true));
  ASSERT_EQ(0, e.dtmf->SetSendTelephoneEventPayloadType(ch, 110));
  ASSERT_EQ(0, e.base->StartSend(ch));
  auto before = Collect(peer, 2);
  ASSERT_EQ(2u, before.size());
  ASSERT_EQ(0, e.dtmf->SendTelephoneEvent(ch, 5, true, 160, 10));
  std::vector<Received> events;
  std::vector<Received> after;
  for (auto& r : Collect(peer, 16)) {
    if (r.header.payloadType == 110) events.push_back(r);
    else if (!events.empty()) after.push_back(r);
    if (after.size() >= 2) break;
  }
  ASSERT_GE(events.size(), 5u);
  int ends = 0;
  uint16_t lastDuration = 0;
  for (size_t i = 0; i < events.size(); i++) {
    const RtpHeader& h = events[i].header;
    TelephoneEventPayload ev;
    ASSERT_TRUE(ParseTelephoneEvent(events[i].bytes.data() + h.payloadOffset, h.payloadLength, &ev));
    EXPECT_EQ(5, ev.event);
    EXPECT_EQ(10, ev.volume);
    EXPECT_EQ(events[0].header.timestamp, h.timestamp);
    EXPECT_EQ(i == 0, h.marker);
    EXPECT_GE(ev.duration, lastDuration);
    if (i > 0) {
      EXPECT_EQ(static_cast<uint16_t>(events[i - 1].header.sequence + 1), h.sequence);
    }
    lastDuration = ev.duration;
    if (ev.end) {
      ends++;
      EXPECT_EQ(1280, ev.duration);  // 160 ms at 8000 Hz
    }
  }
  EXPECT_EQ(3, ends);
  for (int i = 1; i <= 3; i++) {
    TelephoneEventPayload ev;
    const auto& r = events[events.size() - i];
    ParseTelephoneEvent(r.bytes.data() + r.header.payloadOffset, r.header.payloadLength, &ev);
    EXPECT_TRUE(ev.end);
  }
  // Speech resumes after the event, its time having run on meanwhile.
  ASSERT_GE(after.size(), 1u);
  EXPECT_EQ(0, after[0].header.payloadType);
  EXPECT_GE(after[0].header.timestamp - events[0].header.timestamp, 1280u);
  EXPECT_EQ(static_cast<uint16_t>(events.back().header.sequence + 1), after[0].header.sequence);
}

TEST(VoiceEngineTest, ReceivedEventsAreNeverPlayedAsSpeech) {
  RecordingHook hook;
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  int port = 0;
  int ch = e.Channel(&port);
  ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, hook));
  ASSERT_EQ(0, e.codec->SetRecPayloadType(ch, CodecNamed("PCMU")));
  ASSERT_EQ(0, e.codec->SetRecPayloadType(ch, CodecNamed("telephone-event")));
  ASSERT_EQ(0, e.base->StartReceive(ch));
  ASSERT_EQ(0, e.base->StartPlayout(ch));
  RawSocket peer;
  for (int k = 0; k < 8; k++) {
    // Events padded to a PCMU-sized payload would be loud if decoded as mu-law.
    std::vector<uint8_t> p(12 + 160, 0x00);
    RtpHeader h;
    h.payloadType = 101;
    h.marker = k == 0;
    h.sequence = static_cast<uint16_t>(k);
    h.timestamp = 4000;
    h.ssrc = 77;
    WriteRtpHeader(h, p.data(), p.size());
    TelephoneEventPayload ev;
    ev.event = 9;
    ev.duration = static_cast<uint16_t>(160 * (k + 1));
    ev.end = k >= 5;
    WriteTelephoneEvent(ev, p.data() + 12);
    peer.SendTo(static_cast<uint16_t>(port), p);
  }
  WaitFor([&] { return e.Stats(ch).telephoneEventsReceived >= 8 && hook.Calls() > 5; });
  Sleep(50);
  ChannelStats s = e.Stats(ch);
  EXPECT_EQ(8u, s.telephoneEventsReceived);
  EXPECT_EQ(9, s.lastTelephoneEvent);
  EXPECT_EQ(0u, s.rtpReceived);
  EXPECT_GT(hook.Calls(), 5);
  for (int16_t v : hook.Samples()) ASSERT_EQ(0, v);
}

TEST(VoiceEngineTest, ReceivedEventsAreHeardAsTonesWhenDtmfPlayoutIsOn) {
  RecordingHook hook;
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  int port = 0;
  int ch = e.Channel(&port);
  ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, hook));
  ASSERT_EQ(0, e.dtmf->SetSendTelephoneEventPayloadType(ch, 100));  // also what arrives
  ASSERT_EQ(0, e.dtmf->SetDtmfPlayoutStatus(ch, true));
  ASSERT_EQ(0, e.base->StartReceive(ch));
  ASSERT_EQ(0, e.base->StartPlayout(ch));
  RawSocket peer;
  auto send = [&](int k, bool end) {
    std::vector<uint8_t> p(16);
    RtpHeader h;
    h.payloadType = 100;
    h.marker = k == 0;
    h.sequence = static_cast<uint16_t>(k);
    h.timestamp = 8000;
    h.ssrc = 5;
    WriteRtpHeader(h, p.data(), p.size());
    TelephoneEventPayload ev;
    ev.event = 1;  // 697 Hz with 1209 Hz
    ev.volume = 10;
    ev.duration = static_cast<uint16_t>(160 * (k + 1));
    ev.end = end;
    WriteTelephoneEvent(ev, p.data() + 12);
    peer.SendTo(static_cast<uint16_t>(port), p);
  };
  // The frames that carry the tone, one after the other. A received event
  // keeps the tone on for 100 ms of frames; when the next update comes
  // later than that (a loaded machine runs the threads late), frames of
  // silence fall between, but the tone goes on at its phase in its next
  // frame, so its frames together are one tone at its level.
  auto toneFrames = [&] {
    std::vector<int16_t> tone;
    const auto samples = hook.Samples();
    for (size_t at = 0; at + 80 <= samples.size(); at += 80) {
      if (std::any_of(samples.begin() + at, samples.begin() + at + 80, [](int16_t v) { return v != 0; })) {
        tone.insert(tone.end(), samples.begin() + at, samples.begin() + at + 80);
      }
    }
    return tone;
  };
  send(0, false);
  ASSERT_TRUE(WaitFor([&] { return toneFrames().size() >= 3 * 80; }));
  send(1, false);  // an update keeps it on for another 100 ms of frames
  ASSERT_TRUE(WaitFor([&] { return toneFrames().size() >= 13 * 80; }));
  send(2, true);  // the end stops the tone
  ASSERT_TRUE(WaitFor([&] { return e.Stats(ch).telephoneEventsReceived == 3; }));
  size_t end = hook.Samples().size();
  ASSERT_TRUE(WaitFor([&] { return hook.Samples().size() >= end + 400; }));
  auto samples = hook.Samples();
  const std::vector<int16_t> tone = toneFrames();
  ASSERT_GE(tone.size(), 800u);
  // 10 dB below 0 dBm0: about 7200 peak per tone.
  EXPECT_NEAR(7200, ToneLevel(tone.data(), 800, 8000, 697), 1000);
  EXPECT_NEAR(7200, ToneLevel(tone.data(), 800, 8000, 1209), 1000);
  for (size_t i = end + 80; i < samples.size(); i++) ASSERT_EQ(0, samples[i]) << i;
  EXPECT_EQ(0u, e.Stats(ch).rtpReceived);
}

TEST(VoiceEngineTest, InBandEventsAddTheTonePairToTheMicrophone) {
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  RawSocket peer;
  int port = 0;
  int ch = e.Channel(&port);
  ASSERT_EQ(0, e.codec->SetSendCodec(ch, CodecNamed("PCMU")));
  ASSERT_EQ(0, e.base->SetSendDestination(ch, peer.port(), "127.0.0.1"));
  ASSERT_EQ(0, e.base->StartSend(ch));
  ASSERT_EQ(2u, Collect(peer, 2).size());
  ASSERT_EQ(0, e.dtmf->SendTelephoneEvent(ch, 1, false, 200, 6));
  std::vector<int16_t> pcm;
  for (auto& r : Collect(peer, 14)) {
    EXPECT_EQ(0, r.header.payloadType);  // no event packets
    for (size_t i = 0; i < r.header.payloadLength; i++) {
      pcm.push_back(UlawToLinear(r.bytes[r.header.payloadOffset + i]));
    }
  }
  // The microphone is silent: the tone starts at the first sound.
  size_t start = 0;
  while (start < pcm.size() && pcm[start] == 0) start++;
  ASSERT_GE(pcm.size(), start + 80 + 800);
  // Event 1 is 697 Hz with 1209 Hz; each at -6 dBm0 (about 11400 peak).
  const int16_t* tone = pcm.data() + start + 80;
  EXPECT_NEAR(11400, ToneLevel(tone, 800, 8000, 697), 2500);
  EXPECT_NEAR(11400, ToneLevel(tone, 800, 8000, 1209), 2500);
  EXPECT_LT(ToneLevel(tone, 800, 8000, 941), 1500);
  // 200 ms of tone, then silence again.
  size_t end = start;
  for (size_t i = start; i < pcm.size(); i++) {
    if (pcm[i] != 0) end = i + 1;
  }
  EXPECT_NEAR(1600, static_cast<double>(end - start), 200);
}

TEST(VoiceEngineTest, HooksSeeEveryFrameAndTheirEditsAreSent) {
  RecordingHook mic, speaker;
  Engine e;
  ASSERT_EQ(0, e.base->Init());  // the microphone is silent
  RawSocket peer;
  int port = 0;
  int ch = e.Channel(&port);
  const int constant = 1000;
  mic.overwrite = &constant;
  ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kRecordingPerChannel, mic));
  ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, speaker));
  ASSERT_EQ(0, e.codec->SetSendCodec(ch, CodecNamed("PCMU")));
  ASSERT_EQ(0, e.base->SetSendDestination(ch, peer.port(), "127.0.0.1"));
  ASSERT_EQ(0, e.base->StartSend(ch));
  ASSERT_EQ(0, e.base->StartPlayout(ch));
  auto packets = Collect(peer, 10);
  ASSERT_EQ(10u, packets.size());
  int16_t expected = UlawToLinear(LinearToUlaw(constant));
  for (auto& r : packets) {
    for (size_t i = 0; i < r.header.payloadLength; i++) {
      ASSERT_EQ(expected, UlawToLinear(r.bytes[r.header.payloadOffset + i]));
    }
  }
  EXPECT_GE(mic.Calls(), 20);
  EXPECT_GE(speaker.Calls(), 15);  // silent playout frames reach the hook too
  EXPECT_EQ(80, mic.lastLength);
  EXPECT_EQ(8000, mic.lastRate);
  EXPECT_EQ(kRecordingPerChannel, mic.lastType);
  EXPECT_EQ(80, speaker.lastLength);
  EXPECT_EQ(kPlaybackPerChannel, speaker.lastType);
  EXPECT_FALSE(mic.stereo);
  for (int16_t v : mic.Samples()) ASSERT_EQ(0, v);  // the silent microphone, before the edit

  // On hold: no frames to the microphone hook and nothing sent.
  ASSERT_EQ(0, e.base->SetOnHoldStatus(ch, true));
  Sleep(50);
  int held = mic.Calls();
  std::vector<uint8_t> drain;
  while (peer.Receive(&drain, 0)) {
  }
  Sleep(150);
  EXPECT_LE(mic.Calls(), held + 1);
  EXPECT_FALSE(peer.Receive(&drain, 0));
  ASSERT_EQ(0, e.base->SetOnHoldStatus(ch, false));
  EXPECT_EQ(1u, Collect(peer, 1).size());
}

// A hook that stays inside Process for a while.
class SlowHook : public VoEMediaProcess {
 public:
  void Process(int, ProcessingTypes, int16_t[], int, int, bool) override {
    calls++;
    inside = true;
    Sleep(100);
    inside = false;
    finished++;
  }
  std::atomic<int> calls{0}, finished{0};
  std::atomic<bool> inside{false};
};

// A hook that removes itself from inside Process.
class SelfRemovingHook : public VoEMediaProcess {
 public:
  void Process(int channel, ProcessingTypes type, int16_t[], int, int, bool) override {
    calls++;
    if (calls == 3) result = media->DeRegisterExternalMediaProcessing(channel, type);
  }
  VoEExternalMedia* media = nullptr;
  std::atomic<int> calls{0};
  std::atomic<int> result{99};
};

TEST(VoiceEngineTest, DeRegisterWaitsForARunningHook) {
  SlowHook slow;
  SelfRemovingHook self;
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  int port = 0;
  int ch = e.Channel(&port);
  ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, slow));
  ASSERT_EQ(0, e.base->StartPlayout(ch));
  for (int i = 0; i < 200 && !slow.inside; i++) Sleep(2);
  ASSERT_TRUE(slow.inside);
  ASSERT_EQ(0, e.media->DeRegisterExternalMediaProcessing(ch, kPlaybackPerChannel));
  EXPECT_FALSE(slow.inside);
  EXPECT_EQ(slow.calls.load(), slow.finished.load());
  int calls = slow.calls;
  Sleep(60);
  EXPECT_EQ(calls, slow.calls.load());

  self.media = e.media;
  ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, self));
  for (int i = 0; i < 100 && self.result == 99; i++) Sleep(5);
  EXPECT_EQ(0, self.result.load());
  Sleep(50);
  EXPECT_EQ(3, self.calls.load());
}

TEST(VoiceEngineTest, ReorderedAndLostPacketsFromTheNetwork) {
  RecordingHook hook;
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  int port = 0;
  int ch = e.Channel(&port);
  ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, hook));
  ASSERT_EQ(0, e.codec->SetRecPayloadType(ch, CodecNamed("PCMU")));
  ASSERT_EQ(0, e.base->StartReceive(ch));
  RawSocket peer;
  // Packet k (20 ms) carries the level 1000 (k + 1); packet 3 is lost, 1 and 2
  // swap places.
  int16_t levels[5];
  for (int k : {0, 2, 1, 4}) {
    std::vector<uint8_t> p(12 + 160);
    RtpHeader h;
    h.sequence = static_cast<uint16_t>(500 + k);
    h.timestamp = 90000u + 160u * k;
    h.ssrc = 4242;
    WriteRtpHeader(h, p.data(), p.size());
    uint8_t code = LinearToUlaw(static_cast<int16_t>(1000 * (k + 1)));
    levels[k] = UlawToLinear(code);
    memset(p.data() + 12, code, 160);
    peer.SendTo(static_cast<uint16_t>(port), p);
  }
  // All in the buffer before playout pulls.
  ASSERT_TRUE(WaitFor([&] { return e.Stats(ch).rtpReceived == 4; }));
  ASSERT_EQ(0, e.base->StartPlayout(ch));
  WaitFor([&] {
    auto samples = hook.Samples();
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) i++;
    return samples.size() >= i + 80 * 10;
  });
  ASSERT_EQ(0, e.media->DeRegisterExternalMediaProcessing(ch, kPlaybackPerChannel));
  // The first sample of each 10-ms frame, from the first speech frame on.
  auto samples = hook.Samples();
  std::vector<int> firsts;
  for (size_t i = 0; i + 80 <= samples.size(); i += 80) {
    if (!firsts.empty() || samples[i] != 0) firsts.push_back(samples[i]);
  }
  ASSERT_GE(firsts.size(), 10u);
  std::vector<int> expected = {levels[0], levels[0], levels[1], levels[1], levels[2], levels[2],
                               levels[2] >> 1, levels[2] >> 2,  // packet 3 concealed
                               levels[4], levels[4]};
  firsts.resize(expected.size());
  EXPECT_EQ(expected, firsts);
  ChannelStats s = e.Stats(ch);
  EXPECT_EQ(4u, s.rtpReceived);
  EXPECT_GE(s.jitterConcealed, 2u);
}

TEST(VoiceEngineTest, RtcpReportsAreSentToTheRtcpPort) {
  Engine e;
  ASSERT_EQ(0, e.base->Init());
  RawSocket rtp, rtcp;
  int port = 0;
  int ch = e.Channel(&port);
  int localPort = 0, localRtcp = 0;
  char ip[64];
  ASSERT_EQ(0, e.base->GetLocalReceiver(ch, localPort, localRtcp, ip));
  EXPECT_EQ(port, localPort);
  EXPECT_EQ(port + 1, localRtcp);
  EXPECT_STREQ("127.0.0.1", ip);
  ASSERT_EQ(0, e.codec->SetSendCodec(ch, CodecNamed("G729")));
  ASSERT_EQ(0, e.base->SetSendDestination(ch, rtp.port(), "127.0.0.1", kVoEDefault, rtcp.port()));
  ASSERT_EQ(0, e.base->StartSend(ch));
  auto first = Collect(rtp, 1);
  ASSERT_EQ(1u, first.size());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(rtcp.Receive(&bytes, 1500));
  RtcpSummary s;
  ASSERT_TRUE(ParseRtcpCompound(bytes.data(), bytes.size(), &s));
  EXPECT_TRUE(s.hasSenderReport);
  EXPECT_TRUE(s.hasCname);
  EXPECT_EQ(first[0].header.ssrc, s.senderSsrc);
  EXPECT_EQ(1u, e.Stats(ch).rtcpSent);
}

TEST(VoiceEngineTest, VolumeAndScalingSaturate) {
  EXPECT_EQ(0u, LevelMeter::LevelOfPeak(0));
  EXPECT_EQ(9u, LevelMeter::LevelOfPeak(32767));
  for (int p = 0; p < 32767; p += 97) EXPECT_LE(LevelMeter::LevelOfPeak(p), LevelMeter::LevelOfPeak(p + 97));

  std::string wav = TempPath("scaling");
  {
    RecordingHook hook;
    Engine e;
    ASSERT_TRUE(e.device->SetPlayoutWav(wav.c_str()));
    e.device->SetCaptureTone(500, 20000);
    ASSERT_EQ(0, e.volume->SetMicVolume(0));
    unsigned int v = 7;
    ASSERT_EQ(0, e.volume->GetMicVolume(v));
    EXPECT_EQ(0u, v);
    ASSERT_EQ(0, e.base->Init());
    int port = 0;
    int ch = e.Channel(&port);
    const int loud = 10000;
    hook.overwrite = &loud;  // every played frame becomes 10000
    ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kPlaybackPerChannel, hook));
    ASSERT_EQ(0, e.volume->SetChannelOutputVolumeScaling(ch, 10.0f));
    ASSERT_EQ(0, e.base->StartPlayout(ch));
    Sleep(200);
    unsigned int level = 0;
    EXPECT_EQ(0, e.volume->GetSpeechOutputLevel(ch, level));
    EXPECT_EQ(9u, level);
    EXPECT_EQ(0, e.volume->GetSpeechInputLevel(level));
    EXPECT_EQ(0u, level);  // microphone volume 0
    ASSERT_EQ(0, e.volume->SetSpeakerVolume(0));
    EXPECT_EQ(0, e.volume->GetSpeakerVolume(v));
    EXPECT_EQ(0u, v);
    Sleep(100);
    EXPECT_EQ(0, e.base->Terminate());
    e.device->ClosePlayoutWav();
  }
  std::vector<int16_t> played;
  int rate = 0;
  ASSERT_TRUE(ReadWavFile(wav.c_str(), &played, &rate));
  DeleteFileA(wav.c_str());
  int top = 0, low = 0;
  for (int16_t s : played) {
    top = std::max(top, static_cast<int>(s));
    low = std::min(low, static_cast<int>(s));
  }
  EXPECT_EQ(32767, top);  // 10 x 10000, held at full scale
  EXPECT_GT(low, -8000);  // the filter's ringing only, never a wrap to negative
  EXPECT_EQ(0, played.back());  // speaker volume 0 at the end
}

TEST(VoiceEngineTest, ThreadsStopOnTerminateAndChannelsOnDelete) {
  RecordingHook hook;
  Engine e;
  for (int round = 0; round < 3; round++) {
    ASSERT_EQ(0, e.base->Init());
    RawSocket peer;
    int port = 0;
    int ch = e.Channel(&port);
    ASSERT_EQ(0, e.media->RegisterExternalMediaProcessing(ch, kRecordingPerChannel, hook));
    ASSERT_EQ(0, e.codec->SetSendCodec(ch, CodecNamed("G729")));
    ASSERT_EQ(0, e.base->SetSendDestination(ch, peer.port(), "127.0.0.1"));
    ASSERT_EQ(0, e.base->StartReceive(ch));
    ASSERT_EQ(0, e.base->StartSend(ch));
    ASSERT_EQ(0, e.base->StartPlayout(ch));
    int second = e.Channel(&port);
    ASSERT_EQ(0, e.base->StartReceive(second));
    Sleep(50);
    // Deleting a running channel frees its port at once.
    ASSERT_EQ(0, e.base->DeleteChannel(second));
    int again = e.base->CreateChannel();
    EXPECT_EQ(second, again);  // the lowest free number is reused
    EXPECT_EQ(0, e.base->SetLocalReceiver(again, port, kVoEDefault, "127.0.0.1"));
    ASSERT_EQ(0, e.base->Terminate());
    int calls = hook.Calls();
    Sleep(50);
    EXPECT_EQ(calls, hook.Calls());  // no hook call after Terminate
    EXPECT_EQ(-1, e.base->StartSend(ch));
    EXPECT_EQ(kVoeNotInitialized, e.base->LastError());
  }
  EXPECT_GT(hook.Calls(), 0);
}

// Trace lines reach the program's callback, filtered by level.
class TraceSink : public TraceCallback {
 public:
  void Print(TraceLevel level, const char* message, int length) override {
    std::lock_guard<std::mutex> guard(mutex);
    lines.push_back({level, std::string(message, static_cast<size_t>(length))});
  }
  std::mutex mutex;
  std::vector<std::pair<TraceLevel, std::string>> lines;
};

TEST(VoiceEngineTest, TraceCallbackGetsLinesOfTheFilteredLevels) {
  TraceSink sink;
  ASSERT_EQ(0, VoiceEngine::SetTraceFilter(kTraceError | kTraceCritical));
  ASSERT_EQ(0, VoiceEngine::SetTraceCallback(&sink));
  {
    Engine e;
    ASSERT_EQ(0, e.base->Init());
    EXPECT_EQ(-1, e.base->StartSend(3));
  }
  VoiceEngine::SetTraceFilter(kTraceStateInfo | kTraceError | kTraceCritical);
  {
    Engine e;
    ASSERT_EQ(0, e.base->Init());
  }
  ASSERT_EQ(0, VoiceEngine::SetTraceCallback(nullptr));
  bool error = false, state = false;
  for (auto& [level, text] : sink.lines) {
    EXPECT_FALSE(text.empty());
    if (level == kTraceError) error = true;
    if (level == kTraceStateInfo) state = true;
  }
  EXPECT_TRUE(error);
  EXPECT_TRUE(state);
  size_t count = sink.lines.size();
  { Engine e; }
  EXPECT_EQ(count, sink.lines.size());
}

}  // namespace
}  // namespace webrtc::voe
