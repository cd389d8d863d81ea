// Names given numbers as they are first asked for.
#pragma once

#include <windows.h>
#include <oaidl.h>  // DISPID

#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

// Names of members an object makes as script asks for them (style
// properties, a collection's names, the names native code asks an engine
// value for): each has a number from 1 on. Past a few names they are found
// through a table of their own (the window's global is asked for hundreds,
// and for a new name at each evaluation from outside): one table of open
// addressing of the names' hashes and numbers, in which a name is found by
// its hash in most often one probe, its text compared only where the whole
// hash matches (no block of the heap for each name, as a node-based map
// takes).
class NameList {
 public:
  // The name's number, made on first use when ensure is set (else 0 for
  // a name not asked before).
  DISPID Find(const wchar_t* name, bool ensure = true) {
    const size_t hash = slots_.empty() ? 0 : Hash(name);
    if (!slots_.empty()) {
      for (size_t at = hash & Mask(); slots_[at].number; at = (at + 1) & Mask()) {
        const Slot& slot = slots_[at];
        if (slot.hash == hash && names_[static_cast<size_t>(slot.number - 1)] == name) return slot.number;
      }
    } else {
      for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return static_cast<DISPID>(i + 1);
      }
    }
    if (!ensure) return 0;
    names_.push_back(name);
    const DISPID number = static_cast<DISPID>(names_.size());
    if (!slots_.empty() && names_.size() * 2 <= slots_.size()) {
      Place(hash, number);
    } else if (names_.size() > kScanned) {
      // Made, or twice as large: at most half full.
      slots_.assign(slots_.empty() ? 32 : slots_.size() * 2, Slot());
      for (size_t i = 0; i < names_.size(); ++i) Place(Hash(names_[i]), static_cast<DISPID>(i + 1));
    }
    return number;
  }
  // The name of a number, or null.
  const std::wstring* Name(DISPID id) const {
    return id >= 1 && static_cast<size_t>(id) <= names_.size() ? &names_[static_cast<size_t>(id - 1)] : nullptr;
  }
  size_t Count() const { return names_.size(); }

 private:
  static constexpr size_t kScanned = 8;  // names read one by one
  struct Slot {
    size_t hash = 0;
    DISPID number = 0;  // 0: a free slot
  };
  static size_t Hash(std::wstring_view name) { return std::hash<std::wstring_view>()(name); }
  size_t Mask() const { return slots_.size() - 1; }
  void Place(size_t hash, DISPID number) {
    size_t at = hash & Mask();
    while (slots_[at].number) at = (at + 1) & Mask();
    slots_[at] = Slot{hash, number};
  }
  std::vector<std::wstring> names_;
  // The names' hashes and numbers (the names themselves are read in names_), a power of two in size.
  std::vector<Slot> slots_;
};

}  // namespace stand_in
