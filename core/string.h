// String: the engine's one byte-string class.
//
// It holds 8-bit text in the current code page, UTF-8 paths marked by a leading "|",
// UTF-16 text or raw bytes, and knows nothing of the encoding except through explicit
// tests and conversions. The buffer is always followed by two zero bytes, so the
// content reads as a terminated 8-bit text and as a terminated UTF-16 text. Case rules
// fold ASCII letters only: no code-page-aware mapping is used in comparisons.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

template <typename T>
class Vector;
// The array of Strings used for split results and text lists is Array<String>.
template <typename T>
using Array = Vector<T>;

// Flags of Find and ReplaceAll.
enum FindFlags : uint32_t {
  kFindIgnoreCase = 0x1,
  kFindWholeWord = 0x2,
  kFindQuestionWildcard = 0x4,
  kFindCountMinusOneWhenNone = 0x8,
  kFindSkipQuoted = 0x10,
  kFindBackwards = 0x20,
  kFindReturnEnd = 0x2000,
  kFindAnyOfSet = 0x4000,
  kFindPatternMatch = 0x80000,
  kFindHighBytesAreWordChars = 0x100000,
};

// Code page values accepted by ToWide and FromWide besides the system's numbers.
constexpr int kCodePageDefault = -1;
constexpr int kCodePageUtf8 = 65001;
constexpr int kCodePageUtf7 = 65000;
constexpr int kCodePageUtf16 = 1200;

class String {
 public:
  // A count that means "to the end" (or the whole NUL-terminated text).
  static constexpr int32_t kAll = 0x7FFFFFFF;
  // The longest content a String holds; a longer request is the out-of-memory stop.
  static constexpr int32_t kMaxLength = 0x7FFFFFFF - 2048;

  String() noexcept = default;
  String(const char* text);  // NOLINT(google-explicit-constructor): texts convert freely
  String(const char* bytes, int32_t length);
  String(std::string_view bytes);  // NOLINT(google-explicit-constructor)
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);
  ~String();

  // --- Access
  int32_t length() const { return length_; }
  int32_t size() const { return length_; }
  int32_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  // The content as a terminated text; "" for an empty String.
  const char* c_str() const { return data_ ? data_ : ""; }
  // The buffer; null for an empty String that never allocated.
  char* data() { return data_; }
  const char* data() const { return data_; }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(c_str()); }
  std::string_view view() const { return {c_str(), static_cast<size_t>(length_)}; }
  std::string str() const { return std::string(view()); }
  // Byte at a position; 0 outside the content.
  uint8_t ByteAt(int32_t pos) const;
  char operator[](int32_t pos) const { return static_cast<char>(ByteAt(pos)); }
  // Little-endian 32-bit value at a byte offset of a raw buffer (0 when it does not fit).
  uint32_t ReadU32(int32_t offset) const;
  void WriteU32(int32_t offset, uint32_t value);  // grows the String when needed
  // Sets the length; new content bytes are zero, the terminator is written. Zero or
  // less frees the buffer.
  void SetLength(int32_t length);
  // Sets the length for bytes the caller writes next: new content bytes are left as
  // they are, and a buffer with room enough is kept whatever its size, so that a buffer
  // used again for data of about its size is neither moved nor cleared.
  void SetLengthForOverwrite(int32_t length);
  void Clear() { SetLength(0); }
  // Copy of count bytes from pos (clamped to the content).
  String Mid(int32_t pos, int32_t count = kAll) const;
  String Left(int32_t count) const { return Mid(0, count); }
  String Right(int32_t count) const;

  // --- Editing
  String& Assign(const char* bytes, int32_t length);  // overlapping sources are handled
  String& Append(char byte);
  String& Append(const char* text);
  String& Append(const char* bytes, int32_t length);
  String& Append(const String& other);
  String& Append(std::string_view bytes) {
    return Append(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // Appends UTF-16 units, two bytes each; count kAll means up to the terminating 0.
  String& AppendWide(const char16_t* units, int32_t count = kAll);
  String& operator+=(char byte) { return Append(byte); }
  String& operator+=(const char* text) { return Append(text); }
  String& operator+=(const String& other) { return Append(other); }
  // The general edit: remove count bytes at pos and insert length bytes there.
  void Splice(int32_t pos, int32_t count, const char* bytes, int32_t length);
  void Insert(int32_t pos, const char* bytes, int32_t length) { Splice(pos, 0, bytes, length); }
  void Insert(int32_t pos, const String& s) { Splice(pos, 0, s.c_str(), s.length()); }
  void Delete(int32_t pos, int32_t count) { Splice(pos, count, nullptr, 0); }
  void Truncate(int32_t pos);
  // Cuts the String at the first occurrence of byte (no change when absent).
  void TruncateAt(char byte);
  // Removes one trailing byte when it equals byte.
  bool RemoveTrailing(char byte);
  bool RemoveSuffix(const char* suffix);
  // Removes the first n occurrences of text (n = kAll for all); returns how many.
  int32_t RemoveOccurrences(const char* text, int32_t n = kAll);
  // Prepends byte unless the String already starts with it.
  void PrependUnless(char byte);
  // Prepends and appends byte (used to add double quotes).
  void Wrap(char byte);
  // Removes the first and last byte when both equal byte.
  bool Unwrap(char byte);

  // --- Tests
  bool IsBlank() const;  // empty, or only spaces, CR, LF and TAB
  bool StartsWith(char byte) const { return length_ > 0 && data_[0] == byte; }
  bool EndsWith(char byte) const { return length_ > 0 && data_[length_ - 1] == byte; }
  bool StartsWith(const char* text) const;  // byte-exact
  bool StartsWithNoCase(const char* text) const;
  bool EndsWith(const char* text) const;
  bool EndsWithNoCase(const char* text) const;
  bool Equals(const char* text) const;  // byte-exact, same length
  bool EqualsNoCase(const char* text) const;
  bool Contains(const char* text, bool ignore_case = false) const;
  // memcmp-style comparison with a terminated text; see the implementation for the
  // exact rules (the terminator takes part, max limits the bytes compared).
  int Compare(const char* text, bool ignore_case = false, int32_t max = kAll) const;
  // Integrity test: 0 for a sound String, else the code of the first broken invariant.
  int Integrity() const;
  // Reports a broken String through the fatal path.
  void CheckIntegrity() const;
  // 3 for UTF-16 LE (FF FE), 2 for UTF-16 BE (FE FF), else 1.
  int TextEncoding() const;

  // --- Trimming and case
  String& TrimStart();
  String& TrimEnd();
  String& Trim() { return TrimEnd().TrimStart(); }
  String& ToLower();  // ASCII only
  String& ToUpper();  // ASCII only
  String Lowered() const { return String(*this).ToLower(); }
  String Uppered() const { return String(*this).ToUpper(); }

  // --- Numbers
  int32_t ToInt() const;    // leading decimal integer, optional sign; 0 when none
  int64_t ToInt64() const;  // likewise, 64-bit

  // --- Formatting (the format must be one of the program's own literals; texts from
  // a package or a file go through FormatUntrusted in core/safe_format.h)
  static String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static String FormatV(const char* format, va_list args);
  String& AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  String& AppendFormatV(const char* format, va_list args);

  // --- Search and replace
  // Position of the first match at or after start, or -1. With kFindBackwards the search
  // runs from start down to 0 (start kAll: from the end); with kFindReturnEnd the result
  // is the position after the match.
  int32_t Find(const char* pattern, int32_t pattern_length, int32_t start = 0,
               uint32_t flags = 0) const;
  int32_t Find(const char* pattern, int32_t start = 0, uint32_t flags = 0) const;
  int32_t FindByte(char byte, int32_t start = 0) const;
  int32_t FindLastByte(char byte) const;
  // Replaces matches found in the text as it was before replacing, left to right, never
  // overlapping; skips `skip` matches first and replaces at most `max`. Returns the
  // number of replacements (with kFindCountMinusOneWhenNone, -1 when there was none).
  int32_t ReplaceAll(const char* pattern, const char* replacement, uint32_t flags = 0,
                     int32_t start = 0, int32_t skip = 0, int32_t max = kAll);
  Array<String> Split(char separator) const;  // needs core/containers.h

  // --- Code-page conversion (system conversion functions on Windows; on other systems
  // UTF-8 and Latin-1/1252 conversions built in)
  static bool ToWide(const char* bytes, int32_t length, int code_page, String& out);
  static bool FromWide(const char16_t* units, int32_t count, int code_page,
                       const char* default_char, String& out);

  friend bool operator==(const String& a, const String& b) { return a.view() == b.view(); }
  friend bool operator==(const String& a, const char* b) { return a.view() == b; }
  friend auto operator<=>(const String& a, const String& b) { return a.view() <=> b.view(); }
  friend String operator+(String a, const String& b) { return std::move(a.Append(b)); }
  friend String operator+(String a, const char* b) { return std::move(a.Append(b)); }
  friend String operator+(String a, char b) { return std::move(a.Append(b)); }

  // Capacity for a requested length n: n + 2 below 64, n + 40 up to 16383, else n + 1024.
  static int32_t CapacityFor(int32_t n);

 private:
  // Makes room for n content bytes under the growth/shrink rules and writes the
  // terminator at n; keeps the first min(length, n) bytes.
  void Reserve(int32_t n);

  char* data_ = nullptr;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
};

// ASCII-only case folding of one byte.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace tess
