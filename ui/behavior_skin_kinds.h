// The skins of the kinds that paint one (frame, rollover, button, check box,
// radio button, image, progress) when no skin class names them: layers and
// the image read from the element's "-vyn" properties, an image handed to an
// image element when the browser can show it better itself, and the shell's
// icon of a file ("<file>#system.icon").
//
// Page thread only, like the behaviours that call it.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "ui/skin.h"
#include "ui/style_readers.h"

// The element's values for the style readers: its attribute, else its
// current style (behavior_element.h). The element must outlive the readers'
// calls.
StyleValues ElementStyleValues(IDispatch* element);

// The layers a page gives a skin without a class ("-vyn-<class>-image-..."
// and "layers"), sized to the element.
void ReadKindLayers(VYNBASESKIN* skin, IDispatch* element, const std::string& prefix, SIZE element_size);

// The image kind's part of the reading: without a class its layers and its
// image (offsets 0, the element's size, index 0, then the image properties).
// Answers the file an image element should show instead (see
// ImageElementSource), empty when the skin draws the image.
std::string ReadImageKindStyles(VYNBASESKIN* skin, IDispatch* element, const std::string& prefix,
                                SIZE element_size, bool from_class);

// The file of an image text ("path[, x, y, w, h][, center]") when it is an
// absolute path that the browser shows better than the skin (anything but
// ico, png and bmp: an animated gif, a jpeg); else empty.
std::string ImageElementSource(const char* image_text);

// Takes a picture that an image element shows out of the skin's image and
// layers, so that the skin neither loads nor draws it.
void ForgetSkinPicture(VYNBASESKIN* skin, const std::string& file);

// "<file>#system.icon": the shell's icon of the file becomes the skin's
// image, small when the first layer is at most 16 by 16, when the first layer
// has no image yet. True when an icon was set.
bool LoadSystemIconImage(VYNBASESKIN* skin, const char* image_text);
