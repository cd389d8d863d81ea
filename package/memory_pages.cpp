/*
 * Keeps page texts in a process-wide list under a running number and hands out names that carry
 * that number. Registering copies the text and builds the name; looking up takes the number back
 * out of a name and returns a fresh copy, so no caller holds a pointer into the list.
 */
#include "package/memory_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/path_resolve.h"

namespace {

KeyedList* Pages() {
  static KeyedList* list = KeyedList::Create();
  return list;
}

// Raised before use, so the first page gets 1 and 0 is free to mean "no page".
volatile LONG g_lastNumber = 0;

}  // namespace

int RegisterMemoryPage(const char* pageText, char* name, size_t nameSize, const char* extension) {
  if (!pageText || !name || !nameSize) return 0;
  unsigned number = static_cast<unsigned>(InterlockedIncrement(&g_lastNumber));
  char raw[MAX_PATH * 2];
  int written = snprintf(raw, sizeof(raw), "vyn:%s\\load\\mm\\%u.%s", InMemoryPagePrefix(), number,
                         extension ? extension : "html");
  if (written < 0 || static_cast<size_t>(written) >= sizeof(raw)) return 0;
  std::string escaped;
  for (const char* p = raw; *p; p++) {
    if (*p == ' ') {
      escaped += "%20";
    } else {
      escaped += *p;
    }
  }
  // Tested before the page is stored, so a name that does not fit leaves nothing in the list; each
  // blank takes three bytes here.
  if (escaped.size() + 1 > nameSize) return 0;
  KeyedList* pages = Pages();
  // Pointer key: the number itself.
  pages->Set(reinterpret_cast<const void*>(static_cast<uintptr_t>(number)), 0, MemStrDup(pageText), nullptr,
             0, LLF_DATA_HEAP | LLF_POINTER_KEY);
  memcpy(name, escaped.c_str(), escaped.size() + 1);
  return 1;
}

char* CopyMemoryPage(unsigned number) {
  if (!number) return nullptr;
  KeyedList* pages = Pages();
  // Held from the search to the end of the copy: another thread could otherwise unregister the
  // page in between.
  KeyedListLock lock(pages);
  LONG position = pages->FindKey(reinterpret_cast<const void*>(static_cast<uintptr_t>(number)), 0, 0);
  if (position < 0) return nullptr;
  LLITEM* node = pages->GetNodeAt(position);
  return node ? MemStrDup(static_cast<const char*>(node->data)) : nullptr;
}

bool UnregisterMemoryPage(unsigned number) {
  if (!number) return false;
  return Pages()->RemoveKey(reinterpret_cast<const void*>(static_cast<uintptr_t>(number))) > 0;
}

unsigned MemoryPageNumber(const char* name) {
  if (!name) return 0;
  const char* marker = nullptr;
  // The last marker counts, so a folder of the same name earlier in the path does no harm.
  for (const char* p = strstr(name, "\\load\\mm\\"); p; p = strstr(p + 1, "\\load\\mm\\")) marker = p;
  if (!marker) return 0;
  // The marker is 9 characters long: "\load\mm\12.html" gives 12, but without digits or the dot
  // after them the answer is 0.
  const char* digits = marker + 9;
  char* end = nullptr;
  unsigned long number = strtoul(digits, &end, 10);
  if (end == digits || *end != '.') return 0;
  return static_cast<unsigned>(number);
}

bool IsRegisteredMemoryPage(const char* path) {
  if (!IsMemoryPagePath(path)) return false;
  char* page = CopyMemoryPage(MemoryPageNumber(path));
  if (!page) return false;
  MemFree(page);
  return true;
}
