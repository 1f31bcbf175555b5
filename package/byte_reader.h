// ByteReader: a bounded cursor over a byte range of the package.
//
// Every read is checked against the bytes left before it touches memory, in a form that
// cannot overflow (n > size - position, never position + n > size). A read that does not
// fit fails, leaves the cursor where it was, and the caller stops with a corrupt code.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, int64_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data && size > 0 ? size : 0) {}

  int64_t position() const { return position_; }
  int64_t size() const { return size_; }
  int64_t remaining() const { return size_ - position_; }
  bool AtEnd() const { return position_ == size_; }
  const uint8_t* data() const { return data_; }
  const uint8_t* current() const { return data_ + position_; }
  bool Has(int64_t n) const { return n >= 0 && n <= size_ - position_; }

  bool ReadU8(uint8_t* value);
  bool ReadU16(uint16_t* value);
  bool ReadU32(uint32_t* value);
  bool ReadI32(int32_t* value);
  // A NUL-terminated text: the text without its NUL; the cursor moves past the NUL.
  // Fails when no NUL lies within the range.
  bool ReadText(String* text);
  // A copy of the next n bytes.
  bool Take(int64_t n, String* bytes);
  // The next n bytes in place (no copy).
  bool View(int64_t n, const uint8_t** bytes);
  bool Skip(int64_t n);
  bool Seek(int64_t position);

 private:
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// Little-endian helpers for raw buffers whose bounds the caller has checked.
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace tess
