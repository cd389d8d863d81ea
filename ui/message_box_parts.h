// Companions of the message-box window: the input control built from an
// input description, the box's image, and the details popup.
//
// Everything runs on the box's thread, inside its window procedure.
#pragma once

#include <windows.h>

#include "ui/message_box.h"

// Builds control 5012 from the description (see MessageBoxParseInput);
// out receives the parsed fields (the caller frees out->value). Answers the
// width and height the box must leave for the input, also when the
// description was incomplete and no control was made.
SIZE MessageBoxCreateInput(HWND box, const char* description, MessageBoxInputSpec* out);
// Property that marks control 5012 as the host of a page shown in the box.
constexpr char kPropHostedPage[] = "WEBBROWSER";
// Hosts a page in the box as its input control (id 5012): a container host
// whose page is made with the flags (plus WB_VISIBLE and
// WB_WAITRENDERCOMPLETE) and navigated to the address. The host, also when
// no page could be made in it; null when no host could be made.
HWND MessageBoxHostPage(HWND box, const char* url, DWORD flags);
// Asks the page hosted in a box of an owner whether the box may close
// ("VYNOnMessageBoxClosing", waited for): true when it answers
// VYNACTION_CANCEL. False for a box without such a page.
bool MessageBoxPageKeepsOpen(HWND box, VYNMESSAGEBOX* record);
// Loads an image (a path, or the box skin's "image.<name>" for a word) into
// the static control 5018 of the box. true with its size when it loaded.
bool MessageBoxAttachImage(HWND box, const char* image, SIZE* size);
// Loads an image into a static control (kept until the control is
// destroyed). true with its size when it loaded.
bool StaticImageAttach(HWND control, const char* path, SIZE* size);
// Draws an owner-drawn static's still image (from StaticImageAttach) over
// its parent's background. false when the static holds none.
bool StaticImageDraw(const DRAWITEMSTRUCT* draw);
// Shows the details popup under the details button until the user clicks
// elsewhere or presses its close button.
void MessageBoxRunDetails(HWND box, VYNMESSAGEBOX* record);
// Frees the images kept by the box's image and input controls.
void MessageBoxReleaseImages(HWND box);
// The content insets of a skin (left, top, right, bottom). false, *out
// untouched, without an active skin.
bool MessageBoxSkinInsets(const SkinPointer& skin, RECT* out);
// How far above the bottom edge the skin's inset rectangle begins when its
// top is anchored to the bottom edge (a negative top inset: the skin's
// button strip); 0 for a skin whose insets frame the content, or none.
LONG MessageBoxSkinButtonStrip(const SkinPointer& skin);
// Binds a skin to a control of the box: the control becomes transparent
// (the box's background shows behind it) and draws with the skin.
void MessageBoxBindControlSkin(HWND control, const SkinPointer& skin);
// Binds the skin of a Mirel class of the box's controls ("#messagebox.edit",
// "#messagebox.combobox") to a control. The bound skin, or an empty
// pointer when the class is not defined.
SkinPointer MessageBoxBindControlClass(HWND control, const char* className);
// Whether an image name is used as it is (a path or URL) rather than looked
// up in the skin.
bool IsDirectImageReference(const char* name);
