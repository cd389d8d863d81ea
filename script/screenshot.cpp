// Screen region selection and bitmap files.
#include "script/screenshot.h"

#include <vector>

#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"

namespace {

LRESULT CALLBACK SelectionProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

RECT Normalised(POINT a, POINT b) {
  RECT rect = {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x,
               a.y < b.y ? b.y : a.y};
  return rect;
}

bool SaveBitmap(const std::string& path, HBITMAP bitmap, HDC screen) {
  BITMAP info = {};
  GetObjectA(bitmap, sizeof(info), &info);
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(header);
  header.biWidth = info.bmWidth;
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  DWORD stride = ((static_cast<DWORD>(info.bmWidth) * 3 + 3) / 4) * 4;
  header.biSizeImage = stride * static_cast<DWORD>(info.bmHeight);
  std::vector<BYTE> pixels(header.biSizeImage);
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  bool read = GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(),
                        reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS) != 0;
  BITMAPFILEHEADER fileHeader = {};
  fileHeader.bfType = 0x4D42;  // "BM"
  fileHeader.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  fileHeader.bfSize = fileHeader.bfOffBits + header.biSizeImage;
  DWORD written = 0;
  WriteFile(file.get(), &fileHeader, sizeof(fileHeader), &written, nullptr);
  WriteFile(file.get(), &header, sizeof(header), &written, nullptr);
  WriteFile(file.get(), pixels.data(), header.biSizeImage, &written, nullptr);
  return read;
}

}  // namespace

LONG TakeScreenshotToFile(const std::string& path) {
  static ATOM registered = [] {
    WNDCLASSA cls = {};
    cls.lpfnWndProc = SelectionProcedure;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hCursor = LoadCursor(nullptr, IDC_CROSS);
    cls.lpszClassName = kScreenshotWindowClass;
    return RegisterClassA(&cls);
  }();
  (void)registered;
  POINT origin = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)};
  HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                kScreenshotWindowClass, "", WS_POPUP, origin.x, origin.y,
                                GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) return 2;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  SetCursor(LoadCursor(nullptr, IDC_CROSS));
  SetCapture(window);
  ScopedWindowDC screen(nullptr);
  ScopedGdiObject picture;
  bool started = false, drawn = false;
  POINT anchor = {}, last = {};
  auto toScreen = [&](LPARAM lparam) {
    POINT point = {static_cast<SHORT>(LOWORD(lparam)) + origin.x,
                   static_cast<SHORT>(HIWORD(lparam)) + origin.y};
    return point;
  };
  auto erase = [&] {
    if (!drawn) return;
    RECT rect = Normalised(anchor, last);
    DrawFocusRect(screen.get(), &rect);
    drawn = false;
  };
  bool running = true;
  while (running) {
    MSG message;
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == -1) {
      LogPrintf("*** CRITICAL: GetMessageExt: returned -1");
      break;
    }
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (message.hwnd == window) {
      switch (message.message) {
        case WM_LBUTTONDOWN:
          anchor = last = toScreen(message.lParam);
          started = true;
          continue;
        case WM_MOUSEMOVE:
          if (started) {
            erase();
            last = toScreen(message.lParam);
            RECT rect = Normalised(anchor, last);
            DrawFocusRect(screen.get(), &rect);
            drawn = true;
          }
          continue;
        case WM_LBUTTONUP:
          if (started) {
            erase();
            last = toScreen(message.lParam);
            RECT rect = Normalised(anchor, last);
            LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
            if (width > 0 && height > 0) {
              ScopedMemoryDC memory(CreateCompatibleDC(screen.get()));
              picture.reset(CreateCompatibleBitmap(screen.get(), width, height));
              ScopedSelectObject select(memory.get(), picture.get());
              BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
            }
            running = false;
          }
          continue;
        case WM_KEYDOWN:
          if (message.wParam == VK_ESCAPE) {
            if (started) {
              erase();
              started = false;
            } else {
              running = false;
            }
            continue;
          }
          break;
        default:
          break;
      }
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  ReleaseCapture();
  DestroyWindow(window);
  if (!picture.IsValid()) return 303;
  return SaveBitmap(path, static_cast<HBITMAP>(picture.get()), screen.get()) ? 0 : 2;
}
