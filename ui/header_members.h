// Members of the header behaviour: the page fills a header control with
// columns and sets its sort mark. The behaviour's member names map to the
// numbers below; HeaderInvokeMember carries them out on its header control.
//
// The sort state is kept in the control's properties "HEADER::SORTED" (the
// sorted column + 1) and "HEADER::SORTEDMODE" (the page's nonzero mode),
// which the header painter reads. Threads: the control's window thread.
#pragma once

#include <windows.h>
#include <oaidl.h>

constexpr LONG kHeaderInitialize = 602000;
constexpr LONG kHeaderSetMode = 602001;
constexpr LONG kHeaderAddColumn = 602002;
constexpr LONG kHeaderGetColumn = 602003;
constexpr LONG kHeaderSetSort = 602004;
constexpr LONG kHeaderSetColumnWidth = 602005;
constexpr LONG kHeaderSetColumnText = 602006;
constexpr LONG kHeaderSetColumnParam = 602007;

constexpr char kHeaderSortedProp[] = "HEADER::SORTED";
constexpr char kHeaderSortedModeProp[] = "HEADER::SORTEDMODE";

// Answers S_OK with the result set, DISP_E_BADPARAMCOUNT for a wrong
// argument count, DISP_E_MEMBERNOTFOUND when not called as a method or for
// another number. Arguments are in DISPPARAMS order (last first).
HRESULT HeaderInvokeMember(HWND header, LONG member, WORD callKind, const DISPPARAMS* args,
                           VARIANT* result);

// Draws the sort mark of the sorted column ("HEADER::SORTED" and
// "HEADER::SORTEDMODE") into the header's DC in the DC's text colour: a
// small triangle at the right of the column, up for a positive mode, down
// for a negative one. 1 when a mark was drawn.
int HeaderDrawSortMark(HWND header, HDC dc);
// Draws an owner-drawn column of a header (the WM_DRAWITEM its parent
// gets): the face with its edge (sunken while pressed), the column's text
// and, on the sorted column, the sort mark. TRUE when it was a header's.
BOOL HeaderDrawOwnerItem(const DRAWITEMSTRUCT* draw);
