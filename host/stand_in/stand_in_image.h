// Decoding of the images a page shows (<img>, background-image, list
// markers): PNG and BMP through the skin code's decoders, GIF, JPEG and the
// other formats the platform knows through the Windows Imaging Component.
//
// Threads: any thread; the platform path needs COM on that thread (the page
// thread is an OLE apartment). Returns null when COM is not available there.
#pragma once

#include <windows.h>

#include <string>

namespace stand_in {

struct DecodedImage {
  HBITMAP bitmap = nullptr;  // owned by the caller (DeleteObject)
  int width = 0;
  int height = 0;
  bool alpha = false;  // 32 bits with premultiplied alpha (AlphaBlend)
};

// The image in bytes as a bitmap; false (and no bitmap) when it cannot be
// read. Only the first frame of an animation is decoded.
bool DecodePageImage(const std::string& bytes, DecodedImage* out);

}  // namespace stand_in
