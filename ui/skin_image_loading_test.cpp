// Tests of loading skin images, part images and mask regions.
#include "ui/skin_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "testing/test_files.h"
#include "ui/motion.h"
#include "ui/skin_draw.h"
#include "ui/skin_test_support.h"

namespace {

// The fixture is 16 x 4 pixels. The test loads it fresh, through the cache, cropped and then from
// two unusable files, so each step depends on the path forms that the loader parses.
TEST(SkinLoadImage, LoadsCropsAndReportsMissingFiles) {
  std::string path = SkinFixture("skin-layer-states-mask.png");
  LockedSharedPointer<GdiObjectRecord> image;
  SKINLoadImage(path.c_str(), &image, 0, nullptr, nullptr);
  ASSERT_TRUE(image.IsSet());
  ASSERT_NE(image->handle, nullptr);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 4);
  // The state after a load is only premultiplied; the draw tests in skin_image_test.cpp see the
  // record move on to kImageProcessed when it is painted.
  EXPECT_EQ(image->processed, kImagePremultiplied);
  EXPECT_EQ(image->hasAlpha, 1);

  // A second load comes from the cache and is a copy of its own.
  LockedSharedPointer<GdiObjectRecord> again;
  // The same file may be named inside url("..."). The two handles must differ because each record
  // deletes its own bitmap, and a shared one would be deleted twice.
  SKINLoadImage(("url(\"" + path + "\")").c_str(), &again, 0, nullptr, nullptr);
  ASSERT_NE(again->handle, nullptr);
  EXPECT_NE(again->handle, image->handle);
  EXPECT_EQ(again->hasAlpha, 1);

  // Crop: frame 2 (blue).
  LockedSharedPointer<GdiObjectRecord> cropped;
  // The numbers after the path are left, top, width and height. Frames are 4 pixels wide, so a
  // left edge of 8 is frame 8 / 4 = 2, counted from zero.
  SKINLoadImage((path + ",8,0,4,4").c_str(), &cropped, 0, nullptr, nullptr);
  ASSERT_NE(cropped->handle, nullptr);
  EXPECT_EQ(cropped->width, 4);
  EXPECT_EQ(cropped->height, 4);
  DIBSECTION dib;
  ASSERT_TRUE(SkinIsDIB32(cropped->handle, &dib));
  EXPECT_EQ(*SkinDIBRow(dib, 0), 0xFF0000FFu);

  LockedSharedPointer<GdiObjectRecord> missing;
  SKINLoadImage(SkinFixture("no-such-image.png").c_str(), &missing, 0, nullptr, nullptr);
  // A failed load still sets the pointer, to a record whose handle is null. A caller therefore has
  // to test the handle; IsSet alone does not tell success from failure.
  ASSERT_TRUE(missing.IsSet());
  EXPECT_EQ(missing->handle, nullptr);
  LockedSharedPointer<GdiObjectRecord> unknownKind;
  // A file that exists but holds no image ends the same way as a missing one.
  SKINLoadImage(SkinFixture("make_skin_fixtures.py").c_str(), &unknownKind, 0, nullptr, nullptr);
  EXPECT_EQ(unknownKind->handle, nullptr);
}

// The word "motion" of a reference makes a motion that plays the loaded
// (and cropped) image; without a motion asked for, or without an image,
// there is none.
TEST(SkinLoadImage, TheMotionWordMakesAMotionOfTheImage) {
  const std::string path = SkinFixture("skin-layer-states-mask.png");  // four 4 x 4 frames side by side
  // Releases the motion at the end of the scope, also when a failed ASSERT leaves the test early.
  struct MotionOwner {
    VYNMOTION* motion = nullptr;
    ~MotionOwner() { VYNMotionRelease(motion); }
  };
  {
    LockedSharedPointer<GdiObjectRecord> image;
    MotionOwner owner;
    // After the word come frame width, frame height, frames per second and the starting frame. The
    // strip is 16 pixels wide, so 16 / 4 gives 4 frames.
    SKINLoadImage((path + ", motion, 4, 4, 10, 1").c_str(), &image, 0, nullptr, &owner.motion);
    ASSERT_NE(image->handle, nullptr);
    ASSERT_TRUE(VYNMotionIsValid(owner.motion));
    // The motion refers to the very record the caller received, not to a second copy of the
    // picture.
    EXPECT_EQ(owner.motion->image.Get(), image.Get());
    EXPECT_EQ(owner.motion->vertical, 0);
    EXPECT_EQ(owner.motion->frameCount, 4);
    EXPECT_EQ(owner.motion->frame, 1);
    EXPECT_DOUBLE_EQ(owner.motion->framesPerSecond, 10);
    EXPECT_EQ(owner.motion->x, 0);
  }
  {
    // Cropped to three frames, centred, played backwards from a frame
    // below the first (kept: the first step finds the last).
    LockedSharedPointer<GdiObjectRecord> image;
    MotionOwner owner;
    // The first four numbers crop the strip to 12 x 4 before the motion counts its frames, hence
    // 12 / 4 = 3. The last four are the motion's: 4 x 4 frames, 5 a second, starting at -1.
    SKINLoadImage((path + ",4,0,12,4, center motion inverseplay, 4, 4, 5, -1").c_str(), &image, 0, nullptr,
                  &owner.motion);
    ASSERT_TRUE(VYNMotionIsValid(owner.motion));
    EXPECT_EQ(image->width, 12);
    EXPECT_EQ(owner.motion->frameCount, 3);
    EXPECT_EQ(owner.motion->inverse, 1);
    EXPECT_EQ(owner.motion->frame, -1);
    EXPECT_LT(owner.motion->x, 0);
    EXPECT_LT(owner.motion->y, 0);
    EXPECT_EQ(image->centre, 1);
  }
  LockedSharedPointer<GdiObjectRecord> image;
  // The pointer starts as a non-null marker that is never followed. Finding null afterwards proves
  // that the loader wrote to it even though it made no motion.
  VYNMOTION* motion = reinterpret_cast<VYNMOTION*>(1);
  SKINLoadImage(path.c_str(), &image, 0, nullptr, &motion);
  EXPECT_EQ(motion, nullptr) << "no motion asked for in the reference";
  motion = reinterpret_cast<VYNMOTION*>(1);
  SKINLoadImage((SkinFixture("no-such-image.png") + ", motion, 4, 4, 10, 0").c_str(), &image, 0, nullptr, &motion);
  EXPECT_EQ(motion, nullptr) << "no image to play";
  // The motion word is allowed when the caller passes no place for a motion; the image must load
  // all the same.
  SKINLoadImage((path + ", motion, 4, 4, 10, 0").c_str(), &image, 0, nullptr, nullptr);
  EXPECT_NE(image->handle, nullptr);
}

TEST(SkinImages, HandlesGoWithTheirRecordsAndTheCache) {
  // Starts from an empty cache, so that the entry looked up below was made by this test's own
  // loads.
  ExpireImageCache();
  std::string path = SkinFixture("skin-layer-states-mask.png");
  std::vector<HGDIOBJ> handles;
  {
    LockedSharedPointer<GdiObjectRecord> image;
    SKINLoadImage(path.c_str(), &image, 0, nullptr, nullptr);
    LockedSharedPointer<GdiObjectRecord> cropped;
    SKINLoadImage((path + ",0,0,4,4").c_str(), &cropped, 0, nullptr, nullptr);
    // Raw copies of the handles outlive the records on purpose: they are used only to ask GDI
    // whether the objects still exist.
    handles = {image->handle, cropped->handle};
    LLITEM* cached = LoadCacheFind(path.c_str());
    ASSERT_NE(cached, nullptr);
    handles.push_back(cached->data);
    SkinCanvas canvas(16, 4);
    RECT destination = {0, 0, 16, 4};
    // Drawing may change the record's bitmap, but the cached one must still be a live bitmap
    // afterwards.
    SKINDrawImage(&destination, -1, 0, 0, -1, SkinPaintEffect(), canvas.dc(), &image);
    EXPECT_EQ(GetObjectType(handles[2]), static_cast<DWORD>(OBJ_BITMAP));
  }
  // GetObjectType returns 0 for a handle that is no longer valid. The two record bitmaps go with
  // the scope above, while the cache's own bitmap goes only when the cache is expired below.
  EXPECT_EQ(GetObjectType(handles[0]), 0u);
  EXPECT_EQ(GetObjectType(handles[1]), 0u);
  ExpireImageCache();
  EXPECT_EQ(GetObjectType(handles[2]), 0u);
}

// An icon file with 32-bit entries of the given sizes.

std::string TempPath(const char* name) {
  // The process id in the name keeps test runs going on at the same time apart. GetTempPathA ends
  // its result with a backslash, so the name can follow directly.
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + "vyncc_skin_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
  EXPECT_TRUE(WriteTestFile(path, data, size)) << path;
}

TEST(SkinLoadMaskRegion, ReadsRegionDataAndRefusesShortFiles) {
  HRGN shape = CreateRectRgn(0, 0, 4, 4);
  // Right and bottom edges are exclusive, so this hole is the single pixel (1, 1).
  HRGN hole = CreateRectRgn(1, 1, 2, 2);
  CombineRgn(shape, shape, hole, RGN_DIFF);
  DeleteOwnedGdiObject(hole);
  // Called without a buffer, GetRegionData returns the number of bytes needed; the second call
  // fills them in.
  DWORD size = GetRegionData(shape, 0, nullptr);
  std::vector<BYTE> data(size);
  GetRegionData(shape, size, reinterpret_cast<RGNDATA*>(data.data()));
  DeleteOwnedGdiObject(shape);
  std::string path = TempPath("frame.mask");
  WriteBytes(path, data.data(), data.size());
  LockedSharedPointer<HGDIOBJ> region;
  ASSERT_TRUE(SKINLoadMaskRegion(path.c_str(), nullptr, &region, nullptr));
  HRGN loaded = static_cast<HRGN>(*region.Get());
  EXPECT_TRUE(PtInRegion(loaded, 0, 0));
  EXPECT_FALSE(PtInRegion(loaded, 1, 1));
  EXPECT_TRUE(PtInRegion(loaded, 3, 3));

  // A count of rectangles the file does not hold is refused.
  WriteBytes(path, data.data(), data.size() - sizeof(RECT));
  LockedSharedPointer<HGDIOBJ> refused;
  // The header still announces the full number of rectangles while the file lacks the last one.
  // Unlike a failed image load, a refused mask leaves the pointer unset.
  EXPECT_FALSE(SKINLoadMaskRegion(path.c_str(), nullptr, &refused, nullptr));
  EXPECT_FALSE(refused.IsSet());
  DeleteFileA(path.c_str());

  // Any other file: the opaque pixels of an image.
  LockedSharedPointer<HGDIOBJ> fromImage;
  SkinPart part;
  ASSERT_TRUE(SKINLoadMaskRegion(SkinFixture("skin-frame-corners.png").c_str(), nullptr,
                                 &fromImage, &part));
  EXPECT_FALSE(PtInRegion(static_cast<HRGN>(*fromImage.Get()), 0, 0));
  EXPECT_TRUE(PtInRegion(static_cast<HRGN>(*fromImage.Get()), 1, 0));
}

// Posting does not wait for the window's thread, which may be blocked; returning TRUE goes on to
// the thread's next window.
BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

TEST(SkinLoadPartImage, AMissingImageIsReportedOnceAndNeverWaitsForTheUser) {
  // Names already reported are remembered between loads, so both that memory and the collected
  // alerts are cleared for the counts below to hold.
  SKINForgetReportedImages();
  SkinAlerts().clear();
  const std::string missing = SkinFixture("no-such-part.png");
  for (int i = 0; i < 3; ++i) {
    // Part and record are new in each round, so the single alert shows that the memory of reported
    // files lies outside them.
    SkinPart part;
    LockedSharedPointer<GdiObjectRecord> image;
    SKINLoadPartImage(&part, nullptr, &image, missing.c_str(), 0);
    EXPECT_EQ(image->handle, nullptr);
  }
  ASSERT_EQ(SkinAlerts().size(), 1u);
  EXPECT_NE(SkinAlerts()[0].find(missing + " - Failed to load."), std::string::npos) << SkinAlerts()[0];

  // Without a host hook the failure goes to the log only: the load returns
  // at once (a message box would stop this thread until someone closed it).
  SkinHostHooks saved = SKINGetHostHooks();
  SkinHostHooks none = saved;
  none.alert = nullptr;
  SKINSetHostHooks(none);
  // Carries the file name to the thread. It lives on this test's stack, so the thread has to
  // finish before the test returns.
  struct Load {
    std::string file;
    static DWORD WINAPI Run(void* context) {
      SkinPart part;
      LockedSharedPointer<GdiObjectRecord> image;
      SKINLoadPartImage(&part, nullptr, &image, static_cast<Load*>(context)->file.c_str(), 0);
      return image->handle ? 1 : 0;
    }
  } load{SkinFixture("no-such-part-either.png")};
  DWORD threadId = 0;
  // The load runs on a thread of its own so that a blocking message box shows up as a timeout of
  // 10 seconds instead of hanging the whole run.
  ScopedHandle thread(CreateThread(nullptr, 0, &Load::Run, &load, 0, &threadId));
  ASSERT_TRUE(thread.get());
  DWORD waited = WaitForSingleObject(thread.get(), 10000);
  if (waited != WAIT_OBJECT_0) {
    // Close whatever the loader opened so that the run can go on.
    EnumThreadWindows(threadId, &CloseThreadWindow, 0);
    WaitForSingleObject(thread.get(), 10000);
  }
  SKINSetHostHooks(saved);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  // The count stays at 1 from the first half: with no hook set, the second missing file adds no
  // alert.
  EXPECT_TRUE(SkinAlerts().size() == 1u);
}

}  // namespace
