// System area input, screen and text extents laid out by the page.
#include <gtest/gtest.h>

#include "script/area_system_input.h"
#include "net/instance_command.h"
#include "runtime/scoped_handle.h"
#include "script/class_test_util.h"
#include "ui/window_test_support.h"
#include "script/script_test_support.h"

namespace {

class SystemInputTest : public SystemAreaFixture<SystemInputAreaDispatch> {};

TEST_F(SystemInputTest, CursorButtonsKeysAndScreen) {
  POINT point = {};
  GetCursorPos(&point);
  std::vector<Var> cursor = List(1400, {Var::Null()});
  ASSERT_EQ(3u, cursor.size());
  EXPECT_EQ(point.x, cursor[1].AsInt());
  EXPECT_EQ(VT_I4, cursor[1].Type());
  std::vector<Var> buttons = List(1401, {});
  ASSERT_EQ(3u, buttons.size());
  EXPECT_EQ(VT_BOOL, buttons[1].Type());
  Var key = Raw(1451, {Var::Int(VK_SHIFT)});
  EXPECT_EQ(VT_I4, key.Type());
  EXPECT_EQ(0, Raw(1450, {Var::Int(VK_F24), Var::Bool(true)}).AsInt());
  std::vector<Var> screen = List(1070, {});
  ASSERT_EQ(14u, screen.size());
  EXPECT_GE(screen[1].AsInt(), 1) << "monitors";
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), screen[4].AsInt());
  EXPECT_EQ(5u, List(1393, {}).size());
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeNumber(object_, 1401, DISPATCH_METHOD, {Var::Int(1)}, &out));

  struct Case {
    int key;
    bool extended;
  } cases[] = {{VK_LEFT, true}, {VK_PRIOR, true}, {VK_INSERT, true}, {VK_DELETE, true},
               {'A', false},    {VK_RETURN, false}, {VK_SPACE, false}};
  for (const Case& c : cases) EXPECT_EQ(c.extended, IsExtendedVirtualKey(c.key)) << c.key;
}

DWORD WINAPI EnterTextExtentsFromAnotherThread(void*) {
  HANDLE section = VYNCCEnterTextExtentsSection();
  DWORD entered = section ? 1 : 0;
  VYNCCLeaveMutexSection(section);
  return entered;
}

TEST(HtmlTextExtents, ThePageLaysTheMarkupOut) {
  CoInitialize(nullptr);
  GITCreate();
  // Another part of the process holds the section's mutex open (as a thread waiting for it does), so
  // the mutex outlives each measurement's own handle.
  char name[96];
  snprintf(name, sizeof(name), "VYNCC.EXCLUSIVESECTION.%08X.VYNID_CALCULATEHTMLTEXTEXTENTS",
           static_cast<unsigned>(GetCurrentProcessId()));
  ScopedHandle held(CreateMutexA(nullptr, FALSE, name));
  ASSERT_TRUE(held);
  PageThread page;
  FakeScript script(page.ThreadId());
  FakeSite site(&script);
  CVYNDispatchEx* external = CVYNDispatchEx::Create(L"VYNCC", page.Window(), MemberListResolver,
                                                    SystemInputAreaDispatch, kDispNamed);
  std::vector<Var> missing;
  page.Run([&] {
    Var result;
    InvokeNumber(external, 1065, DISPATCH_METHOD, {Var::Str(L"<b>x</b>"), Var::Str(L""), Var::Int(0)},
                 &result);
    missing = result.Items();
  });
  ASSERT_EQ(1u, missing.size()) << "no measuring function in the page";
  EXPECT_EQ(2, missing[0].AsInt());

  std::wstring seenMarkup;
  script.Define(L"VYNCC59877CC3064B4bf9BCFB725899B35512_VYNCalculateTextRect",
                [&](const std::vector<VARIANT>& args, VARIANT* result) {
                  if (!args.empty() && V_VT(&args[0]) == VT_BSTR) seenMarkup = V_BSTR(&args[0]);
                  V_VT(result) = VT_BSTR;
                  V_BSTR(result) = SysAllocString(L"120,30");
                });
  std::vector<Var> measured;
  page.Run([&] {
    Var result;
    InvokeNumber(external, 1065, DISPATCH_METHOD, {Var::Str(L"<b>x</b>"), Var::Str(L"Arial"), Var::Int(7)},
                 &result);
    measured = result.Items();
  });
  ASSERT_EQ(3u, measured.size());
  EXPECT_EQ(120, measured[1].AsInt());
  EXPECT_EQ(30, measured[2].AsInt());
  EXPECT_EQ(L"<b>x</b>", seenMarkup);
  // The page thread is still alive: a measurement from another thread of the process gets the section.
  ScopedHandle other(CreateThread(nullptr, 0, EnterTextExtentsFromAnotherThread, nullptr, 0, nullptr));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other.get(), 30000)) << "bounds a hang only";
  DWORD entered = 0;
  GetExitCodeThread(other.get(), &entered);
  EXPECT_EQ(1u, entered);
  external->Release();
  page.Close();
  CoUninitialize();
}

}  // namespace

#include "runtime/host_tool_test_util.h"

namespace {

// Texts are measured with the text renderer on the container's window; a
// longer text is wider, a wrapped one in a narrow box taller.
TEST_F(SystemInputTest, TextExtentsComeFromTheTextRenderer) {
  EXPECT_EQ(2, List(1091, {Var::Str(L"abc"), Var::Str(L"0,0,100,20"), Var::Int(0)})[0].AsInt())
      << "no window to measure on";
  EnsureWindowClasses();
  HWND window = MakeWindow(0);
  ASSERT_TRUE(window);
  CVYNDispatchEx* owned = CVYNDispatchEx::Create(L"VYNCC", window, MemberListResolver,
                                                 SystemInputAreaDispatch, kDispNamed);
  auto measure = [&](const wchar_t* text, const wchar_t* box) {
    Var result;
    EXPECT_EQ(S_OK, InvokeNumber(owned, 1091, DISPATCH_METHOD, {Var::Str(text), Var::Str(box), Var::Int(0)},
                                 &result));
    return result.Items();
  };
  std::vector<Var> shorter = measure(L"abc", L"0,0,1000,200");
  std::vector<Var> longer = measure(L"abcabcabcabc", L"0,0,1000,200");
  ASSERT_EQ(3u, shorter.size());
  ASSERT_EQ(3u, longer.size());
  EXPECT_EQ(0, shorter[0].AsInt());
  EXPECT_GT(shorter[1].AsInt(), 0);
  EXPECT_GT(shorter[2].AsInt(), 0);
  EXPECT_GT(longer[1].AsInt(), shorter[1].AsInt());
  std::vector<Var> wrapped = measure(L"abc abc abc abc abc abc", L"0,0,40,200");
  ASSERT_EQ(3u, wrapped.size());
  EXPECT_GT(wrapped[2].AsInt(), shorter[2].AsInt()) << "wrapped onto more lines";
  owned->Release();
  DestroyNow(window);
}

TEST_F(SystemInputTest, ResizedImagesKeepTheirAspectWhenAsked) {
  std::string source = host_tools::TempFilePath("resize") + ".png";
  std::string target = host_tools::TempFilePath("resized") + ".png";
  std::string output;
  ASSERT_TRUE(host_tools::RunHostShell("convert -size 200x100 xc:red '" +
                                           host_tools::UnixPathOf(source) + "'",
                                       &output));
  std::wstring wideSource(source.begin(), source.end()), wideTarget(target.begin(), target.end());
  EXPECT_EQ(0, Raw(1081, {Var::Str(wideSource.c_str()), Var::Str(wideTarget.c_str()), Var::Int(50),
                          Var::Int(999), Var::Bool(true)})
                   .AsInt());
  ASSERT_TRUE(host_tools::RunHostShell("identify -format '%wx%h' '" + host_tools::UnixPathOf(target) + "'",
                                       &output));
  EXPECT_EQ("50x25", output);
  EXPECT_EQ(0, Raw(1081, {Var::Str(wideSource.c_str()), Var::Str(wideTarget.c_str()), Var::Int(30),
                          Var::Int(40), Var::Bool(false)})
                   .AsInt());
  ASSERT_TRUE(host_tools::RunHostShell("identify -format '%wx%h' '" + host_tools::UnixPathOf(target) + "'",
                                       &output));
  EXPECT_EQ("30x40", output);
  EXPECT_EQ(2, Raw(1081, {Var::Str(L""), Var::Str(wideTarget.c_str()), Var::Int(30), Var::Int(40),
                          Var::Bool(false)})
                   .AsInt());
  DeleteFileA(source.c_str());
  DeleteFileA(target.c_str());
}

}  // namespace

#include <functional>
#include <thread>

#include "script/screenshot.h"
#include "package/vfs.h"
#include "runtime/heap.h"

namespace {

// Plays the user on the selection window from another thread.
// Moves the cursor and waits until the system reports it there: under Wine a new display's first move
// can reach GetCursorPos late.
void PlaceCursor(int x, int y) {
  SetCursorPos(x, y);
  POINT at{};
  for (int i = 0; i < 200 && (!GetCursorPos(&at) || at.x != x || at.y != y); ++i) Sleep(10);
}

// The selection reads the cursor when its loop takes each message. A mark
// posted after a message reaches the cover's window procedure once the loop
// took everything posted before it, so the user's next move waits for that.
constexpr UINT kTakenMark = WM_APP + 17;
HANDLE g_coverTook = nullptr;
WNDPROC g_coverProc = nullptr;

LRESULT CALLBACK MarkedCoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTakenMark) {
    SetEvent(g_coverTook);
    return 0;
  }
  return CallWindowProcA(g_coverProc, window, message, wParam, lParam);
}

void PostAndWaitTaken(HWND window, UINT message, WPARAM wParam) {
  ResetEvent(g_coverTook);
  PostMessageA(window, message, wParam, 0);
  PostMessageA(window, kTakenMark, 0, 0);
  WaitForSingleObject(g_coverTook, 30000);  // bounds a hang only
}

// Moves the cursor for the selection's next message: the display reports each move back to Wine as an
// event that the selection's thread takes in its loop, and the report of an earlier move can arrive after
// a later one was made (GetCursorPos then says the earlier place again: the button went up where it went
// down, an empty band, no picture). So the move counts once the selection's loop took what the display had
// sent and the cursor is still there.
void PlaceCursorFor(HWND window, int x, int y) {
  POINT at{};
  for (int i = 0; i < 50; ++i) {
    PlaceCursor(x, y);
    PostAndWaitTaken(window, WM_NULL, 0);
    if (GetCursorPos(&at) && at.x == x && at.y == y) return;
  }
}

void PlayUser(std::function<void(HWND)> moves) {
  HWND window = nullptr;
  for (int i = 0; i < 500 && !window; ++i) {
    window = FindWindowA(kScreenshotWindowClass, nullptr);
    if (!window) Sleep(10);
  }
  if (window) moves(window);
}

// Bitmap files keep the bitmap's own depth, with its palette up to 8 bits, and are opened as the
// program's other files are (a read-only file left by an earlier save is written over).
HBITMAP DibSection(int bits) {
  std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = 20;
  info->bmiHeader.biHeight = 10;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<WORD>(bits);
  info->bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  return CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
}

TEST(BitmapFiles, KeepTheBitmapsDepthAndPalette) {
  struct Case {
    int bits;
    DWORD colours;
  } cases[] = {{1, 2}, {4, 16}, {8, 256}, {24, 0}, {32, 0}};
  std::string path = host_tools::TempFilePath("depth") + ".bmp";
  ASSERT_TRUE(host_tools::WriteWholeFile(path, "old", 3));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  ScopedWindowDC screen(nullptr);
  for (const Case& c : cases) {
    ScopedGdiObject bitmap(c.bits == 1 ? CreateBitmap(20, 10, 1, 1, nullptr) : DibSection(c.bits));
    ASSERT_TRUE(bitmap.IsValid()) << c.bits;
    ASSERT_TRUE(SaveBitmapFile(path, static_cast<HBITMAP>(bitmap.get()), screen.get())) << c.bits;
    std::string bytes;
    ASSERT_TRUE(host_tools::ReadWholeFile(path, &bytes));
    ASSERT_GE(bytes.size(), 54u);
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER header;
    memcpy(&file, bytes.data(), sizeof(file));
    memcpy(&header, bytes.data() + sizeof(file), sizeof(header));
    const DWORD stride = ((20u * static_cast<DWORD>(c.bits) + 31) / 32) * 4;
    EXPECT_EQ(0x4D42, file.bfType);
    EXPECT_EQ(c.bits, header.biBitCount);
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(14u + 40u + 4u * c.colours, file.bfOffBits) << c.bits;
    EXPECT_EQ(file.bfOffBits + stride * 10u, file.bfSize) << c.bits;
    EXPECT_EQ(file.bfSize, bytes.size()) << c.bits;
    std::string output;
    ASSERT_TRUE(host_tools::RunHostShell("identify -format '%wx%h' '" + host_tools::UnixPathOf(path) + "'",
                                         &output));
    EXPECT_EQ("20x10", output) << c.bits;
  }
  DeleteFileA(path.c_str());

  // A package entry opens read-only and a URL is no file: neither takes the picture, and the entry
  // keeps its bytes.
  ScopedGdiObject bitmap(DibSection(24));
  InitVFSRootPath(VFSRootPath);
  const std::string entry = std::string(VFSRootPath) + "\\shots\\kept.bmp";
  ASSERT_NE(VFSAddEntry(entry.c_str(), "kept", 4), nullptr);
  for (const std::string& target : {entry, std::string("http://127.0.0.1:9/shot.bmp"),
                                    std::string("vyn:https://127.0.0.1:9/shot.bmp")}) {
    EXPECT_FALSE(SaveBitmapFile(target, static_cast<HBITMAP>(bitmap.get()), screen.get())) << target;
  }
  char* bytes = nullptr;
  DWORD count = 0;
  ASSERT_TRUE(VFSReadEntryData(entry.c_str(), &bytes, &count));
  EXPECT_EQ("kept", std::string(bytes, count));
  MemFree(bytes);
}

TEST_F(SystemInputTest, ScreenshotsSaveTheDraggedRegionOrAreCancelled) {
  std::string path = host_tools::TempFilePath("shot") + ".bmp";
  std::wstring wide(path.begin(), path.end());
  std::thread escape([] {
    PlayUser([](HWND window) { PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0); });
  });
  std::vector<Var> cancelled = List(20710, {Var::Str(wide.c_str())});
  escape.join();
  ASSERT_EQ(1u, cancelled.size());
  EXPECT_EQ(303, cancelled[0].AsInt());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << "nothing written";
  // A URL is refused before the selection shows.
  EXPECT_EQ(2, List(20710, {Var::Str(L"http://127.0.0.1:9/shot.bmp")})[0].AsInt());

  std::thread drag([] {
    PlayUser([](HWND window) {
      g_coverTook = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      g_coverProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MarkedCoverProc)));
      PlaceCursorFor(window, 10, 10);
      PostAndWaitTaken(window, WM_LBUTTONDOWN, MK_LBUTTON);
      PlaceCursorFor(window, 60, 40);
      PostAndWaitTaken(window, WM_MOUSEMOVE, MK_LBUTTON);
      PostMessageA(window, WM_LBUTTONUP, 0, 0);
    });
  });
  std::vector<Var> saved = List(20710, {Var::Str(wide.c_str())});
  drag.join();
  CloseOwnedHandle(g_coverTook);
  ASSERT_EQ(1u, saved.size());
  EXPECT_EQ(0, saved[0].AsInt());
  std::string output;
  ASSERT_TRUE(host_tools::RunHostShell("identify -format '%m %wx%h' '" + host_tools::UnixPathOf(path) + "'",
                                       &output));
  EXPECT_EQ("BMP3 50x30", output) << "a Windows bitmap with the 40-byte header";
  DeleteFileA(path.c_str());
}

}  // namespace
