// The container object's audio members on a container of its own: the
// microphone and speaker switches and where they reach (the calls' audio
// hooks, the sound players and recorders), the container's own voice
// engine and its volumes.
#include "host/container_object_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/container_object.h"
#include "media/sound_player.h"
#include "media/tone_level_test_util.h"
#include "script/area_sound.h"
#include "script/class_sip.h"
#include "script/class_test_util.h"
#include "sip/sip_call_media.h"
#include "sip/sip_session.h"
#include "sip/sip_test_util.h"
#include "testing/resource_growth.h"
#include "ui/behavior.h"

namespace {

constexpr DISPID kOpenAudioDevice = 301;
constexpr DISPID kMuteMicrophone = 302;
constexpr DISPID kMuteSpeaker = 303;
constexpr DISPID kMicrophoneVolume = 304;
constexpr DISPID kSpeakerVolume = 305;
constexpr DISPID kCloseAudioDevice = 310;

class ContainerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "container", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(nullptr, window_);
    container_.Attach(new VYNBASECONTAINER());
    container_->window = window_;
    container_->hostWindow = window_;
    VYNSetWindowContainer(window_, container_);
    InstallContainerAudioHooks();
  }
  void TearDown() override {
    SIPSetContainerAudioHooks(SIPContainerAudioHooks());
    SetSoundEventHooks(SoundEventHooks());
    VYNRemoveWindowContainer(window_);
    container_.Release();
    DestroyWindow(window_);
  }

  HRESULT Get(DISPID member, VARIANT* result) {
    VariantInit(result);
    DISPPARAMS none = {};
    return RunContainerAudioMember(container_, member, DISPATCH_PROPERTYGET, &none, result);
  }
  HRESULT Put(DISPID member, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&value, &named, 1, 1};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = RunContainerAudioMember(container_, member, DISPATCH_PROPERTYPUT, &params, &result);
    VariantClear(&result);
    return hr;
  }
  static VARIANT Bool(bool on) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BOOL;
    V_BOOL(&v) = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
  }
  static VARIANT Long(LONG n) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = n;
    return v;
  }
  bool GetBool(DISPID member) {
    VARIANT v;
    EXPECT_EQ(S_OK, Get(member, &v));
    EXPECT_EQ(VT_BOOL, V_VT(&v));
    return V_BOOL(&v) != VARIANT_FALSE;
  }

  HWND window_ = nullptr;
  ContainerPointer container_;
};

TEST_F(ContainerAudioTest, MuteSwitchesAreKeptAsEnabledWords) {
  EXPECT_FALSE(GetBool(kMuteMicrophone));
  EXPECT_FALSE(GetBool(kMuteSpeaker));
  EXPECT_EQ(S_OK, Put(kMuteMicrophone, Bool(true)));
  EXPECT_TRUE(GetBool(kMuteMicrophone));
  EXPECT_TRUE(ContainerMutesMicrophone(window_));
  EXPECT_FALSE(ContainerMutesSpeaker(window_));
  EXPECT_EQ(S_OK, Put(kMuteSpeaker, Bool(true)));
  EXPECT_TRUE(ContainerMutesSpeaker(window_));
  EXPECT_EQ(S_OK, Put(kMuteMicrophone, Long(0)));
  EXPECT_FALSE(GetBool(kMuteMicrophone));
  EXPECT_FALSE(ContainerMutesMicrophone(window_));
  EXPECT_FALSE(ContainerMutesSpeaker(nullptr)) << "no container, nothing muted";
  // A method call of a property is refused.
  DISPPARAMS none = {};
  EXPECT_EQ(DISP_E_TYPEMISMATCH,
            RunContainerAudioMember(container_, kMuteSpeaker, DISPATCH_METHOD, &none, nullptr));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            RunContainerAudioMember(container_, 306, DISPATCH_PROPERTYGET, &none, nullptr));
}

TEST_F(ContainerAudioTest, SwitchesReachTheSoundPlayersAndRecorders) {
  const SoundEventHooks& hooks = GetSoundEventHooks();
  ASSERT_NE(nullptr, hooks.muteSpeaker);
  ASSERT_NE(nullptr, hooks.muteMicrophone);
  EXPECT_FALSE(hooks.muteSpeaker(hooks.context, window_));
  Put(kMuteSpeaker, Bool(true));
  EXPECT_TRUE(hooks.muteSpeaker(hooks.context, window_));
  EXPECT_FALSE(hooks.muteMicrophone(hooks.context, window_));
  Put(kMuteMicrophone, Bool(true));
  EXPECT_TRUE(hooks.muteMicrophone(hooks.context, window_));
}

// What a call of a page in the container sends and plays over 30 frames of
// 10 ms, with a 440 Hz microphone, a 600 Hz remote party and a 1000 Hz
// sound played into the call.
TEST_F(ContainerAudioTest, SwitchesMuteTheContainersCalls) {
  SIPTransactionHolder account = MakeAccount();
  account->profile.ownerWindow = window_;
  SIPTransactionHolder call = SIPNewTransaction(account);
  call->focus = 1;  // the page's call
  ASSERT_EQ(1, SIPRegisterMediaSession(true, call));
  std::vector<int16_t> sound = tone_test::Sine(16000, 8000, 1000, 6000);
  auto run = [&](std::vector<int16_t>* sent, std::vector<int16_t>* played) {
    ASSERT_TRUE(call->playInto->Start(sound.data(), sound.size(), 8000, CallPlayIntoEnd()));
    sent->clear();
    played->clear();
    for (int f = 0; f < 30; f++) {
      std::vector<int16_t> speaker = tone_test::Sine(80, 8000, 600, 6000, f * 80u);
      SIPMixSpeakerFrame(call.Get(), speaker.data(), 80, 8000);
      played->insert(played->end(), speaker.begin(), speaker.end());
      std::vector<int16_t> mic = tone_test::Sine(80, 8000, 440, 6000, f * 80u);
      SIPMixMicrophoneFrame(call.Get(), mic.data(), 80, 8000);
      sent->insert(sent->end(), mic.begin(), mic.end());
    }
  };
  std::vector<int16_t> sent, played;
  run(&sent, &played);
  EXPECT_GT(tone_test::ToneLevel(sent, 8000, 440), 3000);
  EXPECT_GT(tone_test::ToneLevel(played, 8000, 600), 3000);
  Put(kMuteMicrophone, Bool(true));
  run(&sent, &played);
  EXPECT_LT(tone_test::ToneLevel(sent, 8000, 440), 300) << "the microphone is off";
  EXPECT_GT(tone_test::ToneLevel(sent, 8000, 1000), 3000) << "a sound played into the call still goes";
  EXPECT_GT(tone_test::ToneLevel(played, 8000, 600), 3000);
  Put(kMuteSpeaker, Bool(true));
  run(&sent, &played);
  EXPECT_LT(tone_test::ToneLevel(played, 8000, 600), 300) << "the speaker is off";
  Put(kMuteMicrophone, Bool(false));
  Put(kMuteSpeaker, Bool(false));
  run(&sent, &played);
  EXPECT_GT(tone_test::ToneLevel(sent, 8000, 440), 3000);
  EXPECT_GT(tone_test::ToneLevel(played, 8000, 600), 3000);
  SIPRegisterMediaSession(false, call);
}

// An audio scope on a call of the page: the microphone hook's sent frames
// fill the "INPUT" tap, the speaker hook's played frames (after the mute)
// the "OUTPUT" tap, and "BOTH" mixes the two with saturation; the scope's
// window (two frames of 10 ms here, 256 bytes) holds the newest audio.
TEST_F(ContainerAudioTest, ACallsFramesReachTheScopeThroughItsTaps) {
  BehaviorHooks hooks = GetBehaviorHooks();
  ASSERT_NE(nullptr, hooks.audioSourcePrepare);
  ASSERT_NE(nullptr, hooks.audioSourceCapture);
  SIPTransactionHolder account = MakeAccount();
  account->profile.ownerWindow = window_;
  SIPTransactionHolder call = SIPNewTransaction(account);
  call->focus = 1;
  ASSERT_EQ(1, SIPRegisterMediaSession(true, call));
  CVYNDispatchEx* object = SIPTransactionCreateDispatch(call, window_);
  ASSERT_NE(nullptr, object);
  VARIANT source;
  VariantInit(&source);
  V_VT(&source) = VT_DISPATCH;
  object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&V_DISPATCH(&source)));
  object->Release();
  constexpr size_t kWindow = 256;  // bytes: 128 samples
  struct Case {
    const char* type;
    int amplitude;
    bool speakerMuted;
  } const cases[] = {{"INPUT", 6000, false}, {"OUTPUT", 6000, false}, {"BOTH", 6000, false},
                     {"BOTH", 20000, false}, {"OUTPUT", 6000, true},  {"LEFT", 6000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.amplitude) + (c.speakerMuted ? " muted" : ""));
    call->muteSpeaker = c.speakerMuted ? 1 : 0;
    hooks.audioSourcePrepare(hooks.context, source, c.type, kWindow);
    std::vector<int16_t> sent, played;
    for (int f = 0; f < 3; f++) {
      std::vector<int16_t> speaker = tone_test::Sine(80, 8000, 600, c.amplitude, f * 80u);
      SIPMixSpeakerFrame(call.Get(), speaker.data(), 80, 8000);
      played.insert(played.end(), speaker.begin(), speaker.end());
      std::vector<int16_t> mic = tone_test::Sine(80, 8000, 440, c.amplitude, f * 80u);
      SIPMixMicrophoneFrame(call.Get(), mic.data(), 80, 8000);
      sent.insert(sent.end(), mic.begin(), mic.end());
    }
    std::vector<int16_t> expected(kWindow / 2, 0);
    const std::string type = c.type;
    for (size_t i = 0; i < expected.size(); i++) {
      const size_t at = sent.size() - expected.size() + i;
      const int heard = c.speakerMuted ? 0 : played[at];
      int sum = (type != "OUTPUT" ? sent[at] : 0) + (type != "INPUT" ? heard : 0);
      expected[i] = static_cast<int16_t>(std::max(-32767, std::min(32767, type == "LEFT" ? 0 : sum)));
    }
    std::vector<int16_t> window(kWindow / 2, 1);
    const bool came = hooks.audioSourceCapture(hooks.context, source, c.type, reinterpret_cast<BYTE*>(window.data()),
                                               kWindow, 16);
    EXPECT_EQ(type != "LEFT", came);
    EXPECT_EQ(expected, window);
  }
  EXPECT_EQ(kWindow, call->audio->speakerTap->capacity) << "the scope's window sized the taps";
  VariantClear(&source);
  SIPRegisterMediaSession(false, call);
}

TEST_F(ContainerAudioTest, OwnVoiceEngineAndItsVolumes) {
  EXPECT_EQ(&VoiceEngineHost::Process(), ContainerVoiceEngine(container_).get());
  VARIANT result;
  VariantInit(&result);
  // Without a host of its own the volumes are not the page's: -1, and a
  // change reaches nothing (the process's host keeps its volume).
  unsigned processVolume = 0;
  const bool processKnown = VoiceEngineHost::Process().GetMicrophoneVolume(&processVolume) == 0;
  for (DISPID member : {kMicrophoneVolume, kSpeakerVolume}) {
    EXPECT_EQ(S_OK, Get(member, &result));
    EXPECT_EQ(VT_I4, V_VT(&result));
    EXPECT_EQ(-1, V_I4(&result)) << member;
    EXPECT_EQ(S_OK, Put(member, Long(processVolume == 0 ? 60 : 0)));
  }
  unsigned processAfter = 0;
  if (processKnown) {
    EXPECT_EQ(0, VoiceEngineHost::Process().GetMicrophoneVolume(&processAfter));
    EXPECT_EQ(processVolume, processAfter);
  }
  DISPPARAMS none = {};
  ASSERT_EQ(S_OK, RunContainerAudioMember(container_, kOpenAudioDevice, DISPATCH_METHOD, &none, &result));
  ASSERT_EQ(VT_BOOL, V_VT(&result));
  EXPECT_NE(VARIANT_FALSE, V_BOOL(&result));
  std::shared_ptr<VoiceEngineHost> own = ContainerVoiceEngine(container_);
  EXPECT_NE(&VoiceEngineHost::Process(), own.get());
  ASSERT_TRUE(own->IsReady());
  const int next = own->CreateChannel();
  EXPECT_GT(next, 0) << "the container holds the first channel of its engine";
  own->DeleteChannel(next);

  EXPECT_EQ(S_OK, Put(kMicrophoneVolume, Long(40)));
  unsigned engine = 0;
  EXPECT_EQ(0, own->GetMicrophoneVolume(&engine));
  EXPECT_EQ(102u, engine);  // 40 % of 255
  EXPECT_EQ(S_OK, Get(kMicrophoneVolume, &result));
  EXPECT_EQ(VT_I4, V_VT(&result));
  EXPECT_EQ(40, V_I4(&result));
  EXPECT_EQ(S_OK, Put(kSpeakerVolume, Long(100)));
  EXPECT_EQ(S_OK, Get(kSpeakerVolume, &result));
  EXPECT_EQ(100, V_I4(&result));
  EXPECT_EQ(S_OK, Put(kSpeakerVolume, Long(50)));
  EXPECT_EQ(S_OK, Get(kSpeakerVolume, &result));
  EXPECT_NEAR(50, V_I4(&result), 1);

  VariantInit(&result);
  ASSERT_EQ(S_OK, RunContainerAudioMember(container_, kCloseAudioDevice, DISPATCH_METHOD, &none, &result));
  EXPECT_NE(VARIANT_FALSE, V_BOOL(&result));
  EXPECT_EQ(&VoiceEngineHost::Process(), ContainerVoiceEngine(container_).get());
  EXPECT_FALSE(own.use_count() > 1) << "the container let its engine go";
}

// A container that goes takes its own voice engine, its channel and its
// switches with it.
TEST_F(ContainerAudioTest, ContainerTeardownClosesItsOwnEngine) {
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {};
  ASSERT_EQ(S_OK, RunContainerAudioMember(container_, kOpenAudioDevice, DISPATCH_METHOD, &none, &result));
  ASSERT_NE(VARIANT_FALSE, V_BOOL(&result));
  ASSERT_EQ(S_OK, Put(kMuteMicrophone, Bool(true)));
  ASSERT_TRUE(ContainerMutesMicrophone(window_));
  std::weak_ptr<VoiceEngineHost> own = ContainerVoiceEngine(container_);
  ASSERT_FALSE(own.expired());
  ASSERT_NE(&VoiceEngineHost::Process(), own.lock().get());
  VYNReleaseContainerSettings(container_);
  EXPECT_TRUE(own.expired()) << "the container's engine outlived it";
  EXPECT_EQ(&VoiceEngineHost::Process(), ContainerVoiceEngine(container_).get());
  EXPECT_FALSE(ContainerMutesMicrophone(window_)) << "the container's entry outlived it";
}

// The container's own voice engine gives the playout gain of its calls: a
// speaker volume above the engine's range on it goes with the call's next
// received frame. That frame is the call's like any other: it passes while
// the call is heard, and a muted call lets nothing through, not even the
// frame of the change.
TEST_F(ContainerAudioTest, TheContainersOwnEngineGivesItsCallsThePlayoutGain) {
  ASSERT_FLOAT_EQ(1.0f, VoiceEngineHost::Process().PlayoutGain()) << "the process's host has no extra gain";
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {};
  ASSERT_EQ(S_OK, RunContainerAudioMember(container_, kOpenAudioDevice, DISPATCH_METHOD, &none, &result));
  std::shared_ptr<VoiceEngineHost> own = ContainerVoiceEngine(container_);
  ASSERT_TRUE(own->IsReady());
  ASSERT_EQ(0, own->SetSpeakerVolume(255));
  ASSERT_GT(own->PlayoutGain(), 1.0f);
  SIPTransactionHolder account = MakeAccount();
  account->profile.ownerWindow = window_;
  for (int muted : {1, 0}) {
    SIPTransactionHolder call = SIPNewTransaction(account);
    call->focus = 1;
    call->muteSpeaker = muted;
    ASSERT_EQ(1, SIPRegisterMediaSession(true, call));
    std::vector<int16_t> frames[2];
    for (std::vector<int16_t>& frame : frames) {
      frame = tone_test::Sine(80, 8000, 600, 6000);
      SIPMixSpeakerFrame(call.Get(), frame.data(), 80, 8000);
    }
    for (const std::vector<int16_t>& frame : frames) {
      if (muted) {
        EXPECT_LT(tone_test::ToneLevel(frame, 8000, 600), 300) << "a muted call, the frame of the gain too";
      } else {
        EXPECT_GT(tone_test::ToneLevel(frame, 8000, 600), 3000) << "a call heard, the frame of the gain too";
      }
    }
    SIPRegisterMediaSession(false, call);
  }
  RunContainerAudioMember(container_, kCloseAudioDevice, DISPATCH_METHOD, &none, &result);
}

// VYNSetDefaultAudioDevice of a page in the container: the device goes to
// the container's voice engine (its own one here), whose answer the page
// gets as it is (-1 for a device it has not).
TEST_F(ContainerAudioTest, DefaultDevicesGoToTheContainersEngine) {
  // Choosing a device by number makes Wine's sound system open a handle of its own, once
  // per process; which run of which test meets it first depends on the order they ran in.
  AllowResourceGrowth("Wine's sound system keeps a handle from the first device choice");
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {};
  ASSERT_EQ(S_OK, RunContainerAudioMember(container_, kOpenAudioDevice, DISPATCH_METHOD, &none, &result));
  std::shared_ptr<VoiceEngineHost> own = ContainerVoiceEngine(container_);
  CVYNDispatchEx* external = CVYNDispatchEx::Create(L"VYNCC", window_, MemberListResolver, ExternalSoundDispatch,
                                                    kDispNamed | kDispNoAmbient);
  ASSERT_NE(nullptr, external);
  struct Case {
    LONG type, index;
  };
  for (const Case& c : {Case{0, -1}, Case{1, -1}, Case{1, 7}, Case{0, 0}}) {
    SCOPED_TRACE(c.index);
    LONG expected = c.type == 0 ? own->SetRecordingDevice(c.index) : own->SetPlayoutDevice(c.index);
    if (c.index == 7) {
      EXPECT_EQ(-1, expected) << "no eighth device here";
    }
    Var out;
    ASSERT_EQ(S_OK, InvokeName(external, L"VYNSetDefaultAudioDevice", DISPATCH_METHOD,
                               {Var::Int(c.type), Var::Int(c.index), Var::Int(0)}, &out));
    EXPECT_EQ(expected, V_I4(&out.v));
    EXPECT_EQ(c.index, SoundDefaultDevice(window_, c.type));
  }
  external->Release();
  RunContainerAudioMember(container_, kCloseAudioDevice, DISPATCH_METHOD, &none, &result);
}

}  // namespace
