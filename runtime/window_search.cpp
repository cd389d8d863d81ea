/*
 * Finds a descendant window by its exact class name: EnumChildWindows calls the callback, which
 * leaves its match in a ClassSearch on the caller's stack.
 */
#include "runtime/window_search.h"

#include <cstring>

namespace {

struct ClassSearch {
  const char* name;
  HWND found;
};

BOOL CALLBACK FindChildWindowByClassProc(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<ClassSearch*>(data);
  char name[64] = {};
  GetClassNameA(child, name, sizeof(name));
  if (strcmp(name, search->name) != 0) return TRUE;
  search->found = child;
  // Ends the enumeration, so the first match stands.
  return FALSE;
}

}  // namespace

HWND FindDescendantWindowByClass(HWND window, const char* className) {
  if (!window || !IsWindow(window) || !className) return nullptr;
  ClassSearch search = {className, nullptr};
  EnumChildWindows(window, FindChildWindowByClassProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
