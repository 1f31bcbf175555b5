#include "core/string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/containers.h"
#include "core/fatal.h"
#include "core/memory.h"

namespace tess {
namespace {

// Null counts as an empty text, which is what lets constructors, appends and comparisons take a
// null pointer.
int32_t TextLength(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

// Shared by IsBlank, both trims and the number parser, so a byte added here changes all of them.
bool IsBlankByte(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

// Each tier leaves at least the two bytes the terminator needs. A length of 63 gets 65 bytes and
// no slack, 64 gets 104, and 16384 gets 17408.
int32_t String::CapacityFor(int32_t n) {
  if (n < 64) return n + 2;
  if (n <= 16383) return n + 40;
  return n + 1024;
}

void String::Reserve(int32_t n) {
  // The capacity of the largest length must still fit the 32-bit field.
  if (n > kMaxLength) OutOfMemoryStop(static_cast<size_t>(n));
  if (n <= 0) {
    FreeBlock(data_);
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    return;
  }
  if (!data_ || n > capacity_ - 2 || n < capacity_ - 1024) {
    int32_t cap = CapacityFor(n);
    char* p = static_cast<char*>(ReallocateBlock(data_, static_cast<size_t>(cap)));
    if (!data_) p[0] = 0;
    data_ = p;
    capacity_ = cap;
  }
  if (n > length_) std::memset(data_ + length_, 0, static_cast<size_t>(n - length_));
  length_ = n;
  data_[n] = 0;
  data_[n + 1] = 0;
}

// The members start out null and zero, so Assign can treat the new object as an ordinary empty
// String.
String::String(const char* text) { Assign(text, TextLength(text)); }
String::String(const char* bytes, int32_t length) { Assign(bytes, length); }
String::String(std::string_view bytes) { Assign(bytes.data(), static_cast<int32_t>(bytes.size())); }
String::String(const String& other) { Assign(other.data_, other.length_); }
// The source is left empty and without a block, so its destructor cannot free the buffer that now
// belongs here.
String::String(String&& other) noexcept
    : data_(other.data_), length_(other.length_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.length_ = other.capacity_ = 0;
}
String& String::operator=(const String& other) {
  if (this != &other) Assign(other.data_, other.length_);
  return *this;
}
String& String::operator=(String&& other) noexcept {
  // Without this test a self-move would free the buffer and then keep a pointer to it.
  if (this != &other) {
    FreeBlock(data_);
    data_ = other.data_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.length_ = other.capacity_ = 0;
  }
  return *this;
}
String& String::operator=(const char* text) { return Assign(text, TextLength(text)); }
String::~String() { FreeBlock(data_); }

String& String::Assign(const char* bytes, int32_t length) {
  if (!bytes || length <= 0) {
    Reserve(0);
    return *this;
  }
  // The range tested is the whole capacity, not just the length. The copy is built in a new String
  // that has no buffer yet, so this branch cannot be entered again from there.
  if (data_ && bytes >= data_ && bytes < data_ + capacity_) {
    // The source lies in our own buffer: copy it out before the buffer moves.
    String copy(std::string_view(bytes, static_cast<size_t>(length)));
    *this = std::move(copy);
    return *this;
  }
  length_ = std::min(length_, length);
  Reserve(length);
  std::memcpy(data_, bytes, static_cast<size_t>(length));
  return *this;
}

uint8_t String::ByteAt(int32_t pos) const {
  if (pos < 0 || pos >= length_) return 0;
  return static_cast<uint8_t>(data_[pos]);
}

uint32_t String::ReadU32(int32_t offset) const {
  // The subtraction also covers short content: with length 3 the limit is -1 and every offset is
  // refused. With length 6, offsets 0 to 2 are readable.
  if (offset < 0 || offset > length_ - 4) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(data_ + offset);
  // The top byte is widened to unsigned first, because shifting a value of 0x80 or more by 24
  // would overflow an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void String::WriteU32(int32_t offset, uint32_t value) {
  // Checked before the addition below, so that offset + 4 cannot overflow. An offset outside the
  // range leaves the String unchanged.
  if (offset < 0 || offset > kMaxLength - 4) return;
  // A gap before the offset reads as zero: writing at offset 8 of an empty String gives length 12
  // with bytes 0 to 7 clear.
  if (offset + 4 > length_) SetLength(offset + 4);
  auto* p = reinterpret_cast<uint8_t*>(data_ + offset);
  p[0] = value & 0xFF;
  p[1] = (value >> 8) & 0xFF;
  p[2] = (value >> 16) & 0xFF;
  p[3] = (value >> 24) & 0xFF;
}

void String::SetLength(int32_t length) { Reserve(length); }

void String::SetLengthForOverwrite(int32_t length) {
  if (length > kMaxLength) OutOfMemoryStop(static_cast<size_t>(length));
  if (length <= 0) {
    Reserve(length);
    return;
  }
  if (!data_ || length > capacity_ - 2) {
    // Grown: the content so far moves with the buffer, the new bytes are left unset.
    const int32_t cap = CapacityFor(length);
    data_ = static_cast<char*>(ReallocateBlock(data_, static_cast<size_t>(cap)));
    capacity_ = cap;
  }
  length_ = length;
  data_[length] = 0;
  data_[length + 1] = 0;
}

String String::Mid(int32_t pos, int32_t count) const {
  // A negative position moves to 0 without shortening the count, so Mid(-3, 5) returns the first
  // five bytes.
  if (pos < 0) pos = 0;
  if (pos >= length_ || count <= 0) return String();
  int32_t n = std::min<int64_t>(count, length_ - pos);
  return String(data_ + pos, n);
}

String String::Right(int32_t count) const {
  if (count >= length_) return *this;
  return Mid(length_ - count, count);
}

String& String::Append(char byte) { return Append(&byte, 1); }
String& String::Append(const char* text) { return Append(text, TextLength(text)); }
String& String::Append(const String& other) {
  if (&other == this) {
    String copy(other);
    return Append(copy.data_, copy.length_);
  }
  return Append(other.data_, other.length_);
}
String& String::Append(const char* bytes, int32_t length) {
  if (!bytes || length <= 0) return *this;
  Splice(length_, 0, bytes, length);
  return *this;
}

String& String::AppendWide(const char16_t* units, int32_t count) {
  if (!units) return *this;
  if (count == kAll) {
    count = 0;
    while (units[count]) ++count;
  }
  if (count <= 0) return *this;
  if (count > (kMaxLength - length_) / 2) {
    OutOfMemoryStop(static_cast<size_t>(length_) + 2 * static_cast<size_t>(count));
  }
  // One resize for the whole run: appending byte by byte would reallocate at every
  // unit while the String is short.
  int32_t at = length_;
  SetLength(length_ + 2 * count);
  for (int32_t i = 0; i < count; ++i) {
    data_[at + 2 * i] = static_cast<char>(units[i] & 0xFF);
    data_[at + 2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return *this;
}

void String::Splice(int32_t pos, int32_t count, const char* bytes, int32_t length) {
  if (pos < 0) pos = 0;
  if (pos > length_) pos = length_;
  if (count < 0) count = 0;
  if (count > length_ - pos) count = length_ - pos;
  if (!bytes || length < 0) length = 0;
  String source;
  if (length > 0 && data_ && bytes >= data_ && bytes < data_ + capacity_) {
    source = String(std::string_view(bytes, static_cast<size_t>(length)));
    bytes = source.data_;
  }
  int32_t old_length = length_;
  int32_t tail = old_length - pos - count;
  int64_t new_length = static_cast<int64_t>(old_length) - count + length;
  if (new_length > kMaxLength) OutOfMemoryStop(static_cast<size_t>(new_length));
  if (new_length > old_length) Reserve(static_cast<int32_t>(new_length));
  if (tail > 0 && length != count) {
    std::memmove(data_ + pos + length, data_ + pos + count, static_cast<size_t>(tail));
  }
  if (length > 0) std::memcpy(data_ + pos, bytes, static_cast<size_t>(length));
  if (new_length <= old_length) {
    length_ = std::max(static_cast<int32_t>(new_length), 0);
    Reserve(length_);
  }
}

// Only ever shortens: a position at or past the end changes nothing, and a negative one empties
// the String.
void String::Truncate(int32_t pos) {
  if (pos < length_) SetLength(std::max(pos, 0));
}

void String::TruncateAt(char byte) {
  int32_t p = FindByte(byte);
  if (p >= 0) Truncate(p);
}

bool String::RemoveTrailing(char byte) {
  if (!EndsWith(byte)) return false;
  Truncate(length_ - 1);
  return true;
}

// An empty suffix matches, so the result is then true with nothing cut.
bool String::RemoveSuffix(const char* suffix) {
  if (!EndsWith(suffix)) return false;
  Truncate(length_ - TextLength(suffix));
  return true;
}

int32_t String::RemoveOccurrences(const char* text, int32_t n) {
  return ReplaceAll(text, "", 0, 0, 0, n);
}

void String::PrependUnless(char byte) {
  if (!StartsWith(byte)) Splice(0, 0, &byte, 1);
}

void String::Wrap(char byte) {
  Splice(0, 0, &byte, 1);
  Append(byte);
}

bool String::Unwrap(char byte) {
  // The minimum of two keeps a lone quote from counting as both the opening and the closing one.
  if (length_ < 2 || data_[0] != byte || data_[length_ - 1] != byte) return false;
  Truncate(length_ - 1);
  Delete(0, 1);
  return true;
}

bool String::IsBlank() const {
  for (int32_t i = 0; i < length_; ++i) {
    if (!IsBlankByte(data_[i])) return false;
  }
  return true;
}

bool String::StartsWith(const char* text) const {
  int32_t n = TextLength(text);
  return n <= length_ && std::memcmp(c_str(), text, static_cast<size_t>(n)) == 0;
}

bool String::EndsWith(const char* text) const {
  int32_t n = TextLength(text);
  return n <= length_ && std::memcmp(c_str() + length_ - n, text, static_cast<size_t>(n)) == 0;
}

namespace {
bool EqualNoCase(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}
}  // namespace

bool String::StartsWithNoCase(const char* text) const {
  int32_t n = TextLength(text);
  return n <= length_ && EqualNoCase(c_str(), text, n);
}

bool String::EndsWithNoCase(const char* text) const {
  int32_t n = TextLength(text);
  return n <= length_ && EqualNoCase(c_str() + length_ - n, text, n);
}

// The text's length ends at its first zero byte, so content that holds a zero byte equals no text.
bool String::Equals(const char* text) const {
  return TextLength(text) == length_ && StartsWith(text);
}

bool String::EqualsNoCase(const char* text) const {
  return TextLength(text) == length_ && StartsWithNoCase(text);
}

bool String::Contains(const char* text, bool ignore_case) const {
  return Find(text, 0, ignore_case ? uint32_t{kFindIgnoreCase} : 0u) >= 0;
}

// An empty or null text is settled first, regardless of max. Otherwise the shorter length plus one
// byte is compared, so the terminator decides between a prefix and a longer text: "ab" against
// "abc" compares 0 with 'c' at the third byte and gives -1. A max of 0 then yields 0, and a
// negative max sets no limit.
int String::Compare(const char* text, bool ignore_case, int32_t max) const {
  int32_t text_length = TextLength(text);
  if (text_length == 0) return length_ == 0 ? 0 : 1;
  if (!data_) return -1;
  int64_t n = static_cast<int64_t>(std::min(length_, text_length)) + 1;
  if (max != kAll && max >= 0) n = std::min<int64_t>(n, max);
  for (int64_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(data_[i]);
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (ignore_case) {
      a = static_cast<unsigned char>(AsciiLower(static_cast<char>(a)));
      b = static_cast<unsigned char>(AsciiLower(static_cast<char>(b)));
    }
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

int String::Integrity() const {
  if (length_ < 0) return 1;
  if (capacity_ < 0) return 2;
  if (!data_ && length_ != 0) return 3;
  if (!data_ && capacity_ != 0) return 4;
  // Must precede the next test, which reads the two bytes after the content and needs them to lie
  // inside the block.
  if (data_ && capacity_ - 2 < length_) return 5;
  if (data_ && (data_[length_] != 0 || data_[length_ + 1] != 0)) return 6;
  return 0;
}

void String::CheckIntegrity() const {
  int code = Integrity();
  if (code != 0) {
    FatalPrintf("Damaged String (%d):\r\nused length=%d\r\nallocated length=%d", code,
                static_cast<int>(length_), static_cast<int>(capacity_));
  }
}

int String::TextEncoding() const {
  if (length_ < 2) return 1;
  uint8_t a = ByteAt(0), b = ByteAt(1);
  if (a == 0xFF && b == 0xFE) return 3;
  if (a == 0xFE && b == 0xFF) return 2;
  return 1;
}

String& String::TrimStart() {
  int32_t i = 0;
  while (i < length_ && IsBlankByte(data_[i])) ++i;
  if (i > 0) Delete(0, i);
  return *this;
}

String& String::TrimEnd() {
  int32_t n = length_;
  while (n > 0 && IsBlankByte(data_[n - 1])) --n;
  Truncate(n);
  return *this;
}

String& String::ToLower() {
  for (int32_t i = 0; i < length_; ++i) data_[i] = AsciiLower(data_[i]);
  return *this;
}

String& String::ToUpper() {
  for (int32_t i = 0; i < length_; ++i) data_[i] = AsciiUpper(data_[i]);
  return *this;
}

int64_t String::ToInt64() const {
  int32_t i = 0;
  while (i < length_ && IsBlankByte(data_[i])) ++i;
  bool negative = false;
  if (i < length_ && (data_[i] == '-' || data_[i] == '+')) negative = data_[i++] == '-';
  // Unsigned arithmetic wraps on too many digits instead of being undefined, and lets
  // "-9223372036854775808" come out exactly. Parsing stops at the first non-digit, so " -12ab"
  // gives -12.
  uint64_t value = 0;
  while (i < length_ && data_[i] >= '0' && data_[i] <= '9') {
    value = value * 10 + static_cast<uint64_t>(data_[i++] - '0');
  }
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// Keeps the low 32 bits without clamping: "4294967297" gives 1.
int32_t String::ToInt() const { return static_cast<int32_t>(ToInt64()); }

String String::FormatV(const char* format, va_list args) {
  String out;
  out.AppendFormatV(format, args);
  return out;
}

String String::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  String out = FormatV(format, args);
  va_end(args);
  return out;
}

String& String::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
  return *this;
}

String& String::AppendFormatV(const char* format, va_list args) {
  // Bounded calls only. Most results fit the stack buffer; a longer one is formatted
  // again into a buffer of its size, at most 65,536 bytes, so the result is cut at
  // 65,535 bytes. The second pass uses its own buffer rather than this String's, since
  // an argument may point into this String.
  static constexpr int kLimit = 65536;
  if (!format) return *this;
  char small[1024];
  va_list copy;
  // Formatting uses up an argument list, so each pass works on its own copy.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return *this;
  // The returned length excludes the terminator, so up to 1023 bytes fit the stack buffer.
  if (n < static_cast<int>(sizeof small)) return Append(small, n);
  int size = std::min(n + 1, kLimit);
  std::string buffer(static_cast<size_t>(size), '\0');
  va_copy(copy, args);
  int m = std::vsnprintf(buffer.data(), static_cast<size_t>(size), format, copy);
  va_end(copy);
  if (m < 0) return *this;
  // The second pass also reports the full length, not what was written: for 70000 bytes, size is
  // 65536 and 65535 bytes are appended.
  return Append(buffer.data(), std::min(m, size - 1));
}

int32_t String::FindByte(char byte, int32_t start) const {
  if (start < 0) start = 0;
  for (int32_t i = start; i < length_; ++i) {
    if (data_[i] == byte) return i;
  }
  return -1;
}

int32_t String::FindLastByte(char byte) const {
  for (int32_t i = length_ - 1; i >= 0; --i) {
    if (data_[i] == byte) return i;
  }
  return -1;
}

// The pattern is measured to its first zero byte; one that contains zero bytes needs the overload
// with an explicit length.
int32_t String::Find(const char* pattern, int32_t start, uint32_t flags) const {
  return Find(pattern, TextLength(pattern), start, flags);
}

Array<String> String::Split(char separator) const {
  Array<String> parts;
  int32_t begin = 0;
  for (int32_t i = 0; i <= length_; ++i) {
    // The end acts as a last separator and is tested first, so no byte past the content is
    // examined. "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
    if (i == length_ || data_[i] == separator) {
      parts.Add(Mid(begin, i - begin));
      begin = i + 1;
    }
  }
  // The loop adds one empty part even for an empty String; dropping it makes the result an empty
  // array.
  if (length_ == 0) parts.Clear();
  return parts;
}

}  // namespace tess
