/*
 * Turns a byte buffer into typed values and back, with numbers in little-endian order on any
 * machine. The reader moves one position forward; a read past the end puts it at the end and sets
 * exhausted_, which nothing here clears, so callers may make several reads and test once. The
 * writer appends to one string in the layout that the reader's method of the same name takes.
 */
#include "package/setup_stream.h"

namespace tess {

// On a short read the bytes left are copied and the rest is zeroed, so the number readers never
// use unset bytes. With 0x34 0x12 left, U32 gives 0x1234 and returns false.
bool SetupStreamReader::Bytes(void* out, int32_t n) {
  if (n <= 0) return !exhausted_;
  auto* dest = static_cast<uint8_t*>(out);
  const int32_t left = size_ - pos_;
  if (n > left) {
    if (left > 0) std::memcpy(dest, bytes_ + pos_, static_cast<size_t>(left));
    std::memset(dest + (left > 0 ? left : 0), 0, static_cast<size_t>(n - (left > 0 ? left : 0)));
    pos_ = size_;
    exhausted_ = true;
    return false;
  }
  std::memcpy(dest, bytes_ + pos_, static_cast<size_t>(n));
  pos_ += n;
  return !exhausted_;
}

bool SetupStreamReader::Skip(int32_t n) {
  if (n > size_ - pos_) {
    pos_ = size_;
    exhausted_ = true;
    return false;
  }
  pos_ += n;
  return !exhausted_;
}

bool SetupStreamReader::U16(uint16_t& out) {
  uint8_t b[2];
  const bool ok = Bytes(b, 2);
  out = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return ok;
}

bool SetupStreamReader::U32(uint32_t& out) {
  uint8_t b[4];
  const bool ok = Bytes(b, 4);
  out = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  return ok;
}

bool SetupStreamReader::I32(int32_t& out) {
  uint32_t v = 0;
  const bool ok = U32(v);
  out = static_cast<int32_t>(v);
  return ok;
}

bool SetupStreamReader::Real(double& out) {
  uint32_t low = 0, high = 0;
  const bool ok = U32(low) && U32(high);
  // The bits travel as two words, low word first, and are copied into the double unchanged.
  const uint64_t bits = (uint64_t{high} << 32) | low;
  std::memcpy(&out, &bits, sizeof out);
  return ok;
}

bool SetupStreamReader::Text(String& out) {
  out.Clear();
  if (exhausted_) return false;
  const void* zero = std::memchr(bytes_ + pos_, 0, static_cast<size_t>(size_ - pos_));
  if (!zero) {
    // The text runs to the end without its terminator: the stream was cut.
    out.Assign(reinterpret_cast<const char*>(bytes_ + pos_), size_ - pos_);
    pos_ = size_;
    exhausted_ = true;
    return false;
  }
  const int32_t n = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - (bytes_ + pos_));
  out.Assign(reinterpret_cast<const char*>(bytes_ + pos_), n);
  // The extra 1 steps over the terminator, which is not part of the text.
  pos_ += n + 1;
  return true;
}

bool SetupStreamReader::Blob(String& out) {
  out.Clear();
  int32_t n = 0;
  if (!I32(n)) return false;
  // A length of zero or less is a valid empty blob.
  if (n <= 0) return true;
  if (n > size_ - pos_) {
    // A length beyond the end is a cut or damaged stream, never an allocation.
    pos_ = size_;
    exhausted_ = true;
    return false;
  }
  out.Assign(reinterpret_cast<const char*>(bytes_ + pos_), n);
  pos_ += n;
  return true;
}

bool SetupStreamReader::Date(StoredDateTime& out) {
  return I32(out.year) && I32(out.month) && I32(out.day) && I32(out.hour) && I32(out.minute) &&
         I32(out.second);
}

void SetupStreamWriter::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}

void SetupStreamWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void SetupStreamWriter::Real(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  U32(static_cast<uint32_t>(bits));
  U32(static_cast<uint32_t>(bits >> 32));
}

void SetupStreamWriter::Text(const String& text) {
  // No length is passed, so the text ends at its first zero byte and gets exactly one terminator.
  out_.Append(text.c_str());
  out_.Append('\0');
}

void SetupStreamWriter::Blob(const String& bytes) {
  I32(bytes.length());
  // The length is passed, so zero bytes inside a blob are kept.
  out_.Append(bytes.c_str(), bytes.length());
}

void SetupStreamWriter::Date(const StoredDateTime& d) {
  I32(d.year);
  I32(d.month);
  I32(d.day);
  I32(d.hour);
  I32(d.minute);
  I32(d.second);
}

void SetupStreamWriter::Zeros(int32_t n) {
  for (int32_t i = 0; i < n; ++i) U8(0);
}

}  // namespace tess
