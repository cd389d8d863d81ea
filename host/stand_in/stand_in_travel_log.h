// The travel log of the page engine's browser: the pages it showed, oldest
// first, and which one it shows now. A navigation of its own drops the
// entries ahead of the current one and adds the new page; going back or
// forward (or travelling to an entry) only moves the current mark. Script
// and the browser area reach it as the browser's ITravelLogStg service.
//
// Threads: the browser's thread; the log has a lock of its own all the same,
// since entry objects handed out may be released anywhere.
#pragma once

#include <windows.h>
#include <tlogstg.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace stand_in {

class TravelLog {
 public:
  struct Entry {
    ULONG id = 0;
    std::wstring url;
    std::wstring title;
  };

  // A page the browser navigated to by itself (not a travel).
  void Visited(const std::wstring& url, const std::wstring& title);
  // A page that took the current one's place (location.replace, reload):
  // the current entry gets its address; an empty log gets its first entry.
  void Replaced(const std::wstring& url, const std::wstring& title);
  // The current page's title changed.
  void TitleChanged(const std::wstring& title);
  // The URL offset entries away from the current one (negative: back);
  // false when there is none. The current mark moves only with Travel.
  bool UrlAt(int offset, std::wstring* url) const;
  // Makes the entry offset away the current one.
  bool Travel(int offset);

  // The entries of a TLENUMF selection, in log order.
  std::vector<Entry> Select(DWORD flags) const;
  // The entry offset away from the current one.
  bool Relative(int offset, Entry* out) const;
  // Adds an entry before or after the entry of relativeTo (0: the current
  // one); false when that entry is gone.
  bool Insert(const std::wstring& url, const std::wstring& title, ULONG relativeTo, bool before, Entry* out);
  // Removes an entry; the current one cannot be removed.
  bool Remove(ULONG id);
  // The offset of the entry from the current one; false when it is gone.
  bool OffsetOf(ULONG id, int* offset) const;

 private:
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
  int current_ = -1;
  ULONG nextId_ = 0;
};

// The travel-log storage over a log; travel (offset from the current
// entry) is how TravelTo makes the browser go there. One reference for the
// caller.
HRESULT CreateTravelLogStorage(const std::shared_ptr<TravelLog>& log, std::function<bool(int)> travel,
                               REFIID iid, void** out);

}  // namespace stand_in
