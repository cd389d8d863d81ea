// Animated window moves: a window moved or resized with an animation,
// either by moving the window itself or by moving a snapshot of it while
// the real window waits hidden, and the four slides of notification-like
// windows built on them.
//
// Threads: the animation runs on the caller's thread; its messages are
// pumped during the animation only with kAnimatePumpMessages. Windows of
// other threads are moved asynchronously.
#pragma once

#include <windows.h>

constexpr DWORD kAnimateLayOutFirst = 0x1;      // real window laid out at the target size first
constexpr DWORD kAnimateLonger = 0x4;           // computed duration x 1.5
constexpr DWORD kAnimateExactDuration = 0x8;    // the given duration as it is
constexpr DWORD kAnimateTopmost = 0x10;
constexpr DWORD kAnimateSelf = 0x20;            // move the window itself, no snapshot
constexpr DWORD kAnimatePauseUnderMouse = 0x40;
constexpr DWORD kAnimatePumpMessages = 0x80;
constexpr DWORD kAnimateNoHints = 0x80000000;

// Milliseconds an animation takes: a given 0 means 1000; with
// kAnimateExactDuration the given one; otherwise the width change in pixels
// clamped to 175..400, times 1.5 with kAnimateLonger, at most the given.
DWORD VYNAnimationDuration(DWORD given, LONG widthChange, DWORD flags);
// The time a page gives an animated move, bounded to 5000 ms: a larger one
// and a negative one (which would read as some 49 days) take 5000.
constexpr DWORD kPageMoveLongest = 5000;
DWORD VYNBoundedPageMoveTime(LONG given);

// Moves `animated` from `start` to `target` (screen rectangles) over the
// duration, laying `real` out on size changes; ends exactly at the target.
// 0.
int VYNAnimateWindowStep(HWND animated, HWND real, HWND insertAfter, DWORD duration, DWORD flags,
                         const RECT* start, const RECT* target);
// Moves the window to the target with an animation (see the flags). 0.
int VYNAnimateWindowMove(const RECT* target, HWND window, HWND insertAfter, DWORD duration,
                         DWORD flags);

// Slides of notification-like windows. 1.
int VYNSlideOutDown(DWORD flags, HWND window);
int VYNSlideOutRight(DWORD flags, HWND window);
int VYNSlideInFromBottom(HWND window, DWORD flags);
int VYNSlideInFromRight(HWND window, DWORD flags);
