#include "media/sound_tune.h"

#include <objbase.h>

#include <cctype>
#include <cstring>

#include "media/sound_samples.h"
#include "runtime/process_log.h"

namespace {

constexpr int kDefaultDuration = 4;
constexpr int kDefaultOctave = 0;  // the table shifted right by 7 (c at 16 Hz)
constexpr int kDefaultBeats = 63;
constexpr size_t kFieldLimit = 16;  // characters of a setting or token

struct NoteName {
  const char* name;
  int frequency;  // octave 7
};
constexpr NoteName kNotes[] = {{"p", 0},     {"c", 2093},  {"c#", 2217}, {"d", 2349}, {"d#", 2489},
                               {"e", 2637},  {"f", 2794},  {"f#", 2960}, {"g", 3136}, {"g#", 3322},
                               {"a", 3520},  {"a#", 3729}, {"b", 3951}};

bool FindNote(const std::string& name, int* frequency) {
  for (const NoteName& note : kNotes) {
    if (name == note.name) {
      *frequency = note.frequency;
      return true;
    }
  }
  return false;
}

std::string Trim(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

// A setting "<letter> = value" in a header piece: the value's number, or -1
// when the piece is not that setting.
int SettingValue(const std::string& piece, char letter) {
  std::string text = Trim(piece);
  if (text.size() < 2 || std::tolower(static_cast<unsigned char>(text[0])) != letter) return -1;
  size_t at = 1;
  bool separated = false;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '=')) {
    at++;
    separated = true;
  }
  if (!separated || at >= text.size()) return -1;
  std::string digits = text.substr(at, kFieldLimit);
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  }
  return digits.size() > 6 ? 999999 : std::atoi(digits.c_str());
}

bool IsTokenChar(char c) {
  return c == '\t' || c == ' ' || (c >= '1' && c <= '8') || c == 'p' || (c >= 'a' && c <= 'g') || c == '#' ||
         c == '.';
}

// What separates notes as people write tunes: commas, semicolons and
// line ends (blanks are dropped before).
bool IsNoteSeparator(char c) { return c == ',' || c == ';' || c == '\r' || c == '\n'; }

}  // namespace

bool ParseRTTTL(const std::string& input, std::vector<TuneNote>* notes) {
  notes->clear();
  // The settings' letters are read in either case; the notes are the
  // table's, in lower case (an upper-case note is none of them).
  const std::string& text = input;
  // The name runs up to the first ":"; the settings are the pieces between
  // "," and ":" that read "d=", "o=" or "b="; the rest are the notes.
  size_t colon = text.find(':');
  std::string rest = colon == std::string::npos ? text : text.substr(colon + 1);
  int duration = 0, octave = -1, beats = 0;
  std::string body;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of(",:", start);
    if (end == std::string::npos) end = rest.size();
    std::string piece = rest.substr(start, end - start);
    int value;
    if ((value = SettingValue(piece, 'd')) >= 0) {
      duration = value;
    } else if ((value = SettingValue(piece, 'o')) >= 0) {
      octave = value;
    } else if ((value = SettingValue(piece, 'b')) >= 0) {
      beats = value;
    } else if (!Trim(piece).empty()) {
      if (!body.empty()) body += ',';
      body += piece;
    }
    start = end + 1;
  }
  // Missing or zero settings take the defaults (a zero would divide by
  // zero below); an octave outside 0..7 takes the default as well.
  if (duration <= 0) duration = kDefaultDuration;
  if (octave < 0 || octave > 7) octave = kDefaultOctave;
  if (beats <= 0) beats = kDefaultBeats;
  std::string compact;
  for (char c : body) {
    if (c != ' ') compact += c;
  }
  // One note per token between separators; a token with a character that
  // no note has (a note outside the table, as "h" or "C") makes the tune
  // silent.
  size_t at = 0;
  while (at < compact.size()) {
    size_t end = at;
    while (end < compact.size() && !IsNoteSeparator(compact[end])) end++;
    std::string token = Trim(compact.substr(at, end - at));
    at = end + 1;
    if (token.empty()) continue;
    for (char c : token) {
      if (!IsTokenChar(c)) {
        notes->clear();
        return false;
      }
    }
    if (token.size() > kFieldLimit) token.resize(kFieldLimit);
    size_t i = 0;
    int noteDuration = 0;
    while (i < token.size() && token[i] >= '1' && token[i] <= '8' && noteDuration < 1000) {
      noteDuration = noteDuration * 10 + (token[i] - '0');
      i++;
    }
    if (noteDuration == 0) noteDuration = duration;
    size_t nameStart = i;
    while (i < token.size() && (token[i] == 'p' || (token[i] >= 'a' && token[i] <= 'g') || token[i] == '#')) i++;
    std::string name = token.substr(nameStart, i - nameStart);
    int frequency = 0;
    if (name.empty() || !FindNote(name, &frequency)) {
      notes->clear();
      return false;
    }
    // The octave follows the note, the dot the octave: a dot right after
    // the note makes it dotted at the default octave (what follows the dot
    // is not read).
    int noteOctave = octave;
    if (i < token.size() && token[i] >= '4' && token[i] <= '7') {
      noteOctave = token[i] - '0';
      i++;
    }
    const bool dotted = i < token.size() && token[i] == '.';
    int ms = static_cast<int>((4000 / noteDuration) * 60.0) / beats;
    if (dotted) ms += static_cast<int>(ms * 0.5);
    notes->push_back({frequency >> (7 - noteOctave), ms});
  }
  return true;
}

TunePlayer::TunePlayer(const TunePlayRequest& request)
    : owner_(request.owner),
      device_(request.device),
      tune_(request.tune),
      repeatCount_(request.repeatCount),
      pauseMs_(request.pauseMs),
      gain_(request.gain),
      flags_((request.flags & kSoundAsynchronous) | kSoundOwnThread) {}

void TunePlayer::Stop() {
  alive_ = 0;
  stream_.Set(nullptr);
}

bool TunePlayer::Wait(LONG ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (ms >= 0 && GetTickCount() - start >= static_cast<DWORD>(ms)) return true;
    if (!alive_) return false;
    ::Sleep(1);
  }
}

void TunePlayer::PlayTone(int frequency, int durationMs) {
  AudioStreamPointer stream = stream_.Get();
  if (!stream) {
    Wait(durationMs);
    return;
  }
  SectionLock lock(stream->ToneLock());
  if (!stream->Opened() && !stream->OpenPlayback(owner_, device_)) {
    // A device that does not open plays nothing: its tones are skipped (the
    // pauses keep their time).
    return;
  }
  DWORD length = durationMs < 0 ? stream->BufferSize() : static_cast<DWORD>(durationMs + 500) * 16;
  if (length > stream->BufferSize()) length = stream->BufferSize();
  std::vector<int16_t> block(length / 2 + 1);
  SynthesizeTone(length, static_cast<int>(stream->Format().samplesPerSecond), frequency, block.data());
  AudioProcessBlock(block.data(), block.data(), length, 16, gain_, 0, nullptr);
  stream->WritePlayBuffer(length, block.data());
  stream->PlayFrom(0, durationMs < 0);
  Wait(durationMs);
  stream->Stop();
}

void TunePlayer::Play() {
  std::vector<TuneNote> notes;
  bool parsed = ParseRTTTL(tune_, &notes);
  // A tune without notes begins and ends at once (its status is 0).
  if (parsed) {
    if (device_ != kTuneDeviceBeep) stream_.Set(std::make_shared<VYNAUDIO>(1, 8000, 16, 160000, 1.0));
    InterlockedOr(&flags_, kSoundStarted);
    status_ = kSoundOk;
    running_ = 1;
    size_t next = 0;
    DWORD passes = 0;
    while (running_ && alive_) {
      if (paused_) {
        ::Sleep(10);
        continue;
      }
      if (next >= notes.size()) {
        passes++;
        if (repeatCount_ == 0 || repeatCount_ < passes) break;
        if (notes.empty() && !pauseMs_) break;  // nothing to repeat and nothing to wait
        if (pauseMs_ && !Wait(static_cast<LONG>(pauseMs_))) break;
        next = 0;
        continue;
      }
      const TuneNote& note = notes[next++];
      if (note.frequency) {
        if (device_ == kTuneDeviceBeep) {
          Beep(static_cast<DWORD>(note.frequency), static_cast<DWORD>(note.durationMs));
        } else {
          PlayTone(note.frequency, note.durationMs);
        }
      } else if (!Wait(note.durationMs)) {
        break;
      }
      InterlockedIncrement(&notesPlayed_);
    }
    running_ = 0;
  }
  const SoundEventHooks& hooks = GetSoundEventHooks();
  if (hooks.tuneFinished && (!hooks.hasContainer || hooks.hasContainer(hooks.context, owner_))) {
    hooks.tuneFinished(hooks.context, owner_, shared_from_this());
  }
}

void TunePlayer::RunThread(TunePlayer* player) {
  HRESULT ole = OleInitialize(nullptr);
  player->Play();
  if (SUCCEEDED(ole)) OleUninitialize();
}

TunePlayerPointer TunePlayerCreate(const TunePlayRequest& request) {
  auto player = std::make_shared<TunePlayer>(request);
  if (!player->thread_.Start(player, TunePlayer::RunThread, "VYNPlayRTTTLThread")) return nullptr;
  if (!player->thread_.AwaitStart(&player->alive_, &player->flags_, kSoundStarted, kSoundAsynchronous)) {
    return nullptr;
  }
  return player;
}
