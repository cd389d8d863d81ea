// Drag-and-drop data: what a page's drag carries (a file list, a link or a
// text), the data object that offers it to drop targets, and the reading of
// what another program drops on a page.
//
// Formats: CF_HDROP for file lists, CF_TEXT for text, and two registered
// formats of our own, "VYNCC Link" (a zero-terminated ANSI text) and the
// shell's file-descriptor format (FILEGROUPDESCRIPTORA with one entry, the
// link's name). All are HGLOBAL, DVASPECT_CONTENT, lindex -1.
//
// Threads: the data object is used on the thread that runs the drag; only
// its reference count is interlocked. The functions keep no state.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>
#include <vector>

// Kinds of a page's drag (and the drop effects they give: copy, move, link).
constexpr DWORD kDragKindFiles = 1;
constexpr DWORD kDragKindLink = 2;
constexpr DWORD kDragKindText = 4;

constexpr size_t kDragFileListLimit = 262144;
constexpr size_t kDropTextLimit = 2048;

// What a page's drag carries.
struct DragPayload {
  DWORD kind = 0;         // 0: nothing to drag
  std::string data;       // file list (each path and a zero byte), link text or text
  std::string extraName;  // a link's name (file-descriptor format), or ""
};

// Reads a page's answer to VYNOnDragStart: "kind, unused, data" (commas
// inside double quotes do not count; a quote after a backslash is no
// quote). Files: paths separated by "," outside quotes (a page writes
// "a","b"); link: "name<link>" or the link alone; text: the data. False
// when the answer starts no drag (empty, no comma, or a file list that does
// not fit kDragFileListLimit).
bool ParseDragStartAnswer(const std::string& answer, DragPayload* payload);

// The clipboard formats of our own (registered once).
CLIPFORMAT LinkClipboardFormat();
CLIPFORMAT FileDescriptorClipboardFormat();

// A data object offering the payload (one reference for the caller).
// EnumFormatEtc lists CF_HDROP alone, whatever the kind.
IDataObject* CreateDragDataObject(const DragPayload& payload);

// The effect a drop target gives a data object: copy (1) for CF_HDROP, move
// (2) for the link format, link (4) for CF_TEXT, the first one the data
// object offers and `allowed` permits; 0 for none.
DWORD QueryDropEffect(IDataObject* data, DWORD allowed);

// The dropped data in the format of `effect`: one string per path for copy,
// the text for link, "name<link>" (the name cut at ".url") or the link
// alone for move. False when the data object does not give that format.
bool ReadDroppedData(IDataObject* data, DWORD effect, std::vector<std::string>* items);

// The paths of a CF_HDROP block (DROPFILES with ANSI or wide names), each
// cut to 259 characters; nothing is read beyond the block.
std::vector<std::string> ReadDropFiles(HGLOBAL block);
