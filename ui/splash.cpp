// Splash windows: a motion drawn over a container window by its own thread.
#include "ui/splash.h"

#include <memory>

#include "runtime/scoped_handle.h"
#include "ui/motion.h"
#include "ui/skin_image.h"

namespace {

// Plays a skin's animated image over a container window while that window's own thread may be
// busy. VYNShowSplashWithSkin fills a motion from the skin and hands it to SplashThread, which
// creates the two child windows, subclasses them with SplashProc, stores the motion in a window
// property and pumps messages. From then on VYNLayoutSplash and VYNHideSplash find the windows
// through their control ids. Destroying the background window posts the quit message that ends the
// thread.
constexpr char kPreviousProcProp[] = "VYNSPLASH::PROC";

// Registered by name, so a sender registering the same text gets the same number. DestroyWindow
// works only on the window's own thread, and this message carries the request there.
UINT DestroyMessage() {
  static UINT message = RegisterWindowMessageA("CMSG_DESTROYWND");
  return message;
}

HWND MotionWindowOf(HWND window) {
  HWND background = GetDlgItem(window, kSplashBackgroundId);
  return background ? GetDlgItem(background, kSplashMotionId) : nullptr;
}

LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before the switch because WM_NCDESTROY removes the property, while the call at the end
  // still needs the procedure.
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, kPreviousProcProp));
  if (message == DestroyMessage()) {
    DestroyWindow(window);
    return 0;
  }
  switch (message) {
    case WM_PAINT:
      if (GetDlgCtrlID(window) == kSplashMotionId) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        VYNMotionPaintFrame(VYNMotionOfWindow(window), dc, 0, 0);
        EndPaint(window, &paint);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // Claims the background as erased, so no blank frame flashes between two pictures.
      if (GetDlgCtrlID(window) == kSplashMotionId) return 1;
      break;
    case WM_DESTROY:
      if (GetDlgCtrlID(window) == kSplashMotionId) {
        // The motion's timer belongs to this thread: it stops here.
        if (VYNMOTION* motion = VYNMotionOfWindow(window)) VYNMotionStop(motion);
      } else {
        // The background gets WM_DESTROY before its child, but the loop sees the quit only after
        // DestroyWindow returns, so the motion window still stops its motion.
        PostQuitMessage(0);
      }
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(window, kPreviousProcProp);
      RemovePropA(window, kSplashProp);
      break;
  }
  return CallWindowProcA(previous, window, message, wParam, lParam);
}

void Subclass(HWND window) {
  // Stored first: SplashProc looks it up on the first message it gets.
  SetPropA(window, kPreviousProcProp,
           reinterpret_cast<HANDLE>(GetWindowLongPtrA(window, GWLP_WNDPROC)));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SplashProc));
}

struct SplashStart {
  HWND window;
  VYNMOTION* motion;  // one reference, the thread's
};

DWORD WINAPI SplashThread(void* parameter) {
  // Takes over the heap block and frees it on whichever path the thread ends.
  std::unique_ptr<SplashStart> start(static_cast<SplashStart*>(parameter));
  VYNMOTION* motion = start->motion;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HWND background = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "",
                                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                    0, 0, start->window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSplashBackgroundId)),
                                    instance, nullptr);
  HWND motionWindow =
      background ? CreateWindowExA(WS_EX_TOPMOST, "STATIC", "",
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                   0, 0, background,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSplashMotionId)),
                                   instance, nullptr)
                 : nullptr;
  if (!motionWindow) {
    if (background) DestroyWindow(background);
    VYNMotionRelease(motion);
    return 0;
  }
  SetPropA(background, kSplashProp, reinterpret_cast<HANDLE>(1));
  Subclass(background);
  RedrawWindow(background, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  SetPropA(motionWindow, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
  Subclass(motionWindow);
  // The motion window's property holds the thread's reference.
  motion->background = background;
  motion->window = motionWindow;
  SetPropA(motionWindow, kSplashProp, motion);
  // Both windows were created with no size; the layout finds the motion only once the property
  // above links it to its window.
  VYNLayoutSplash(start->window);
  VYNMotionStart(motion);
  MSG message;
  // Ends on 0 for the quit message and on -1 for an error.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

}  // namespace

int VYNShowSplashWithSkin(HWND window, VYNBASESKIN* skin) {
  // Keeps the looked-up skin held until the function returns, since skin is then a bare pointer
  // into it.
  LockedSharedPointer<VYNBASESKIN> own;
  if (!skin) {
    SKINGetWindowSkin(GetAncestor(window, GA_ROOT), &own);
    skin = own.Get();
  }
  if (!window || SkinIsInactive(skin)) return 0;
  // The mark and the hidden child stay even when 0 is returned below, so VYNHideSplash is needed
  // after that result too.
  SetPropA(window, kSplashProp, reinterpret_cast<HANDLE>(1));
  if (HWND embedding = FindWindowExA(window, nullptr, "Shell Embedding", nullptr)) {
    ShowWindow(embedding, SW_HIDE);
  }
  if (GetDlgItem(window, kSplashBackgroundId)) return 0;

  auto* motion = new VYNMOTION();
  motion->x = skin->splashPosition.x;
  motion->y = skin->splashPosition.y;
  motion->frameWidth = skin->splashSize.cx;
  motion->frameHeight = skin->splashSize.cy;
  motion->width = motion->frameWidth;
  motion->height = motion->frameHeight;
  motion->framesPerSecond = skin->splashFramesPerSecond;
  motion->stopAtEnd = skin->splashStopAtFirstFrame;
  motion->vertical = skin->splashOrientation;
  SkinPart& part = skin->splashImage;
  if (!part.image.Get() || !part.image.Get()->handle) {
    SKINLoadPartImage(&part, skin, &part.image, part.file.Text(), 0);
  }
  motion->image = part.image;
  motion->frameCount = VYNMotionCountFrames(motion);
  // Frame rates and sizes of 0 or less never play.
  if (!VYNMotionCanPlay(motion)) {
    VYNMotionRelease(motion);
    return 0;
  }
  // Whole milliseconds per frame, fraction dropped: 30 frames per second give 33.
  motion->interval = static_cast<LONG>(1000.0 / motion->framesPerSecond);
  auto* start = new SplashStart{window, motion};
  // Once the thread runs, start and motion belong to it and must not be touched here; if creation
  // fails, both are freed below. Closing the handle on return does not stop the thread.
  ScopedHandle thread(CreateThread(nullptr, 0, SplashThread, start, 0, nullptr));
  if (!thread.IsValid()) {
    delete start;
    VYNMotionRelease(motion);
    return 0;
  }
  return 1;
}

int VYNShowSplash(HWND window) { return VYNShowSplashWithSkin(window, nullptr); }

int VYNLayoutSplash(HWND window) {
  HWND background = GetDlgItem(window, kSplashBackgroundId);
  HWND motionWindow = MotionWindowOf(window);
  VYNMOTION* motion = motionWindow ? VYNMotionOfWindow(motionWindow) : nullptr;
  if (!motion) return 0;
  RECT client = {};
  GetClientRect(window, &client);
  LONG width = client.right, height = client.bottom;
  if (width < motion->width || height < motion->height) return 0;
  // The windows live on the splash thread; the asynchronous flag posts the change instead of
  // making another thread wait for it.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
  SetWindowPos(background, nullptr, 0, 0, width, height, flags);
  // A client width of 800 and a frame of 200 put x at 300.
  LONG x = motion->x < 0 ? width / 2 - motion->frameWidth / 2 : motion->x;
  LONG y = motion->y < 0 ? height / 2 - motion->frameHeight / 2 : motion->y;
  SetWindowPos(motionWindow, nullptr, x, y, motion->width, motion->height, flags);
  return 1;
}

int VYNHideSplash(HWND window) {
  RemovePropA(window, kSplashProp);
  if (HWND background = GetDlgItem(window, kSplashBackgroundId)) {
    if (GetWindowThreadProcessId(background, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(background);
    } else {
      PostMessageA(background, DestroyMessage(), 0, 0);
    }
  }
  if (HWND embedding = FindWindowExA(window, nullptr, "Shell Embedding", nullptr)) {
    ShowWindow(embedding, SW_SHOW);
  }
  return 1;
}
