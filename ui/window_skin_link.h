// What the window code reads of a window's skin: whether it is active, its
// client and frame borders, its title font face, its tip layers and its
// cursors. One place, so that the window code does not walk skin records.
#pragma once

#include <windows.h>

#include "ui/window_object.h"

// Cursor kinds.
constexpr int kCursorNone = 0;
constexpr int kCursorHand = 1;
constexpr int kCursorWait = 3;
constexpr int kCursorArrow = 4;

// A skin with a definitions store (an empty or inactive skin draws nothing
// and the window keeps the system frame).
bool WindowSkinIsActive(const SkinPointer& skin);
// The rectangle (left, top, right, bottom, window coordinates) reduced to
// the skin's client area (client) or frame (frame) for its current state;
// false when the skin has none.
bool WindowSkinClientArea(const SkinPointer& skin, RECT* rect, bool frame);
// The least outer size the skin allows a window: its minimum tracking
// size, or, without one, its frame layer's corners and edges; -1 where it
// gives none (no skin, or a frame without corners).
POINT WindowSkinLeastSize(const SkinPointer& skin);
// Puts the skin's tracking sizes into the limits: its largest where it sets
// one, and its least (WindowSkinLeastSize) where it has one; the others stay.
void WindowSkinApplyTrackSizes(const SkinPointer& skin, POINT* maxTrack, POINT* minTrack);
// The font face of the first layer of the current state set, or null.
const char* WindowSkinTitleFace(const SkinPointer& skin);
// Whether any layer has a tip text.
bool WindowSkinHasTip(const SkinPointer& skin);
// The skin's cursor of a kind (hand, wait, arrow), or null.
HCURSOR WindowSkinCursor(const SkinPointer& skin, int kind);
