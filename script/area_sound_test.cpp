// The sound area driven from page script on the platform's JScript engine,
// over the null sound device; files are checked with the host's sox.
#include "script/area_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/sound_device.h"
#include "media/sound_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/macro_table.h"
#include "script/class_test_util.h"
#include "script/handle_object.h"
#include "script/jscript_test_host.h"
#include "script/page_script_test_util.h"
#include "script/script_classes.h"
#include "script/vyncc_object.h"
#include "testing/peer_skip.h"

namespace {

using page_script_test::Literal;

// Drives the sound members the way a page does: expressions run in a JScript engine where
// "external" is a dispatch object over ExternalSoundDispatch, and the answers come back as text to
// compare. The fixture puts the null sound device in place, so played bytes can be collected and
// recording hears a set tone. Array answers hold the status code first and, after a successful
// play or record, a handle object second; page variables such as p and r carry these handles from
// call to call. Teardown closes the script host before it releases the dispatch object, and leaves
// COM last.
class SoundAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    InstallSoundArea();
    SetSoundDeviceLayer(GetNullSoundDevice());
    GetNullSoundDevice()->SetCaptureTone(600, 10000);
    ASSERT_TRUE(host_.Open()) << "no JScript engine";
    external_ = CVYNDispatchEx::Create(L"VYNCC", nullptr, MemberListResolver, ExternalSoundDispatch,
                                       kDispNamed | kDispNoAmbient);
    host_.AddItem(L"external", external_);
    // Array answers arrive as safe arrays, which JScript reads only through VBArray. R joins one
    // into text with bars for a single comparison; A gives a script array whose items can be
    // indexed.
    host_.Run(L"function R(a) { return new VBArray(a).toArray().join('|'); }"
              L"function A(a) { return new VBArray(a).toArray(); }");
  }
  void TearDown() override {
    // The host goes first, so that the page's own references to external and to handles end while
    // the object and COM are still there.
    host_.Close();
    if (external_) external_->Release();
    SetSoundDeviceLayer(nullptr);
    GetNullSoundDevice()->SetCaptureSilence();
    for (const std::string& path : paths_) DeleteFileA(path.c_str());
    CoUninitialize();
  }
  // The path is noted for deletion as soon as it is handed out, so a test that stops halfway
  // leaves no file behind.
  std::string Path(const char* stem) {
    paths_.push_back(host_tools::TempFilePath(stem) + ".wav");
    return paths_.back();
  }
  std::wstring Text(const std::wstring& expression) { return host_.Text(expression); }
  // Closes the handle object a script expression names.
  void CloseScriptHandle(const std::wstring& expression) {
    // Closes from the host's side, without a sound member: the script value is turned into its
    // handle record and that is closed. The tests then look at SoundObjectCount to see that the
    // table entry went with it.
    VARIANT value;
    ASSERT_TRUE(host_.Run(expression, &value, true));
    HandlePointer record;
    VYNGetHandleObject(&value, &record);
    EXPECT_EQ(1, VYNCloseHandleObject(true, record));
    VariantClear(&value);
  }
  // Reports the failing script text itself, and returns the result so that a test can stop when
  // later lines need the variables it sets. The text is narrowed character by character, which
  // suits plain ASCII code.
  bool Run(const std::wstring& code) {
    bool ok = host_.Run(code);
    EXPECT_TRUE(ok) << std::string(code.begin(), code.end());
    return ok;
  }

  JScriptHost host_;
  CVYNDispatchEx* external_ = nullptr;
  std::vector<std::string> paths_;
};

TEST_F(SoundAreaTest, CallsAreCheckedByKindAndCount) {
  Var out;
  // Eight arguments are one too few for VYNPlaySound, which the other tests call with nine.
  // VYNBeep is likewise refused with two and accepted with three further down.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeName(external_, L"VYNPlaySound", DISPATCH_METHOD,
                       {Var::Int(0), Var::Int(0), Var::Int(0), Var::Int(0), Var::Int(0), Var::Int(0), Var::Int(0),
                        Var::Int(0)},
                       &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeName(external_, L"VYNBeep", DISPATCH_METHOD, {Var::Int(440), Var::Int(10)}, &out));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeName(external_, L"VYNStopRTTTL", DISPATCH_PROPERTYGET, {}, &out));
  // Values that are no handles of the right kind fail without harm.
  EXPECT_EQ(L"2", Text(L"external.VYNPauseSound(12)"));
  EXPECT_EQ(L"2", Text(L"R(external.VYNStopSound('x'))"));
  EXPECT_EQ(L"2", Text(L"external.VYNStopRTTTL(null)"));
  EXPECT_EQ(L"2", Text(L"R(external.VYNQueryAudioDevices(3, 0))"));
  EXPECT_EQ(L"2", Text(L"R(external.VYNOpenMixer(99))"));
  EXPECT_EQ(L"2", Text(L"external.VYNCloseMixer(0)"));
  EXPECT_EQ(L"502", Text(L"external.VYNSetSoundPassword('C:\\\\a.mp3', '', 'pw')"));
  EXPECT_EQ(L"2", Text(L"R(external.VYNGetSoundInfo('C:\\\\nothing-here.wav', 0))"));
  EXPECT_EQ(L"2", Text(L"R(external.VYNPlaySound(null, -1, 'C:\\\\a.ogg', '', 0, 0, 0, 1.0, 0))"));
  // Without a voice-engine host the default device is stored and 2 answered.
  EXPECT_EQ(L"2", Text(L"external.VYNSetDefaultAudioDevice(1, 2, 0)"));
  EXPECT_EQ(2, SoundDefaultDevice(nullptr, 1));
  // Setting -1 puts the stored default back to the value that means none, so the 2 set above does
  // not stay behind for later tests.
  EXPECT_EQ(L"2", Text(L"external.VYNSetDefaultAudioDevice(1, -1, 0)"));
  EXPECT_EQ(L"0", Text(L"A(external.VYNQueryPreferredAudioDevices())[0]"));
  // Either answer passes, so the test does not depend on whether the machine can sound a beep.
  std::wstring beep = Text(L"external.VYNBeep(440, 5, 'ignored')");
  EXPECT_TRUE(beep == L"0" || beep == L"2") << std::string(beep.begin(), beep.end());
}

// Default devices are kept per container window; a window that is gone is
// forgotten when the next default is set.
TEST_F(SoundAreaTest, DefaultDevicesOfAGoneWindowAreForgotten) {
  auto setDefault = [](HWND window, int index) {
    CVYNDispatchEx* object = CVYNDispatchEx::Create(L"VYNCC", window, MemberListResolver, ExternalSoundDispatch,
                                                    kDispNamed | kDispNoAmbient);
    ASSERT_NE(nullptr, object);
    Var out;
    EXPECT_EQ(S_OK, InvokeName(object, L"VYNSetDefaultAudioDevice", DISPATCH_METHOD,
                               {Var::Int(1), Var::Int(index), Var::Int(0)}, &out));
    object->Release();
  };
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND live = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(gone && live);
  setDefault(gone, 3);
  EXPECT_EQ(3, SoundDefaultDevice(gone, 1));
  // The order counts: the window must be gone before the next default is set, because it is that
  // call which drops its entry.
  DestroyWindow(gone);
  setDefault(live, 4);
  EXPECT_EQ(-1, SoundDefaultDevice(gone, 1)) << "the gone window's entry went";
  EXPECT_EQ(4, SoundDefaultDevice(live, 1));
  DestroyWindow(live);
  // The same step clears up after the test: live is destroyed by now, so this call drops its
  // entry, and the -1 leaves no default for the null window.
  setDefault(nullptr, -1);
  EXPECT_EQ(-1, SoundDefaultDevice(live, 1));
}

TEST_F(SoundAreaTest, PlaysInfoAndPasswordsOfSoxFiles) {
  std::string path = Path("area_sox");
  if (!sound_test::SoxSine(path, 16000, 16, 2, 0.2, 500)) VYNCC_PEER_MISSING() << "no host sox";
  // The numbers follow from the file: 2 channels of 16 bits make 4 bytes a frame, 16000 frames a
  // second make 64000 bytes, and 0.2 seconds are 200 ms. The last two items are the password flag
  // and the info text, empty here.
  EXPECT_EQ(L"0|1|2|16000|64000|4|16|200|false|", Text(L"R(external.VYNGetSoundInfo(" + Literal(path) + L", 0))"));
  GetNullSoundDevice()->CollectPlayed();
  ASSERT_TRUE(Run(L"var p = A(external.VYNPlaySound(null, -1, " + Literal(path) +
                  L", '', 0, 0, 0, 1.0, 0));"));
  EXPECT_EQ(L"0", Text(L"p[0]"));
  EXPECT_EQ(L"object", Text(L"typeof p[1]"));
  std::vector<uint8_t> played;
  SoundFormat format;
  GetNullSoundDevice()->TakePlayed(&played, &format);
  // 0.2 seconds at 16000 Hz are 3200 frames of 4 bytes, 12800 bytes, so the clip was played whole
  // and nothing was added.
  EXPECT_EQ(12800u, played.size());
  EXPECT_EQ(L"0", Text(L"external.VYNPauseSound(p[1])"));
  EXPECT_EQ(L"0", Text(L"external.VYNSetSoundPosition(p[1], 10)"));
  // Stopping a player also closes its handle, which is why the resume after it answers 2. Tunes
  // behave differently, as their own test shows.
  EXPECT_EQ(L"0", Text(L"R(external.VYNStopSound(p[1]))"));
  EXPECT_EQ(L"2", Text(L"external.VYNResumeSound(p[1])"));  // closed
  // A password, then the info text under it.
  EXPECT_EQ(L"0", Text(L"external.VYNSetSoundPassword(" + Literal(path) + L", '', 'pw')"));
  EXPECT_EQ(L"true|1234567890", Text(L"A(external.VYNGetSoundInfo(" + Literal(path) + L", 0)).slice(8).join('|')"));
  // A wrong password answers 501, for changing the text here and for playing below, whereas 2
  // stands for a bad handle or file.
  EXPECT_EQ(L"501", Text(L"R(external.VYNSetSoundInfo(" + Literal(path) + L", 'no', 'text', 0))"));
  EXPECT_EQ(L"0", Text(L"R(external.VYNSetSoundInfo(" + Literal(path) + L", 'pw', 'Olá', 0))"));
  EXPECT_EQ(L"Olá", Text(L"A(external.VYNGetSoundInfo(" + Literal(path) + L", 0))[9]"));
  EXPECT_EQ(L"501", Text(L"R(external.VYNPlaySound(null, -1, " + Literal(path) + L", 'no', 0, 0, 0, 1.0, 1))"));
  ASSERT_TRUE(Run(L"var q = A(external.VYNPlaySound(null, -1, " + Literal(path) + L", 'pw', 0, 0, 0, 1.0, 0));"));
  EXPECT_EQ(L"0", Text(L"q[0]"));
  CloseScriptHandle(L"q[1]");
  EXPECT_EQ(0u, SoundObjectCount());
  // The file still reads in sox with its true length.
  std::string soxi = sound_test::Host("soxi -s " + sound_test::Quoted(path));
  // soxi may be absent on the host, and then this check is passed over. 3200 is the frame count
  // from before the password was set, so the protected file still states its true length to other
  // programs.
  if (!soxi.empty()) {
    EXPECT_EQ("3200", soxi);
  }
}

TEST_F(SoundAreaTest, RecordsStopsSavesAndPlaysTheRecordedSound) {
  std::string path = Path("area_record");
  std::string saved = Path("area_saved");
  ASSERT_TRUE(Run(L"var r = A(external.VYNRecordSound(-1, 0, 1, 8000, 16, " + Literal(path) +
                  L", 'pw', 1.0, 0));"));
  EXPECT_EQ(L"0", Text(L"r[0]"));
  EXPECT_EQ(L"2", Text(L"external.VYNPauseSound(r[1])"));  // a recorder is no player
  // 400 ms at 8000 Hz, 16 bits and one channel come to about 6400 bytes; the size check below asks
  // for more than 3200, which leaves room for a slow start.
  Sleep(400);
  // Stopping a recorder answers a second item, the recorded sound. It is this new handle that can
  // be saved and played; the recorder's own is refused two lines on.
  ASSERT_TRUE(Run(L"var s = A(external.VYNStopSound(r[1]));"));
  EXPECT_EQ(L"0", Text(L"s[0]"));
  EXPECT_EQ(L"0", Text(L"external.VYNSaveRawSound(s[1], " + Literal(saved) + L", 0)"));
  EXPECT_EQ(L"2", Text(L"external.VYNSaveRawSound(r[1], " + Literal(saved) + L", 0)"));
  // The file and the saved sound hold the same audio.
  std::string recorded = sound_test::ReadFile(path), copy = sound_test::ReadFile(saved);
  ASSERT_GT(recorded.size(), 44u + 4114 + 3200);
  EXPECT_EQ(recorded, copy);
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(saved.c_str(), &info));
  // No password was given when saving, yet the copy still answers to the one set at the start of
  // the recording.
  EXPECT_EQ(1, WAVCheckSoundPassword("pw", info.payload, 1, 8000, 16));
  std::string soxi = sound_test::Host("soxi -r " + sound_test::Quoted(saved) + "; soxi -c " +
                                      sound_test::Quoted(saved));
  if (!soxi.empty()) {
    EXPECT_EQ("8000\n1", soxi);
  }
  // The recorded sound plays back.
  GetNullSoundDevice()->CollectPlayed();
  EXPECT_EQ(L"0", Text(L"A(external.VYNPlaySound(s[1], -1, '', '', 0, 0, 0, 1.0, 0))[0]"));
  std::vector<uint8_t> played;
  SoundFormat format;
  GetNullSoundDevice()->TakePlayed(&played, &format);
  // Besides the samples the protected file holds 44 and 4114 bytes, so what is left of its size
  // must equal the bytes played. The recorded sound plays from its handle with an empty password.
  EXPECT_EQ(recorded.size() - 44 - 4114, played.size());
  CloseScriptHandle(L"s[1]");
  EXPECT_EQ(0u, SoundObjectCount());
}

TEST_F(SoundAreaTest, TunesPlayAndStopWithoutClosingTheHandle) {
  GetNullSoundDevice()->CollectPlayed();
  ASSERT_TRUE(Run(L"var t = A(external.VYNPlayRTTTL(0, -1, 'x:d=16,o=5,b=240:a', '', 0, 0, 0, 1.0, 0));"));
  EXPECT_EQ(L"0", Text(L"t[0]"));
  std::vector<uint8_t> played;
  SoundFormat format;
  GetNullSoundDevice()->TakePlayed(&played, &format);
  // At 240 beats a minute a quarter note lasts 250 ms and a sixteenth 62.5 ms, which is 500
  // samples or 1000 bytes at 8000 Hz. The test asks for 800 bytes, the 400 samples that are
  // measured next. The note a in octave 5 is 880 Hz, twice the 440 Hz of octave 4.
  ASSERT_GE(played.size(), 800u);
  EXPECT_NEAR(880, sound_test::DominantFrequency(reinterpret_cast<const int16_t*>(played.data()), 400, 8000,
                                                 500, 1500),
              20);
  EXPECT_EQ(L"0", Text(L"external.VYNStopRTTTL(t[1])"));
  EXPECT_EQ(L"0", Text(L"external.VYNPauseRTTTL(t[1])"));  // still open
  EXPECT_EQ(L"0", Text(L"external.VYNResumeRTTTL(t[1])"));
  EXPECT_EQ(L"2", Text(L"R(external.VYNPlayRTTTL(0, -1, 'x:d=4,o=5,b=100:h', '', 0, 0, 0, 1.0, 0))"));
  // Upper-case notes are none of the table's.
  EXPECT_EQ(L"2", Text(L"R(external.VYNPlayRTTTL(0, -1, 'x:d=16,o=5,b=240:A', '', 0, 0, 0, 1.0, 0))"));
  CloseScriptHandle(L"t[1]");
  // The tune text is expanded for macros.
  ASSERT_EQ(1, DefineMacro("tunenotes", "a"));
  GetNullSoundDevice()->CollectPlayed();
  ASSERT_TRUE(Run(L"var m = A(external.VYNPlayRTTTL(0, -1, 'x:d=16,o=5,b=240:%tunenotes%', '', 0, 0, 0, 1.0, 0));"));
  EXPECT_EQ(L"0", Text(L"m[0]"));
  GetNullSoundDevice()->TakePlayed(&played, &format);
  ASSERT_GE(played.size(), 800u);
  EXPECT_NEAR(880, sound_test::DominantFrequency(reinterpret_cast<const int16_t*>(played.data()), 400, 8000,
                                                 500, 1500),
              20);
  CloseScriptHandle(L"m[1]");
  EXPECT_EQ(0u, SoundObjectCount());
}

TEST_F(SoundAreaTest, DeviceListsHaveTenItemsPerDevice) {
  for (int type = 0; type <= 2; type++) {
    ASSERT_TRUE(Run(L"var d = A(external.VYNQueryAudioDevices(" + std::to_wstring(type) + L", 0));"));
    std::wstring code = Text(L"d[0]");
    // For a type without devices the answer is 104 alone, with no list after it. The test accepts
    // that, so it also runs on a machine without sound hardware.
    if (code == L"104") {
      EXPECT_EQ(L"1", Text(L"d.length"));
      continue;
    }
    EXPECT_EQ(L"0", code);
    EXPECT_EQ(L"10", Text(L"A(d[1]).length"));
    EXPECT_EQ(L"0", Text(L"A(d[1])[0]"));
    EXPECT_EQ(L"string", Text(L"typeof A(d[1])[5]"));
  }
}

// An audio meter on a sound player's handle shows the level of what plays,
// and an audio scope on it reads what plays from the stream's ring, sized to
// the scope's window; anything that is no audio source shows level 0 and
// leaves the window silent.
TEST_F(SoundAreaTest, MetersAndScopesReadAPlayingSound) {
  std::string path = Path("area_meter");
  if (!sound_test::SoxSine(path, 8000, 16, 1, 2.0, 500)) VYNCC_PEER_MISSING() << "no host sox";
  ASSERT_TRUE(Run(L"var m = A(external.VYNPlaySound(null, -1, " + Literal(path) + L", '', 0, 0, 0, 1.0, 1));"));
  ASSERT_EQ(L"0", Text(L"m[0]"));
  VARIANT handle;
  ASSERT_TRUE(host_.Run(L"m[1]", &handle, true));
  constexpr DWORD kWindow = 512;  // 256 samples: 32 ms
  // Must come before the first capture, as it sizes the stream's ring to the window and empties
  // it.
  AudioSourcePrepare(handle, "BOTH", kWindow);
  LONG level = 0;
  std::vector<int16_t> window(kWindow / 2, 0);
  bool came = false;
  // Level and window are polled apart, since either may come first. 100 rounds of 20 ms add up to
  // the 2 seconds that the clip lasts.
  for (int i = 0; i < 100 && (level == 0 || !came); i++) {
    Sleep(20);
    if (level == 0) level = AudioSourceLevel(handle, "OUTPUT");
    if (!came) came = AudioSourceCapture(handle, "BOTH", reinterpret_cast<BYTE*>(window.data()), kWindow, 16);
  }
  EXPECT_GT(level, 10);
  EXPECT_LE(level, 99);
  ASSERT_TRUE(came) << "nothing played reached the scope's window";
  // 256 samples at 8000 Hz tell frequencies apart in steps of about 31 Hz, hence the wide
  // tolerance of 40.
  EXPECT_NEAR(500, sound_test::DominantFrequency(window.data(), window.size(), 8000, 100, 3000), 40);
  VARIANT number;
  VariantInit(&number);
  V_VT(&number) = VT_I4;
  V_I4(&number) = 12;
  EXPECT_EQ(0, AudioSourceLevel(number, "OUTPUT"));
  // Filled with 7 so that the zeros expected below can only come from the capture call, which has
  // to write silence even when it answers false.
  std::vector<int16_t> none(kWindow / 2, 7);
  EXPECT_FALSE(AudioSourceCapture(number, "BOTH", reinterpret_cast<BYTE*>(none.data()), kWindow, 16));
  EXPECT_EQ(std::vector<int16_t>(kWindow / 2, 0), none);
  EXPECT_EQ(L"0", Text(L"R(external.VYNStopSound(m[1]))"));
  VariantClear(&handle);
}

}  // namespace
