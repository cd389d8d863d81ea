// Resizing an image file into another (the system area's VYNResizeImage):
// loaded with GDI+ from the file name as given, drawn scaled with high
// quality into a bitmap of the new size, saved with the encoder of the
// target's extension (bmp, jpg, gif, tif, tiff, png).
#pragma once

#include <string>

// Height from width when keepAspect (width * source height / source width).
// True when the target was saved.
bool ResizeImageFile(const std::wstring& source, const std::wstring& target, int width, int height,
                     bool keepAspect);
