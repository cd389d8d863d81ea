// The page engine's travel log.
#include "host/stand_in/stand_in_travel_log.h"

#include <objbase.h>

#include <atomic>

namespace stand_in {

// Starting a new page drops the entries ahead of the current one, as a browser's forward list goes
// when a link is followed. With four entries and current_ at 1, the list is cut to two, the new
// entry makes three, and current_ becomes 2.
void TravelLog::Visited(const std::wstring& url, const std::wstring& title) {
  std::lock_guard<std::mutex> hold(lock_);
  if (current_ + 1 < static_cast<int>(entries_.size())) entries_.resize(static_cast<size_t>(current_ + 1));
  Entry entry;
  // Ids come from a counter, not from positions, so an entry object whose entry was dropped does
  // not match a later entry put in the same place.
  entry.id = ++nextId_;
  entry.url = url;
  entry.title = title;
  entries_.push_back(entry);
  current_ = static_cast<int>(entries_.size()) - 1;
}

void TravelLog::Replaced(const std::wstring& url, const std::wstring& title) {
  {
    // The inner block ends the hold on lock_ before Visited is called: Visited takes the same
    // std::mutex, which a thread may not lock twice.
    std::lock_guard<std::mutex> hold(lock_);
    // The current entry keeps its id and its place here, so entry objects made for it still find
    // it.
    if (current_ >= 0 && current_ < static_cast<int>(entries_.size())) {
      entries_[static_cast<size_t>(current_)].url = url;
      entries_[static_cast<size_t>(current_)].title = title;
      return;
    }
  }
  Visited(url, title);
}

void TravelLog::TitleChanged(const std::wstring& title) {
  std::lock_guard<std::mutex> hold(lock_);
  if (current_ >= 0 && current_ < static_cast<int>(entries_.size())) entries_[static_cast<size_t>(current_)].title = title;
}

// On failure *url is left as it was. Relative takes the lock, so it must not be held here.
bool TravelLog::UrlAt(int offset, std::wstring* url) const {
  Entry entry;
  if (!Relative(offset, &entry)) return false;
  *url = entry.url;
  return true;
}

// Moves the current position and nothing else; an offset that leads outside the list changes
// nothing and gives false.
bool TravelLog::Travel(int offset) {
  std::lock_guard<std::mutex> hold(lock_);
  int target = current_ + offset;
  if (current_ < 0 || target < 0 || target >= static_cast<int>(entries_.size())) return false;
  current_ = target;
  return true;
}

// Returns copies, oldest first, so callers can walk the result without the lock while the log goes
// on changing.
std::vector<TravelLog::Entry> TravelLog::Select(DWORD flags) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<Entry> chosen;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    bool take = (i < current_ && (flags & TLEF_RELATIVE_BACK)) || (i > current_ && (flags & TLEF_RELATIVE_FORE)) ||
                (i == current_ && (flags & TLEF_RELATIVE_INCLUDE_CURRENT));
    if (take) chosen.push_back(entries_[static_cast<size_t>(i)]);
  }
  return chosen;
}

bool TravelLog::Relative(int offset, Entry* out) const {
  std::lock_guard<std::mutex> hold(lock_);
  int index = current_ + offset;
  if (current_ < 0 || index < 0 || index >= static_cast<int>(entries_.size())) return false;
  *out = entries_[static_cast<size_t>(index)];
  return true;
}

bool TravelLog::Insert(const std::wstring& url, const std::wstring& title, ULONG relativeTo, bool before,
                       Entry* out) {
  std::lock_guard<std::mutex> hold(lock_);
  // With relativeTo zero the place is taken from the current entry; an id that is not in the log
  // fails before anything changes.
  int at = current_;
  if (relativeTo) {
    at = -1;
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
      if (entries_[static_cast<size_t>(i)].id == relativeTo) at = i;
    }
    if (at < 0) return false;
  }
  if (at < 0) {
    // An empty log: the entry is the only one and becomes the current one.
    at = 0;
    before = true;
    current_ = 0;
  } else if (!before) {
    // Inserting after an entry is inserting before the one that follows it; at may then equal the
    // size, which appends.
    ++at;
  }
  Entry entry;
  entry.id = ++nextId_;
  entry.url = url;
  entry.title = title;
  entries_.insert(entries_.begin() + at, entry);
  // Keeps current_ on the same page when the new entry lands at or before it. With current_ at 1,
  // inserting before it puts the entry at 1 and moves current_ to 2; inserting after it puts the
  // entry at 2 and current_ stays. The size test leaves out the first entry of an empty log, whose
  // current_ is already set.
  if (at <= current_ && static_cast<int>(entries_.size()) > 1) ++current_;
  *out = entry;
  return true;
}

bool TravelLog::Remove(ULONG id) {
  std::lock_guard<std::mutex> hold(lock_);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    if (entries_[static_cast<size_t>(i)].id != id) continue;
    // The current entry cannot be removed, so current_ keeps naming a real entry.
    if (i == current_) return false;
    entries_.erase(entries_.begin() + i);
    // Removing an earlier entry shifts the rest down by one: with current_ at 2, removing index 0
    // makes it 1, still the same page.
    if (i < current_) --current_;
    return true;
  }
  return false;
}

// The offset is signed: with current_ at 2, the entry at index 0 gives -2. It holds for the moment
// of the call, since later visits move current_.
bool TravelLog::OffsetOf(ULONG id, int* offset) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    if (entries_[static_cast<size_t>(i)].id == id) {
      *offset = i - current_;
      return true;
    }
  }
  return false;
}

namespace {

// IUnknown of the small objects below.
template <typename Interface>
class Counted : public Interface {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(Interface)) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because refs_ is gone once the object deletes itself.
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }

 protected:
  // Virtual so that the delete in Release runs the derived destructor, and protected so that
  // outside code has to go through Release.
  virtual ~Counted() = default;

 private:
  // Starts at one: whoever creates the object owns that reference and must release it or hand it
  // on.
  std::atomic<ULONG> refs_{1};
};

HRESULT CopyText(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  // Counts the terminating null too: "ab" takes three wchar_t. The caller frees the copy with
  // CoTaskMemFree.
  size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

// Entry objects come back to the storage only as ours: the storage makes
// every entry it accepts, so a foreign object is recognised by comparing
// it with the ones it handed out.
class EntryRegistry {
 public:
  // Zero stands for a null or foreign pointer. The pointer is compared and not called through, so
  // any object may be passed.
  static ULONG IdOf(ITravelLogEntry* entry) {
    if (!entry) return 0;
    std::lock_guard<std::mutex> hold(Lock());
    for (const auto& known : Known()) {
      if (known.first == entry) return known.second;
    }
    return 0;
  }
  static void Add(ITravelLogEntry* entry, ULONG id) {
    std::lock_guard<std::mutex> hold(Lock());
    // The pointer is stored without a reference; the entry's destructor takes it out again, so an
    // address used anew does not carry an old id.
    Known().push_back({entry, id});
  }
  static void Forget(ITravelLogEntry* entry) {
    std::lock_guard<std::mutex> hold(Lock());
    auto& known = Known();
    for (size_t i = 0; i < known.size(); ++i) {
      if (known[i].first == entry) {
        known.erase(known.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

 private:
  static std::mutex& Lock() {
    // Allocated and not freed, so entries released while the process shuts down still find the
    // lock and the list.
    static std::mutex* lock = new std::mutex();
    return *lock;
  }
  static std::vector<std::pair<ITravelLogEntry*, ULONG>>& Known() {
    static auto* known = new std::vector<std::pair<ITravelLogEntry*, ULONG>>();
    return *known;
  }
};

// Holds a copy of the entry from when it was made: later title changes in the log do not show in
// it. Several objects may stand for one entry, each registered under the same id.
class RegisteredEntry final : public Counted<ITravelLogEntry> {
 public:
  explicit RegisteredEntry(const TravelLog::Entry& entry) : entry_(entry) { EntryRegistry::Add(this, entry.id); }
  STDMETHODIMP GetTitle(LPWSTR* out) override { return CopyText(entry_.title, out); }
  STDMETHODIMP GetURL(LPWSTR* out) override { return CopyText(entry_.url, out); }

 private:
  ~RegisteredEntry() override { EntryRegistry::Forget(this); }
  TravelLog::Entry entry_;
};

ITravelLogEntry* NewEntry(const TravelLog::Entry& entry) { return new RegisteredEntry(entry); }

class EntryEnumerator final : public Counted<IEnumTravelLogEntry> {
 public:
  explicit EntryEnumerator(std::vector<TravelLog::Entry> entries) : entries_(std::move(entries)) {}
  STDMETHODIMP Next(ULONG count, ITravelLogEntry** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG given = 0;
    while (given < count && next_ < entries_.size()) out[given++] = NewEntry(entries_[next_++]);
    if (fetched) *fetched = given;
    // S_FALSE tells the caller that the list ended before count entries were given. Each one given
    // carries a reference the caller must release.
    return given == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    next_ += count;
    // Stops at the end: with three entries and next_ at 2, skipping five leaves next_ at 3 and
    // gives S_FALSE. Landing exactly on the end is still S_OK.
    if (next_ > entries_.size()) {
      next_ = entries_.size();
      return S_FALSE;
    }
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    next_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumTravelLogEntry** out) override {
    if (!out) return E_POINTER;
    auto* copy = new EntryEnumerator(entries_);
    // The copy starts at the same position and then moves on its own.
    copy->next_ = next_;
    *out = copy;
    return S_OK;
  }

 private:
  std::vector<TravelLog::Entry> entries_;
  size_t next_ = 0;
};

class Storage final : public Counted<ITravelLogStg> {
 public:
  Storage(std::shared_ptr<TravelLog> log, std::function<bool(int)> travel)
      : log_(std::move(log)), travel_(std::move(travel)) {}
  STDMETHODIMP CreateEntry(LPCWSTR url, LPCWSTR title, ITravelLogEntry* relativeTo, BOOL prepend,
                           ITravelLogEntry** out) override {
    if (!url) return E_INVALIDARG;
    ULONG relative = 0;
    // A foreign entry is refused here, because its zero id would make Insert take the current
    // entry instead.
    if (relativeTo && !(relative = EntryRegistry::IdOf(relativeTo))) return E_INVALIDARG;
    TravelLog::Entry made;
    if (!log_->Insert(url, title ? title : L"", relative, prepend != FALSE, &made)) return E_FAIL;
    // The entry is in the log even where the caller asks for no object back.
    if (out) *out = NewEntry(made);
    return S_OK;
  }
  STDMETHODIMP TravelTo(ITravelLogEntry* entry) override {
    int offset = 0;
    ULONG id = EntryRegistry::IdOf(entry);
    if (!id || !log_->OffsetOf(id, &offset)) return E_INVALIDARG;
    if (offset == 0) return S_OK;
    // The log's position is not moved here; the travel callback gets the offset and decides. No
    // lock of the log is held by this call, so the callback may use the log.
    return travel_ && travel_(offset) ? S_OK : E_FAIL;
  }
  STDMETHODIMP EnumEntries(TLENUMF flags, IEnumTravelLogEntry** out) override {
    if (!out) return E_POINTER;
    *out = new EntryEnumerator(log_->Select(static_cast<DWORD>(flags)));
    return S_OK;
  }
  STDMETHODIMP FindEntries(TLENUMF flags, LPCWSTR url, IEnumTravelLogEntry** out) override {
    if (!out) return E_POINTER;
    std::vector<TravelLog::Entry> found;
    for (const TravelLog::Entry& entry : log_->Select(static_cast<DWORD>(flags))) {
      // The whole address is compared without regard to case; a null url matches nothing and gives
      // an empty enumerator.
      if (url && _wcsicmp(entry.url.c_str(), url) == 0) found.push_back(entry);
    }
    *out = new EntryEnumerator(found);
    return S_OK;
  }
  STDMETHODIMP GetCount(TLENUMF flags, DWORD* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<DWORD>(log_->Select(static_cast<DWORD>(flags)).size());
    return S_OK;
  }
  STDMETHODIMP RemoveEntry(ITravelLogEntry* entry) override {
    ULONG id = EntryRegistry::IdOf(entry);
    if (!id) return E_INVALIDARG;
    // E_FAIL covers both the current entry, which Remove refuses, and one that has already left
    // the log.
    return log_->Remove(id) ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetRelativeEntry(int offset, ITravelLogEntry** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    TravelLog::Entry entry;
    if (!log_->Relative(offset, &entry)) return E_FAIL;
    *out = NewEntry(entry);
    return S_OK;
  }

 private:
  std::shared_ptr<TravelLog> log_;
  std::function<bool(int)> travel_;
};

}  // namespace

HRESULT CreateTravelLogStorage(const std::shared_ptr<TravelLog>& log, std::function<bool(int)> travel,
                               REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!log) return E_NOINTERFACE;
  auto* storage = new Storage(log, std::move(travel));
  // QueryInterface adds the caller's reference, then Release drops the one from creation. If the
  // interface is not supported, that Release destroys the storage and *out stays null.
  HRESULT hr = storage->QueryInterface(iid, out);
  storage->Release();
  return hr;
}

}  // namespace stand_in
