// Names given numbers as they are first asked for.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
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
    if (index_) {
      const auto found = index_->find(name);
      if (found != index_->end()) return found->second;
    } else {
      for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return static_cast<DISPID>(i + 1);
      }
    }
    if (!ensure) return 0;
    names_.push_back(name);
    const DISPID number = static_cast<DISPID>(names_.size());
    if (index_) {
      index_->emplace(names_.back(), number);
    } else if (names_.size() > kScanned) {
      index_ = std::make_unique<std::unordered_map<std::wstring, DISPID>>();
      for (size_t i = 0; i < names_.size(); ++i) index_->emplace(names_[i], static_cast<DISPID>(i + 1));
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
  std::vector<std::wstring> names_;
  std::unique_ptr<std::unordered_map<std::wstring, DISPID>> index_;
};

}  // namespace stand_in
