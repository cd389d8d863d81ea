// Motions: the record, image descriptions and frame timing.
#include "ui/motion.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/window_timers.h"
#include "ui/skin_defs.h"
#include "ui/skin_image.h"

namespace {

// The timer has no window to carry the motion, so it is looked up through the data that
// VYNMotionStart stored with the timer id.
void CALLBACK MotionTimerProc(HWND window, UINT, UINT_PTR timerId, DWORD) {
  auto* motion = static_cast<VYNMOTION*>(GetW32TimerData(window, timerId));
  if (VYNMotionIsValid(motion)) VYNMotionStep(motion, GetTickCount());
}

// The position of the first comma outside double quotes, or npos.
size_t CommaOutsideQuotes(const std::string& text, size_t from = 0) {
  // Each double quote flips the state, so commas in a quoted file name don't split it: in
  // "a,b.png", 0 with its quotes the result is 9, not 2. An unpaired quote hides every comma after
  // it.
  bool quoted = false;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ',' && !quoted) return i;
  }
  return std::string::npos;
}

// StrTrim and StrUnquote edit a terminated buffer in place, hence the copy. Trimming runs first so
// that outer quotes stand at the ends of the text when StrUnquote sees it.
std::string TrimmedUnquoted(std::string text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  StrTrim(buffer.data());
  StrUnquote(buffer.data());
  return buffer.data();
}

}  // namespace

VYNMOTION::VYNMOTION() : TaggedRecord(kVYNMOTIONTag) {}

VYNMOTION::~VYNMOTION() {
  MarkDying();
  // The timer's data is a plain pointer to this motion, so the timer must go before the memory
  // does.
  KillW32TimerAndClear(&timer, nullptr);
  image.Release();
}

bool VYNMotionIsValid(const VYNMOTION* motion) {
  return IsValidRecord(motion, sizeof(VYNMOTION), kVYNMOTIONTag);
}

void VYNMotionAddRef(VYNMOTION* motion) {
  if (VYNMotionIsValid(motion)) InterlockedIncrement(&motion->references);
}

// A new motion starts with one reference, owned by its creator. A result of 0 means the pointer
// was invalid or has just been deleted; don't use it afterwards.
LONG VYNMotionRelease(VYNMOTION* motion) {
  if (!VYNMotionIsValid(motion)) return 0;
  LONG left = InterlockedDecrement(&motion->references);
  if (left == 0) delete motion;
  return left;
}

LONG VYNMotionCountFrames(const VYNMOTION* motion) {
  if (!VYNMotionIsValid(motion) || motion->frameWidth <= 0 || motion->frameHeight <= 0) return 0;
  const GdiObjectRecord* image = motion->image.Get();
  if (!image) return 0;
  // Integer division drops an incomplete frame at the end: a vertical image 130 high with frames
  // 32 high counts 4.
  return motion->vertical ? image->height / motion->frameHeight : image->width / motion->frameWidth;
}

int VYNMotionCanPlay(const VYNMOTION* motion) {
  // The last condition refuses rates above 1000, whose interval would truncate to 0 milliseconds.
  // NaN and infinity fail the finite test.
  return VYNMotionIsValid(motion) && std::isfinite(motion->framesPerSecond) &&
                 motion->framesPerSecond > 0 && motion->frameWidth > 0 && motion->frameHeight > 0 &&
                 motion->frameCount > 0 && 1000.0 / motion->framesPerSecond >= 1
             ? 1
             : 0;
}

int VYNMotionStart(VYNMOTION* motion) {
  // A non-zero timer id marks a running motion; starting again would overwrite the id and leave
  // the first timer beyond the reach of VYNMotionStop.
  if (!VYNMotionCanPlay(motion) || motion->timer) return 0;
  motion->interval = static_cast<LONG>(1000.0 / motion->framesPerSecond);
  // Counting from now gives the current frame a full interval before the first step.
  motion->lastStep = GetTickCount();
  motion->startPending = 0;
  ++motion->starts;
  // The timer adds no reference, so whoever starts a motion must keep it referenced while it runs.
  motion->timer = SetW32Timer(nullptr, 0, static_cast<UINT>(motion->interval), MotionTimerProc, motion);
  return motion->timer ? 1 : 0;
}

int VYNMotionStep(VYNMOTION* motion, DWORD now) {
  if (!VYNMotionCanPlay(motion)) return 0;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x54 gives 100.
  if (now - motion->lastStep < static_cast<DWORD>(motion->interval)) return 0;
  // This only marks the window for painting; the paint message comes later and finds the frame
  // chosen below.
  if (motion->window) InvalidateRect(motion->window, nullptr, FALSE);
  const LONG last = motion->frameCount - 1;
  const LONG end = motion->inverse ? 0 : last;
  // The end is tested only after the interval has passed, so the final frame gets its full time.
  // The timer stops here, but the window keeps its reference until VYNMotionStop.
  if (motion->stopAtEnd && motion->frame == end) {
    KillW32TimerAndClear(&motion->timer, nullptr);
    return 0;
  }
  // With 4 frames inverse play runs 3, 2, 1, 0, 3. The range comparisons also bring an
  // out-of-range frame back, as forward play does from -1 to 0.
  if (motion->inverse) {
    motion->frame = motion->frame <= 0 ? last : motion->frame - 1;
  } else {
    motion->frame = motion->frame >= last ? 0 : motion->frame + 1;
  }
  // Time restarts at the actual tick, so a late step delays the next one instead of causing a
  // catch-up: at 100 ms, a step at 130 allows the next at 230.
  motion->lastStep = now;
  return 1;
}

int VYNMotionStop(VYNMOTION* motion) {
  if (!VYNMotionIsValid(motion)) return 0;
  KillW32TimerAndClear(&motion->timer, nullptr);
  // The default of -1 leaves whatever frame was showing.
  if (motion->stopFrame >= 0) {
    motion->frame = motion->stopFrame;
    if (motion->window) InvalidateRect(motion->window, nullptr, FALSE);
  }
  if (motion->window) {
    // Paints at once, while the window property still leads to this motion.
    UpdateWindow(motion->window);
    // The window's own reference goes with its property.
    if (GetPropA(motion->window, "VYNSPLASH") == motion) {
      // The property goes before the reference, so the window can't find a destroyed motion and a
      // second stop can't drop the reference twice. If this was the last reference, the motion is
      // gone on return.
      RemovePropA(motion->window, "VYNSPLASH");
      VYNMotionRelease(motion);
    }
  }
  return 1;
}

// Drops the caller's own reference on top of the one VYNMotionStop may drop for the window, so the
// caller must hold one.
int VYNMotionStopAndRelease(VYNMOTION* motion) {
  if (!VYNMotionIsValid(motion)) return 0;
  VYNMotionStop(motion);
  VYNMotionRelease(motion);
  return 1;
}

int VYNMotionAttachToWindow(VYNMOTION* motion, HWND window) {
  if (!VYNMotionIsValid(motion) || !window || !motion->image.IsSet() || !motion->image->handle) return 0;
  VYNMotionAddRef(motion);
  motion->window = window;
  motion->width = motion->frameWidth;
  motion->height = motion->frameHeight;
  motion->frameCount = VYNMotionCountFrames(motion);
  // The frame came from the options before the image was counted: frame 9 of 4 becomes 0, or 3
  // with inverse play.
  if (motion->frame < 0 || motion->frame >= motion->frameCount) {
    motion->frame = motion->inverse && motion->frameCount > 0 ? motion->frameCount - 1 : 0;
  }
  SetPropA(window, "VYNSPLASH", motion);
  return 1;
}

VYNMOTION* VYNMotionOfWindow(HWND window) {
  auto* motion = static_cast<VYNMOTION*>(GetPropA(window, "VYNSPLASH"));
  return VYNMotionIsValid(motion) ? motion : nullptr;
}

int VYNMotionPaintFrame(const VYNMOTION* motion, HDC dc, LONG x, LONG y) {
  if (!VYNMotionIsValid(motion) || motion->frameWidth <= 0 || motion->frameHeight <= 0) return 0;
  const LockedSharedPointer<GdiObjectRecord>* image = &motion->image;
  if (!image->IsSet() || !image->Get()->handle) return 0;
  const RECT destination = {x + motion->offset.x, y + motion->offset.y, x + motion->offset.x + motion->frameWidth,
                            y + motion->offset.y + motion->frameHeight};
  // Frames lie along one axis, so only that coordinate moves: vertical frame 2 with height 32
  // starts at y 64.
  const LONG sourceX = motion->vertical ? 0 : motion->frame * motion->frameWidth;
  const LONG sourceY = motion->vertical ? motion->frame * motion->frameHeight : 0;
  SkinPaintEffect effect;
  return SKINDrawImage(&destination, motion->frameHeight, sourceX, sourceY, motion->frameWidth, effect, dc, image);
}

VYNMOTION* SKINParseMotionOptions(const char* options) {
  if (!options || !StrFindToken(options, "motion", 1)) return nullptr;
  const std::string text = options;
  auto* made = new VYNMOTION();
  made->vertical = StrFindToken(options, "vorient", 1) ? 1 : 0;
  made->stopAtEnd = StrFindToken(options, "stoponlastframe", 1) ? 1 : 0;
  made->inverse = StrFindToken(options, "inverseplay", 1) ? 1 : 0;
  // Numbers follow the first comma, so the text must start past any source rectangle. Each further
  // number is read only if the one before ended right at a comma; the rest keep their default of
  // 0, so "motion, 32, 32" has no rate and is refused below.
  size_t numbers = CommaOutsideQuotes(text);
  if (numbers != std::string::npos) {
    const char* p = text.c_str() + numbers + 1;
    char* end = nullptr;
    made->frameWidth = strtol(p, &end, 10);
    if (end && *end == ',') made->frameHeight = strtol(end + 1, &end, 10);
    // strtod accepts "nan" and "inf", which is why the check below tests for a finite rate.
    if (end && *end == ',') made->framesPerSecond = strtod(end + 1, &end);
    if (end && *end == ',') made->frame = strtol(end + 1, &end, 10);
  }
  // A motion that could never play is refused.
  if (made->frameWidth <= 0 || made->frameHeight <= 0 || !std::isfinite(made->framesPerSecond) ||
      made->framesPerSecond <= 0) {
    delete made;
    return nullptr;
  }
  made->width = made->frameWidth;
  made->height = made->frameHeight;
  return made;
}

int SKINParseImageSpec(std::string* file, const char* entry, RECT* source, DWORD* flags,
                       VYNMOTION** motion) {
  if (motion) *motion = nullptr;
  if (source) SetRectEmpty(source);
  if (flags) *flags = 0;
  std::vector<char> stripped(entry ? entry : "", entry ? entry + strlen(entry) : nullptr);
  stripped.push_back(0);
  SKINStripCSSUrl(stripped.data());
  std::string text = stripped.data();

  // Without a comma the whole text is the file name. Splitting before macros are expanded keeps a
  // comma in a macro's value inside the name.
  size_t comma = CommaOutsideQuotes(text);
  std::string name = text.substr(0, comma);
  std::string rest = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  if (file) {
    char* buffer = static_cast<char*>(MemAlloc(name.size() + 1));
    memcpy(buffer, name.data(), name.size());
    buffer = ExpandMacros(buffer, nullptr, nullptr, kMacroExpandGrow);
    std::string expanded = TrimmedUnquoted(buffer ? buffer : "");
    MemFree(buffer);
    size_t room = expanded.size() + kPathSpareRoom + 1;
    char* path = static_cast<char*>(MemAlloc(room));
    memcpy(path, expanded.data(), expanded.size());
    ResolvePath(&path, &room, nullptr);
    *file = path;
    MemFree(path);
  }

  std::string options = TrimmedUnquoted(rest);
  // A leading digit marks a source rectangle, since the option words start with letters; the
  // options then continue where SKINParseRect stopped.
  if (!options.empty() && isdigit(static_cast<unsigned char>(options[0]))) {
    RECT rect = {};
    const char* after = SKINParseRect(options.c_str(), &rect);
    if (source) *source = rect;
    options = after ? after : "";
  }
  if (StrFindToken(options.c_str(), "center", 1) && flags) *flags |= 1;
  if (!motion) return 1;

  *motion = SKINParseMotionOptions(options.c_str());
  return 1;
}
