// Names given numbers as they are first asked for.
#pragma once

#include <windows.h>
#include <oaidl.h>  // DISPID

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stand_in {

// Names of members an object makes as script asks for them (style
// properties, a collection's names, the names native code asks an engine
// value for): each has a number from 1 on. Past a few names they are found
// through a table of their own (the window's global is asked for hundreds).
class NameList {
 public:
  // The name's number, made on first use when ensure is set (else 0 for
  // a name not asked before).
  DISPID Find(const wchar_t* name, bool ensure = true) {
    const size_t hash = index_ ? Hash(name) : 0;
    if (index_) {
      for (auto [at, end] = index_->equal_range(hash); at != end; ++at) {
        if (names_[static_cast<size_t>(at->second - 1)] == name) return at->second;
      }
    } else {
      for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return static_cast<DISPID>(i + 1);
      }
    }
    if (!ensure) return 0;
    names_.push_back(name);
    const DISPID number = static_cast<DISPID>(names_.size());
    if (index_) {
      index_->emplace(hash, number);
    } else if (names_.size() > kScanned) {
      index_ = std::make_unique<std::unordered_multimap<size_t, DISPID>>();
      for (size_t i = 0; i < names_.size(); ++i) index_->emplace(Hash(names_[i]), static_cast<DISPID>(i + 1));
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
  static size_t Hash(std::wstring_view name) { return std::hash<std::wstring_view>()(name); }
  std::vector<std::wstring> names_;
  // The names' numbers by their hashes (the names themselves are read in names_).
  std::unique_ptr<std::unordered_multimap<size_t, DISPID>> index_;
};

}  // namespace stand_in
