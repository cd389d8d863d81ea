// Skin images: saving through GDI+, capturing a window with its pages, and
// the screen shot the user marks with the mouse.
#include "ui/skin_image.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/charset.h"
#include "runtime/heap.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_draw.h"
#include "ui/skin_image_internal.h"

// Returns the encoder's index in the GDI+ list, or -1 when there is none or the list cannot be
// read. Index 0 is a valid result, so callers must test for a negative value.
int SKINGetEncoderClsid(const wchar_t* mimeType, CLSID* out) {
  if (!mimeType || !out) return -1;
  UINT count = 0, size = 0;
  // The size is in bytes and exceeds count * sizeof(ImageCodecInfo), because GDI+ places the
  // strings the entries point to in the same block. Allocating by count alone would be too small.
  if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) {
    return -1;
  }
  auto* codecs = static_cast<Gdiplus::ImageCodecInfo*>(MemAlloc(size));
  int index = -1;
  if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs) == Gdiplus::Ok) {
    for (UINT i = 0; i < count; ++i) {
      if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, mimeType) == 0) {
        *out = codecs[i].Clsid;
        index = static_cast<int>(i);
        break;
      }
    }
  }
  // The class id was copied out by value, so nothing the caller holds points into this block.
  MemFree(codecs);
  return index;
}

// Picks the encoder by the file's extension and returns 1 only when the file was written. The
// table is matched exactly after lowering the case: "JPG" is accepted, but "jpeg" and "tiff" have
// no entry and give 0.
int SKINSaveImageToFile(const char* path, SkinGdipImage* image) {
  if (!path || !image || !image->image) return 0;
  static const struct {
    const char* extension;
    const wchar_t* mime;
  } kEncoders[] = {{"bmp", L"image/bmp"}, {"jpg", L"image/jpeg"}, {"gif", L"image/gif"},
                   {"tif", L"image/tiff"}, {"png", L"image/png"}};
  std::string extension = SkinLowerExtension(path);
  const wchar_t* mime = nullptr;
  for (const auto& entry : kEncoders) {
    if (extension == entry.extension) mime = entry.mime;
  }
  CLSID encoder;
  if (!mime || SKINGetEncoderClsid(mime, &encoder) < 0) return 0;
  wchar_t* widePath = AnsiToWideAlloc(path, 0);
  // The GDI+ status stays in the image for the caller to read after a 0; the refusals above leave
  // it untouched.
  image->status = Gdiplus::DllExports::GdipSaveImageToFile(
      static_cast<Gdiplus::GpImage*>(image->image), widePath, &encoder, nullptr);
  MemFree(widePath);
  return image->status == Gdiplus::Ok ? 1 : 0;
}

namespace {

// Passed through the window enumeration, so that each callback paints into the same memory DC.
struct CaptureRecord {
  HWND captured;
  HDC memory;
  // In screen coordinates; the callback subtracts its corner to place each page inside the bitmap.
  RECT capturedRect;
  LONG stop;
};

// Paints the page of one window, if the host supplies a browser object for it. Windows that are
// empty or have no page are passed over, and the enumeration still goes on to the next.
BOOL CALLBACK SKINCaptureChildWindow(HWND window, LPARAM parameter) {
  CaptureRecord* capture = reinterpret_cast<CaptureRecord*>(parameter);
  RECT client;
  if (!GetClientRect(window, &client) || IsRectEmpty(&client)) return !capture->stop;
  HBITMAP bitmap = SKINCreateCompatibleBitmap(client.bottom, capture->memory, client.right);
  if (!bitmap) return !capture->stop;
  LockedSharedPointer<GdiObjectRecord> holder;
  // The holder is declared before the memory DC and so is destroyed after it: GDI cannot delete a
  // bitmap that is still selected into a DC.
  GdiObjectRecord::CreateShared(&holder, bitmap);
  ScopedBitmapDC memory(capture->memory, bitmap);
  SkinHostHooks hooks = SKINGetHostHooks();
  IUnknown* browser = hooks.browserObject ? hooks.browserObject(hooks.context, window) : nullptr;
  if (browser) {
    RECT rect = client;
    if (SUCCEEDED(OleDraw(browser, DVASPECT_CONTENT, memory.get(), &rect))) {
      RECT screen;
      GetWindowRect(window, &screen);
      // A page at screen x 300 in a captured window that starts at 200 lands at x 100 of the
      // bitmap.
      LONG x = screen.left - capture->capturedRect.left;
      LONG y = screen.top - capture->capturedRect.top;
      BitBlt(capture->memory, x, y, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    }
    browser->Release();
  }
  return !capture->stop;
}

}  // namespace

// The caller owns the returned bitmap. Null means a missing window, one without area, or no
// bitmap.
HBITMAP SKINCaptureWindow(HWND window) {
  RECT rect;
  if (!window || !GetWindowRect(window, &rect)) return nullptr;
  LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return nullptr;
  ScopedWindowDC dc(window, GetWindowDC(window));
  HBITMAP bitmap = SKINCreateCompatibleBitmap(height, dc.get(), width);
  if (!bitmap) return nullptr;
  ScopedBitmapDC memory(dc.get(), bitmap);
  CaptureRecord capture = {window, memory.get(), rect, 0};
  // EnumChildWindows visits the descendants but not the window itself, so the window is handled
  // first by a direct call.
  SKINCaptureChildWindow(window, reinterpret_cast<LPARAM>(&capture));
  EnumChildWindows(window, SKINCaptureChildWindow, reinterpret_cast<LPARAM>(&capture));
  return bitmap;
}

namespace {

constexpr char kScreenShotCoverClass[] = "VYNCC Screen Shot Cover";

// Lets the user drag in any direction: corners (50, 80) and (20, 100) give left 20, top 80, right
// 50, bottom 100.
RECT NormalisedBand(POINT a, POINT b) {
  RECT band = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return band;
}

}  // namespace

// Runs its own message loop until the user has marked an area. The caller owns the returned
// bitmap; null means cancelled, quit, an empty area or a failure.
HBITMAP SKINTakeScreenShot() {
  // A function-local static registers the class on the first call only; registering the same name
  // again would fail.
  static const ATOM kCoverClass = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
    wc.lpszClassName = kScreenShotCoverClass;
    return RegisterClassA(&wc);
  }();
  (void)kCoverClass;
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED,
                               kScreenShotCoverClass, "", WS_POPUP, 0, 0, width, height, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!cover) return nullptr;
  // Nearly transparent: the screen shows through and the cover takes the mouse.
  SetLayeredWindowAttributes(cover, 0, 1, LWA_ALPHA);
  ShowWindow(cover, SW_SHOWNOACTIVATE);
  SetCursor(LoadCursorA(nullptr, IDC_CROSS));
  SetCapture(cover);
  ScopedWindowDC screenDC(nullptr);
  HDC screen = screenDC.get();
  HBITMAP result = nullptr;
  bool selecting = false, done = false;
  POINT anchor = {};
  RECT band = {};
  MSG msg;
  while (!done) {
    // The null window takes messages of every window of this thread, so Escape is seen although
    // the cover was shown without being activated.
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageA has consumed WM_QUIT here. Posting it again lets the caller's message loop end
      // too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) {
      LogPrintf("*** CRITICAL: GetMessageExt: returned -1");
      break;
    }
    try {
      POINT cursor;
      // Screen coordinates, whichever window the message belongs to; they match the screen DC used
      // for drawing and copying.
      GetCursorPos(&cursor);
      switch (msg.message) {
        case WM_LBUTTONDOWN:
          anchor = cursor;
          band = NormalisedBand(anchor, cursor);
          selecting = true;
          // Inside the switch, continue moves on to the next message, so handled ones skip the
          // dispatch below.
          continue;
        case WM_MOUSEMOVE:
          if (selecting) {
            // DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes
            // it. The old band must be erased before it is replaced.
            DrawFocusRect(screen, &band);
            band = NormalisedBand(anchor, cursor);
            DrawFocusRect(screen, &band);
            continue;
          }
          break;
        case WM_LBUTTONUP:
          if (selecting) {
            // The outline has to go before the copy, or it would appear in the picture.
            DrawFocusRect(screen, &band);
            band = NormalisedBand(anchor, cursor);
            LONG w = band.right - band.left, h = band.bottom - band.top;
            // A click without a drag gives no area: the loop still ends, with a null result.
            if (w > 0 && h > 0) {
              result = SKINCreateCompatibleBitmap(h, screen, w);
              if (result) {
                ScopedBitmapDC memory(screen, result);
                BitBlt(memory.get(), 0, 0, w, h, screen, band.left, band.top, SRCCOPY);
              }
            }
            done = true;
            continue;
          }
          break;
        case WM_KEYDOWN:
          if (msg.wParam == VK_ESCAPE) {
            // During a drag, Escape only drops the selection; pressed again, it ends the screen
            // shot.
            if (selecting) {
              DrawFocusRect(screen, &band);
              selecting = false;
            } else {
              done = true;
            }
            continue;
          }
          break;
        default:
          break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } catch (...) {
      // The exception stops here so that the loop goes on and the clean-up after it still releases
      // the mouse and destroys the cover.
      LogPrintf("!SKINTakeScreenShot: Unexpected exception...");
    }
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  ReleaseCapture();
  DestroyWindow(cover);
  return result;
}
