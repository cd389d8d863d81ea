// Motions: frame animations played from one image that holds all frames
// side by side (horizontal) or one below the other (vertical). Splash
// windows, skin images whose description asks for one, and animated-image
// behaviours play them.
//
// A motion is a counted record; every operation first checks that the
// pointer is a live motion (writable and tagged) and does nothing for
// anything else. Frame rates and frame sizes of 0 or less are refused: such
// a motion never starts.
//
// Threads: a motion's timer is a window timer without a window, fired on
// the thread that started it; start, stop and release run there too.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/heap.h"
#include "runtime/records.h"
#include "runtime/shared_pointer.h"

constexpr char kVYNMOTIONTag[] = "+VYNMOTION";

struct VYNMOTION : TaggedRecord {
  volatile LONG references = 1;
  HWND background = nullptr;  // the splash window that carries it
  HWND window = nullptr;      // repainted for each frame
  UINT_PTR timer = 0;
  LONG x = 0, y = 0;          // inside the parent; negative centres
  LONG width = 0, height = 0;
  LONG frameWidth = 0, frameHeight = 0;
  LockedSharedPointer<GdiObjectRecord> image;
  double framesPerSecond = 0;
  LONG frameCount = 0;
  LONG interval = 0;  // milliseconds between frames
  LONG frame = 0;
  DWORD lastStep = 0;
  LONG starts = 0;
  LONG stopFrame = -1;
  LONG stopAtEnd = 0;
  LONG startPending = 1;
  LONG inverse = 0;
  LONG vertical = 0;
  POINT offset = {};

  VYNMOTION();
  ~VYNMOTION();
};

bool VYNMotionIsValid(const VYNMOTION* motion);
void VYNMotionAddRef(VYNMOTION* motion);
// Drops one reference; the record is destroyed at zero. The count left.
LONG VYNMotionRelease(VYNMOTION* motion);

// 1 when the motion's frame rate, frame size and frame count can play.
int VYNMotionCanPlay(const VYNMOTION* motion);
// The frame count of the motion's image for its orientation and frame size
// (0 without an image or with a frame size of 0 or less).
LONG VYNMotionCountFrames(const VYNMOTION* motion);

// Starts the timer (interval 1000 / frames per second, truncated). 0 when
// the motion is invalid, cannot play or already runs.
int VYNMotionStart(VYNMOTION* motion);
// One timer step at tick count `now`: nothing before the interval has
// passed; else the window is invalidated and the frame moves one on
// (backwards with inverse play), wrapping, or stopping on the last frame
// when asked. 1 when the frame changed.
int VYNMotionStep(VYNMOTION* motion, DWORD now);
// Stops the timer, shows the stop frame (when 0 or more) and updates the
// window. 1, 0 for an invalid motion.
int VYNMotionStop(VYNMOTION* motion);
int VYNMotionStopAndRelease(VYNMOTION* motion);

// Binds a motion that has a frame image to the window repainted for each
// frame: the motion gains a reference, held by the window's "VYNSPLASH"
// property (VYNMotionStop drops it), its size becomes the frame size, its
// frame count is taken from the image, and a current frame out of range
// becomes the first (the last with inverse play). 0 for an invalid motion,
// a motion without an image, or no window.
int VYNMotionAttachToWindow(VYNMOTION* motion, HWND window);
// The motion of a window bound by VYNMotionAttachToWindow, or null.
VYNMOTION* VYNMotionOfWindow(HWND window);
// Draws the current frame (alpha-blended when the image has alpha) with
// its top-left corner at (x, y) plus the motion's offsets. 0 without an
// image.
int VYNMotionPaintFrame(const VYNMOTION* motion, HDC dc, LONG x, LONG y);

// Parses an image description: a file name (macros expanded, unquoted,
// resolved), then optionally a comma and a source rectangle, and options:
// "center" (flag 1) and "motion" ("vorient", "stoponlastframe",
// "inverseplay", then after a comma frame width, frame height, frames per
// second and current frame). A motion asked for with a frame size or rate
// of 0 or less is refused (*motion stays null). 1.
// The motion asked for by the options of an image description (the text
// after its source rectangle): null without the word "motion" or when the
// frame size or rate is 0 or less.
VYNMOTION* SKINParseMotionOptions(const char* options);
int SKINParseImageSpec(std::string* file, const char* entry, RECT* source, DWORD* flags,
                       VYNMOTION** motion);
