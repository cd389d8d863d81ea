// A page's element that names a skin class for the window it lives in
// ("vynWindowClass"): the class skins the top-level window of the page's
// container.
//
// Threads: the page's user-interface thread.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "ui/window_object.h"

// Reads the element's setting `name` (attribute, else current style) as a
// path, resolves it as a class reference ("<file>#<class>" or "#<class>")
// and gives the skin to the top-level window that holds the container's
// window: a window without an active skin takes the class skin (its class
// skin reloaded and its window flags applied again); a skinned window gets
// the class's window image, image list, overlay and label merged in and is
// repainted when that changed anything. Always 0.
int ApplyWindowClassFromElement(IDispatch* element, const ContainerPointer& container, const wchar_t* name);
