// A text that holds a key or a password: its bytes are zeroed before they
// are replaced or dropped, so no freed heap block keeps them.
//
// Not copyable (a copy would be one more place to clear); one thread at a
// time, like a std::string.
#pragma once

#include <windows.h>

#include <string>

class SecureText {
 public:
  SecureText() = default;
  ~SecureText() { Clear(); }
  SecureText(const SecureText&) = delete;
  SecureText& operator=(const SecureText&) = delete;

  // Replaces the text by a copy of `text` (the caller clears its own).
  void Set(const std::string& text) {
    Clear();
    text_.reserve(text.size());
    text_.assign(text);
  }
  // Replaces the text by `size` bytes at `text`.
  void Set(const char* text, size_t size) {
    Clear();
    text_.reserve(size);
    text_.assign(text, size);
  }
  void Clear() {
    if (!text_.empty()) SecureZeroMemory(&text_[0], text_.size());
    text_.clear();
  }
  const std::string& Get() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};
