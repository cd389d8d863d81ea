// A call's recording as the page makes it in the running program: VYNCC.exe
// is started as a user starts it, with a sound server of the test's own
// whose microphone says a sweep, and a page whose account (registered at
// kamailio on loopback) answers a call from sipp. sipp is the far phone: it
// offers one codec (G.711 or G.729) and sends, in that codec, a sound of
// its own that the test encoded. The page records the call and plays a WAV
// file into it; the recording must hold each of the three sounds (the
// played WAV and the microphone in what this side sent, the peer's sound in
// what it received) once, at one offset and at the level it had, and
// nothing clipped.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "media/null_audio_device.h"
#include "media/sound_test_util.h"
#include "media/tone_level_test_util.h"
#include "media/voice_codecs.h"
#include "runtime/host_tool_test_util.h"
#include "sip/sip_test_util.h"
#include "testing/peer_skip.h"
#include "testing/pulse_audio_server.h"

namespace {

using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;

constexpr DWORD kTimeoutMs = 60000;
constexpr int kRate = 8000;
// The recording goes on this long (seconds) from its start.
constexpr double kRecordedSeconds = 4.5;
// The peer's sound: a second's sweep, then two seconds of silence, again
// and again; so the recording holds it whole at least once.
constexpr int kPeerPeriod = 3 * kRate;
// The microphone's: a second's sweep, then a second of silence.
constexpr int kMicrophonePeriod = 2 * kRate;
// Matches closer than this (5 ms) to the best are the sound's own (a sweep
// of a few hundred Hz resembles itself a period later); a frame of the
// call is 10 ms.
constexpr long kApart = kRate / 200;

// A Windows path as a JScript string literal's contents.
std::string ScriptPath(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// The page: the account "bob" answers the call that comes in; once its
// media stream it starts recording and plays the WAV into the call. When
// the sound has played and the recording holds kRecordedSeconds, the
// recording ends and the page hangs up; the end of the call stops the
// account, whose un-REGISTER ends the program.
std::string RecordingPage(int providerPort, const std::string& wav, const std::string& recording) {
  const std::string size = std::to_string(44 + static_cast<int>(2 * kRate * kRecordedSeconds));
  return "<html><head><title>Recording</title></head><body>\r\n"
         "<script type=\"text/javascript\">\r\n"
         "var x = window.external;\r\n"
         "function say(t) { x.VYNLog('[PAGE] ' + t); }\r\n"
         "function later(f) { window.setTimeout(f, 0); }\r\n"
         "var call = null, player = null, recording = false, ending = false;\r\n"
         "var account = new VYNSIP();\r\n"
         "account.User = 'bob'; account.Domain = '127.0.0.1'; account.AuthenticationPassword = 'zanzibar';\r\n"
         "account.ProxyRemotePort = " + std::to_string(providerPort) + ";\r\n"
         "say('start ' + account.StartListener(1));\r\n"
         "function VYNOnSIPRegister(sip, role) {\r\n"
         "  say('listening ' + account.ConnectionInfo.ListenerPort);\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPInvite(sip, role) {\r\n"
         "  if (role == 1 && !call) { call = sip; call.Focus = true; say('accept ' + sip.AcceptInvite(0)); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnRTPStartStreaming(sip, role) {\r\n"
         "  if (recording || !call) return VYNACTION_CONTINUE;\r\n"
         "  recording = true;\r\n"
         "  later(function () {\r\n"
         "    say('codec ' + call.RTPStreamInfo.EncoderRTPMapName);\r\n"
         "    say('rates ' + call.RTPStreamInfo.EncoderRate + ' ' + call.RTPStreamInfo.DecoderRate);\r\n"
         "    say('connector before ' + call.HasInputConnector);\r\n"
         "    say('media set up ' + call.IsRTPListenerActive + ' ' + call.RTPListenerActivateCount);\r\n"
         "    call.RecordOutputFile = '" + ScriptPath(recording) + "'; call.SetRecord = true;\r\n"
         "    say('record ' + call.SetRecord);\r\n"
         "    player = x.VYNPlaySound(null, call, '" + ScriptPath(wav) + "', '', 0, 0, 0, 1.0, 1);\r\n"
         "    var status = 'none';\r\n"
         "    try { status = new VBArray(player).toArray()[0]; } catch (e) {}\r\n"
         "    say('play ' + status);\r\n"
         "    say('connector playing ' + call.HasInputConnector);\r\n"
         "    finish();\r\n"
         "  });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnPlaySoundFinalize(container, handle) {\r\n"
         "  say('soundend');\r\n"
         "  later(function () { say('connector played ' + call.HasInputConnector); });\r\n"
         "}\r\n"
         "function finish() {\r\n"
         "  var wait = window.setInterval(function () {\r\n"
         "    if (!(call.RecordOutputFile.Size > " + size + ")) return;\r\n"
         "    window.clearInterval(wait);\r\n"
         "    call.SetRecord = false;\r\n"
         "    say('recorded ' + call.SetRecord);\r\n"
         "    say('hangup ' + call.FinalizeSession(200, 0));\r\n"
         "  }, 50);\r\n"
         "}\r\n"
         "function VYNOnSIPInviteFinalized(sip, role) {\r\n"
         "  say('event finalized ' + role);\r\n"
         "  if (!ending) { ending = true; later(function () { say('stop ' + account.StopListener(0)); }); }\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "function VYNOnSIPUnRegister(sip, role) {\r\n"
         "  say('event unregister');\r\n"
         "  say('media ended ' + call.IsRTPMediaStreaming + ' ' + call.IsRTPListenerActive);\r\n"
         "  later(function () { say('done'); x.VYNCCExit(0); });\r\n"
         "  return VYNACTION_CONTINUE;\r\n"
         "}\r\n"
         "say('loaded');\r\n"
         "</script></body></html>\r\n";
}

// sipp calling the page's listener, offering one codec; once the call is
// answered it sends the file (the codec's payload, packet after packet) as
// its audio, and waits for the page's BYE. A 200 that comes again after its
// ACK fails the call: sipp runs without its own retransmissions (-nr), so
// that it does not take the 200 for one and silently ACK it again.
std::string PeerScenario(int payload, const std::string& codec, const std::string& unixFile) {
  const std::string pt = std::to_string(payload);
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
         "<scenario name=\"call-sending-audio\">\n"
         "  <send retrans=\"500\">\n    <![CDATA[\n"
         "INVITE sip:bob@[remote_ip]:[remote_port] SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "From: <sip:peer@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"
         "To: <sip:bob@[remote_ip]:[remote_port]>\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 INVITE\n"
         "Contact: <sip:peer@[local_ip]:[local_port]>\n"
         "Max-Forwards: 70\n"
         "Content-Type: application/sdp\n"
         "Content-Length: [len]\n"
         "\n"
         "v=0\n"
         "o=peer 1 1 IN IP[local_ip_type] [local_ip]\n"
         "s=-\n"
         "c=IN IP[media_ip_type] [media_ip]\n"
         "t=0 0\n"
         "m=audio [media_port] RTP/AVP " + pt + "\n"
         "a=rtpmap:" + pt + " " + codec + "/8000\n"
         "    ]]>\n  </send>\n"
         "  <recv response=\"100\" optional=\"true\"/>\n"
         "  <recv response=\"180\" optional=\"true\"/>\n"
         "  <recv response=\"183\" optional=\"true\"/>\n"
         "  <recv response=\"200\"/>\n"
         "  <send>\n    <![CDATA[\n"
         "ACK sip:bob@[remote_ip]:[remote_port] SIP/2.0\n"
         "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
         "From: <sip:peer@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"
         "[last_To:]\n"
         "Call-ID: [call_id]\n"
         "CSeq: 1 ACK\n"
         "Contact: <sip:peer@[local_ip]:[local_port]>\n"
         "Max-Forwards: 70\n"
         "Content-Length: 0\n"
         "    ]]>\n  </send>\n"
         "  <nop><action><exec rtp_stream=\"" + unixFile + ",1," + pt + "\"/></action></nop>\n"
         "  <recv response=\"200\" optional=\"true\" next=\"resent\"/>\n"
         "  <recv request=\"BYE\"/>\n"
         "  <send>\n    <![CDATA[\n"
         "SIP/2.0 200 OK\n"
         "[last_Via:]\n"
         "[last_From:]\n"
         "[last_To:]\n"
         "[last_Call-ID:]\n"
         "[last_CSeq:]\n"
         "Content-Length: 0\n"
         "    ]]>\n  </send>\n"
         "  <nop next=\"done\"/>\n"
         // A 200 after the ACK: the call fails (nothing else comes).
         "  <label id=\"resent\"/>\n"
         "  <recv request=\"NOTIFY\" timeout=\"1\"/>\n"
         "  <label id=\"done\"/>\n"
         "</scenario>\n";
}

// The sound sox's effects make of nothing, written to the WAV file (8 kHz
// mono) and read back.
std::vector<int16_t> SoxSound(const std::string& path, const std::string& effects) {
  sound_test::Host("sox -n -r " + std::to_string(kRate) + " -b 16 -c 1 -e signed-integer " +
                   sound_test::Quoted(path) + " " + effects);
  std::vector<int16_t> samples;
  int rate = 0;
  if (!webrtc::voe::ReadWavFile(path.c_str(), &samples, &rate) || rate != kRate) samples.clear();
  return samples;
}


std::vector<int16_t> Slice(const std::vector<int16_t>& samples, size_t from, size_t count) {
  return std::vector<int16_t>(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(from + count));
}

// What the check found of one sound in the recording, for messages.
std::string Described(const sound_test::SourceInMix& found) {
  return "at " + std::to_string(found.lag) + ", correlation " + std::to_string(found.correlation) + ", gain " +
         std::to_string(found.gain) + "; next best " + std::to_string(found.second) + " at " +
         std::to_string(found.secondLag) + ", gain " + std::to_string(found.secondGain);
}

// The sound is in the recording once, at its level: one match whose gain
// is 1 (within the tolerance), and none at another offset near as strong
// (within: half the sound's period, where it repeats).
void ExpectOnceAtItsLevel(const char* what, const std::vector<int16_t>& sound, const std::vector<int16_t>& recorded,
                          long within, double gainTolerance) {
  SCOPED_TRACE(what);
  const sound_test::SourceInMix found = sound_test::FindInMix(sound, recorded, kApart, within);
  printf("%s: %s\n", what, Described(found).c_str());
  EXPECT_GT(found.correlation, 0.3) << Described(found);
  EXPECT_NEAR(1.0, found.gain, gainTolerance) << Described(found);
  EXPECT_LT(found.second, found.correlation / 3) << "a second copy: " << Described(found);
}

// The same for a sound that reached the call through the live path (the
// sound server's capture, the peer's pacing, this side's jitter buffer),
// which under load may drop or delay a frame of it now and then, as the user
// heard it: each quarter second of it is sought on its own. No piece is
// there twice (a copy adds its own gain to the first's, a piece moved
// within the live path splits its gain), none is louder than it was, and at
// least half are whole at their level with no other copy. A second match
// counts as a copy only when it is near as alike as the first (a third of its
// correlation, as for a whole sound): the gain of a weak likeness to other
// sound in the mix says nothing (a piece 0.2 alike to another place of the
// mix has been measured at gain 0.5).
void ExpectEachPieceOnce(const char* what, const std::vector<int16_t>& sound, const std::vector<int16_t>& recorded,
                         long within, double gainTolerance) {
  SCOPED_TRACE(what);
  constexpr size_t kPiece = kRate / 4;
  size_t pieces = 0, clean = 0;
  for (size_t at = 0; at + kPiece <= sound.size(); at += kPiece, ++pieces) {
    const sound_test::SourceInMix found = sound_test::FindInMix(Slice(sound, at, kPiece), recorded, kApart, within);
    printf("%s from %zu: %s\n", what, at, Described(found).c_str());
    const double copyGain = found.second >= found.correlation / 3 ? std::max(0.0, found.secondGain) : 0.0;
    EXPECT_LT(found.gain + copyGain, 1.5) << "a second copy: " << Described(found);
    EXPECT_LT(found.gain, 1 + gainTolerance) << Described(found);
    if (std::fabs(found.gain - 1) <= gainTolerance && found.second < found.correlation / 3) clean++;
  }
  EXPECT_GE(2 * clean, pieces) << what;
}

class ProgramCallRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("kamailio") || !HostHasTool("sipp")) VYNCC_PEER_MISSING() << "kamailio or sipp is not installed";
    if (!PulseAudioServer::Installed()) VYNCC_PEER_MISSING() << "PulseAudio is not installed";
    if (PulseAudioServer::SocketFolder().empty()) VYNCC_PEER_MISSING() << "no socket for a sound server (PULSE_SERVER)";
  }

  // One call in the codec: the far phone's sound, the page's recording, the
  // checks.
  void RecordACall(webrtc::voe::CodecKind kind, int payload, const std::string& codec) {
    // The microphone: a sweep of 500 to 2500 Hz at 0.2 of full scale, then
    // a second of silence, over and over.
    const std::string microphoneSweep = "synth 1 sine 500-2500 vol 0.2";
    std::string why;
    ASSERT_TRUE(sound_.Start(microphoneSweep + " pad 0 1 repeat 299", &why)) << why;
    const std::vector<int16_t> microphone = SoxSound(folder_ / "microphone.wav", microphoneSweep);
    // The WAV played into the call: a sweep of 300 to 3000 Hz, half of full
    // scale.
    const std::string wav = folder_ / "played.wav";
    const std::vector<int16_t> played = SoxSound(wav, "synth 1 sine 300-3000 vol 0.5");
    ASSERT_EQ(static_cast<size_t>(kRate), played.size());
    ASSERT_EQ(static_cast<size_t>(kRate), microphone.size());
    // The peer's: a sweep of 2800 down to 400 Hz at 0.2 of full scale, then
    // silence, for a minute, in the codec; what it decodes to is what the
    // peer sends.
    std::vector<int16_t> peerSound;
    const std::vector<int16_t> peerSweep = tone_test::Sweep(kRate, kRate, 2800, 400, 0.2 * 32767);
    while (peerSound.size() < 60u * kRate) {
      peerSound.insert(peerSound.end(), peerSweep.begin(), peerSweep.end());
      peerSound.resize(peerSound.size() + kPeerPeriod - kRate, 0);
    }
    auto encoder = webrtc::voe::MakeEncoder(kind);
    auto decoder = webrtc::voe::MakeDecoder(kind);
    ASSERT_TRUE(encoder && decoder);
    std::string payloadBytes;
    std::vector<int16_t> peerSent;
    constexpr int kPacket = kRate / 50;  // 20 ms
    for (size_t at = 0; at + kPacket <= peerSound.size(); at += kPacket) {
      uint8_t packet[400];
      const int bytes = encoder->Encode(peerSound.data() + at, kPacket, packet, sizeof(packet));
      ASSERT_GT(bytes, 0);
      payloadBytes.append(reinterpret_cast<const char*>(packet), static_cast<size_t>(bytes));
      int16_t decoded[kPacket];
      ASSERT_EQ(kPacket, decoder->Decode(packet, static_cast<size_t>(bytes), decoded, kPacket));
      peerSent.insert(peerSent.end(), decoded, decoded + kPacket);
    }
    const std::string peerFile = folder_ / "peer.raw";
    ASSERT_TRUE(program_run::WriteBytes(peerFile, payloadBytes));
    // The second of its sweeps, as the peer's decoder has it after silence
    // (as every one the recording can hold).
    const std::vector<int16_t> peerReference = Slice(peerSent, kPeerPeriod, kRate);

    ASSERT_TRUE(provider_.Start("app/testdata/kamailio-provider.cfg", "")) << "kamailio did not start";
    const std::string recording = folder_ / "call.wav";
    program_run::WriteBytes(folder_ / "main.def", "application\r\n\tname: Recording\r\n\tid: 49\r\n");
    program_run::WriteBytes(folder_ / "main.htm", RecordingPage(provider_.port(), wav, recording));
    ASSERT_TRUE(program_.Start("log(" + Log() + ") " + Quoted(folder_ / "main.htm")));
    ASSERT_TRUE(program_run::WaitForText(Log(), "[PAGE] listening ", kTimeoutMs)) << LogText();
    std::string log = LogText();
    const int listener = atoi(log.c_str() + log.find("[PAGE] listening ") + 17);
    ASSERT_GT(listener, 0) << log;
    const std::string scenario = folder_ / "peer.xml";
    program_run::WriteBytes(scenario, PeerScenario(payload, codec, host_tools::UnixPathOf(peerFile)));
    std::string out;
    host_tools::RunHostShell("sipp -sf '" + host_tools::UnixPathOf(scenario) + "' -i 127.0.0.1 -p " +
                                 std::to_string(FreeLoopbackUdpPort()) + " -mi 127.0.0.1 -mp " +
                                 std::to_string(FreeLoopbackUdpPort()) + " -m 1 -nr -timeout 60 -nostdin 127.0.0.1:" +
                                 std::to_string(listener) + " > '" + host_tools::UnixPathOf(folder_ / "sipp.out") +
                                 "' 2>&1; echo exit=$?",
                             &out);
    EXPECT_NE(std::string::npos, out.find("exit=0")) << out << program_run::ReadBytes(folder_ / "sipp.out");
    const bool done = program_run::WaitForText(Log(), "[PAGE] done", kTimeoutMs);
    DWORD code = 0xFFFFFFFF;
    EXPECT_TRUE(program_.WaitForExit(done ? 15000 : 1000, &code));
    log = LogText();
    ASSERT_TRUE(done) << log;
    EXPECT_EQ(0u, code);
    // What the page read of the call: the codec's bit rate; a sound
    // connected while it plays into the call; the media's set-up mark,
    // kept after the media ended.
    const std::string bitRate = codec == "PCMU" ? "64000" : "8000";
    for (const std::string& line : std::vector<std::string>{"[PAGE] accept 0", "[PAGE] codec " + codec, "[PAGE] record true", "[PAGE] play 0",
                                   "[PAGE] soundend", "[PAGE] recorded false", "[PAGE] hangup 0",
                                   "[PAGE] rates " + bitRate + " " + bitRate, "[PAGE] connector before false",
                                   "[PAGE] connector playing true", "[PAGE] connector played false",
                                   "[PAGE] media set up true 1", "[PAGE] media ended false true"}) {
      EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    }
    // The ACK ended the 200's resends: their timer never fired after it.
    for (size_t at = log.find(", Timer 2xx (RETRY)"); at != std::string::npos; at = log.find(", Timer 2xx (RETRY)", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      EXPECT_EQ(std::string::npos, line.find("[CONFIRMED")) << line;
    }
    // The call's audio ran on the sound server's devices.
    EXPECT_NE(std::string::npos, log.find("wave device at")) << log;

    std::vector<int16_t> recorded;
    int rate = 0;
    ASSERT_TRUE(webrtc::voe::ReadWavFile(recording.c_str(), &recorded, &rate)) << recording;
    ASSERT_EQ(kRate, rate);
    ASSERT_GE(recorded.size(), static_cast<size_t>(kRate * kRecordedSeconds));
    // The played WAV and the microphone as this side sent them (before
    // encoding), the peer's sound as its decoder gives it.
    ExpectOnceAtItsLevel("played WAV", played, recorded, 0, 0.05);
    ExpectEachPieceOnce("peer", peerReference, recorded, kPeerPeriod / 2, 0.1);
    ExpectEachPieceOnce("microphone", microphone, recorded, kMicrophonePeriod / 2, 0.1);
    // The three together never reach full scale (0.9 of it at most): no
    // sample is clipped.
    int peak = 0;
    for (int16_t sample : recorded) peak = std::max(peak, std::abs(static_cast<int>(sample)));
    EXPECT_LT(peak, 32767) << "clipped";
    printf("%s: %zu samples recorded, peak %d\n", codec.c_str(), recorded.size(), peak);
  }

  std::string Log() const { return folder_ / "run.log"; }
  std::string LogText() const { return program_run::ReadBytes(Log()); }

  // Stopped last: the program and the peers end before their sound server.
  PulseAudioServer sound_;
  ScratchFolder folder_{"call-recording"};
  KamailioRegistrar provider_;
  Program program_;
};

TEST_F(ProgramCallRecording, AG711CallsRecordingHoldsEachSideOnceAtItsLevel) {
  RecordACall(webrtc::voe::CodecKind::kPcmu, 0, "PCMU");
}

TEST_F(ProgramCallRecording, AG729CallsRecordingHoldsEachSideOnceAtItsLevel) {
  RecordACall(webrtc::voe::CodecKind::kG729, 18, "G729");
}

}  // namespace
