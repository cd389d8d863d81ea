// Small text helpers shared by the SIP message files: bounded copies into the
// fixed-width fields of the parsed-message block and splitting of header
// values outside double quotes. Internal to sip/.
//
// Most fields of the parsed block have a fixed size; SIPCopyField is the one
// way text enters such a field, so an over-long value is cut at the field's
// width and never written past it. The Via values are SIPFieldText, which
// holds a value of any length.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Values cut at a field's width on the calling thread, counted so that a
// received message whose value did not fit is refused rather than kept cut
// (SIPCreateParsed compares the count before and after reading a message).
void SIPNoteFieldCut();
int SIPFieldCutCount();

// Copies n bytes between blocks that do not overlap. Inline: the values
// copied while a message is read are short, and a call into the C library
// for each cost more than the copy.
inline void SIPCopyBytes(char* to, const char* from, size_t n) {
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) __builtin_memcpy(to + i, from + i, 16);
    __builtin_memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    __builtin_memcpy(to, from, 8);
    __builtin_memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    __builtin_memcpy(to, from, 4);
    __builtin_memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Copies at most N-1 characters of the text and terminates the field.
template <size_t N>
inline void SIPCopyField(char (&field)[N], const char* text, size_t length) {
  size_t n = length;
  if (n > N - 1) {
    n = N - 1;
    SIPNoteFieldCut();
  }
  SIPCopyBytes(field, text, n);
  field[n] = 0;
}
template <size_t N>
inline void SIPCopyField(char (&field)[N], const std::string& text) {
  SIPCopyField(field, text.data(), text.size());
}
template <size_t N>
inline void SIPCopyField(char (&field)[N], const char* text) {
  size_t n = text ? strnlen(text, N) : 0;
  if (n > N - 1) {
    n = N - 1;
    SIPNoteFieldCut();
  }
  if (n) memcpy(field, text, n);
  field[n] = 0;
}

// Overwrites n bytes with zeros, a write the compiler keeps although
// nothing reads the bytes again (a secret's copy is gone), at the speed of
// a plain fill.
inline void SIPWipeBytes(void* bytes, size_t n) {
  memset(bytes, 0, n);
  __asm__ __volatile__("" : : "r"(bytes) : "memory");
}

// A text field read from messages whatever its length: up to N-1 characters
// are held in place (the usual values), a longer one in a block of its own
// that the field keeps while it lives (a shorter value written later goes
// back in place), so that a field of an ordinary message costs one pointer
// more than a fixed array and no heap memory. A block is never freed while
// the field lives, only outgrown (kept until the field goes): a thread
// reading a record while a message is read into it meets old or new text,
// never freed memory. Copies are deep. Reads as a C string.
template <size_t N>
class SIPFieldText {
 public:
  static constexpr size_t kInPlace = N - 1;

  SIPFieldText() { inline_[0] = 0; }
  SIPFieldText(const SIPFieldText& other) : SIPFieldText() { Assign(other.c_str(), other.size()); }
  SIPFieldText& operator=(const SIPFieldText& other) {
    if (this != &other) Assign(other.c_str(), other.size());
    return *this;
  }
  ~SIPFieldText() {
    Long* block = long_;
    while (block) {
      Long* next = block->outgrown;
      delete[] reinterpret_cast<char*>(block);
      block = next;
    }
  }

  void Assign(const char* text, size_t n) {
    if (n < N) {
      SIPCopyBytes(inline_, text, n);
      inline_[n] = 0;
      if (long_) long_->size = 0;
      return;
    }
    Long* block = long_;
    if (!block || n > block->capacity) {
      size_t capacity = block && block->capacity * 2 > n ? block->capacity * 2 : n;
      Long* grown = reinterpret_cast<Long*>(new char[sizeof(Long) + capacity + 1]);
      grown->size = 0;
      grown->capacity = capacity;
      grown->outgrown = block;
      block = grown;
    }
    memcpy(block->text, text, n);
    block->text[n] = 0;
    block->size = n;
    long_ = block;
  }
  void Assign(const char* text) { Assign(text ? text : "", text ? strlen(text) : 0); }
  void Assign(const std::string& text) { Assign(text.data(), text.size()); }
  void Clear() {
    inline_[0] = 0;
    if (long_) long_->size = 0;
  }
  // Empties the field, its text overwritten in memory.
  void Wipe() {
    SIPWipeBytes(inline_, N);
    if (long_) {
      for (Long* block = long_; block; block = block->outgrown) SIPWipeBytes(block->text, block->capacity + 1);
      long_->size = 0;
    }
  }
  const char* c_str() const {
    const Long* block = long_;
    return block && block->size ? block->text : inline_;
  }
  size_t size() const {
    const Long* block = long_;
    return block && block->size ? block->size : strlen(inline_);
  }
  bool empty() const { return c_str()[0] == 0; }
  // True when the value is held out of place.
  bool HeldLong() const { return long_ && long_->size; }
  std::string str() const { return std::string(c_str(), size()); }
  operator const char*() const { return c_str(); }
  std::string_view view() const { return std::string_view(c_str(), size()); }
  friend bool operator==(const SIPFieldText& a, const std::string& b) { return b == a.c_str(); }
  friend std::string operator+(const std::string& a, const SIPFieldText& b) { return a + b.c_str(); }

 private:
  struct Long {
    size_t size;
    size_t capacity;
    Long* outgrown;
    char text[1];
  };

  Long* long_ = nullptr;
  char inline_[N];
};

// A value of a parsed record emptied in place: what a value-initialised one
// holds (zeros, empty texts), without making one to copy from; a text keeps
// its block for the next long value. The records built of such values have
// an overload each next to their declaration.
template <size_t N>
inline void SIPEmptyValue(SIPFieldText<N>& value) {
  value.Clear();
}
inline void SIPEmptyValue(int32_t& value) { value = 0; }
inline void SIPEmptyValue(double& value) { value = 0; }
template <size_t N>
inline void SIPEmptyValue(char (&value)[N]) {
  memset(value, 0, N);
}
template <typename... Values>
inline void SIPEmptyValues(Values&... values) {
  (SIPEmptyValue(values), ...);
}

// A field of any length is never copied into a fixed one (it would be cut).
template <size_t N, size_t M>
void SIPCopyField(char (&field)[N], const SIPFieldText<M>& text) = delete;

template <size_t N>
inline void SIPCopyField(SIPFieldText<N>& field, const char* text, size_t length) {
  field.Assign(text, length);
}
template <size_t N>
inline void SIPCopyField(SIPFieldText<N>& field, const std::string& text) {
  field.Assign(text.data(), text.size());
}
template <size_t N>
inline void SIPCopyField(SIPFieldText<N>& field, const char* text) {
  field.Assign(text ? text : "", text ? strlen(text) : 0);
}

// Blanks and tabs removed at both ends.
std::string SIPTrimmed(const std::string& text);
// A text of our own (a display name from the settings) as a quoted string:
// quotes and backslashes escaped, line ends dropped.
std::string SIPQuotedString(const char* text);
// Trimmed, then one pair of enclosing quotes (single or double) removed.
std::string SIPUnquoted(const std::string& text);
// Position of the first character of the set outside double quotes (a quote
// after a backslash does not count), or npos.
size_t SIPFindOutsideQuotes(const std::string& text, const char* set, size_t from = 0);
// Position of the last occurrence of the character outside double quotes.
size_t SIPFindLastOutsideQuotes(const std::string& text, char character);
// Pieces between separators outside double quotes (empty pieces kept).
std::vector<std::string> SIPSplitOutsideQuotes(const std::string& text, char separator);
// Every blank and tab outside double quotes removed.
std::string SIPRemoveBlanksOutsideQuotes(const std::string& text);
// Runs of blanks (then of tabs) outside quotes shortened to one, ends trimmed.
std::string SIPSqueezeBlanks(const std::string& text);
bool SIPEqualsNoCase(const std::string& a, const char* b);
bool SIPStartsWithNoCase(const std::string& text, const char* prefix);
// Decimal value of the leading digits (after blanks); fallback when there
// are none or when the number does not fit a 32-bit int.
int SIPToInt(const std::string& text, int fallback = 0);

// The same read from a field of any length.
template <size_t N>
bool SIPEqualsNoCase(const SIPFieldText<N>& a, const char* b) {
  return SIPEqualsNoCase(a.str(), b);
}
template <size_t N>
bool SIPStartsWithNoCase(const SIPFieldText<N>& text, const char* prefix) {
  return SIPStartsWithNoCase(text.str(), prefix);
}
template <size_t N>
int SIPToInt(const SIPFieldText<N>& text, int fallback = 0) {
  return SIPToInt(text.str(), fallback);
}

// Parameters of a header or URI value ("name=value;flag;..."): each piece is
// cut into a trimmed name and value. Pieces that a parser takes are marked
// used; the rest form the other-parameters text.
struct SIPParam {
  std::string name;
  std::string value;
  std::string raw;
  bool hasValue = false;
  bool used = false;
};
std::vector<SIPParam> SIPSplitParams(const std::string& text, char separator);
// The value of the first unused parameter with that name (ignoring case),
// marking it used; found tells whether it was present.
std::string SIPTakeParam(std::vector<SIPParam>& params, const char* name, bool* found = nullptr);
// The unused pieces joined with the separator, blanks outside quotes removed.
std::string SIPRemainingParams(const std::vector<SIPParam>& params, char separator);
