/*
 * Steps a cursor over a byte range and hands out integers, texts and blocks. The cursor moves only
 * after the bounds check has passed. Take and ReadText copy, while View points into the range, so
 * its result lasts no longer than the range's memory.
 */
#include "package/byte_reader.h"

#include <cstring>

namespace tess {

bool ByteReader::ReadU8(uint8_t* value) {
  if (!Has(1)) return false;
  *value = data_[position_++];
  return true;
}

bool ByteReader::ReadU16(uint16_t* value) {
  if (!Has(2)) return false;
  *value = LoadU16(current());
  position_ += 2;
  return true;
}

bool ByteReader::ReadU32(uint32_t* value) {
  if (!Has(4)) return false;
  *value = LoadU32(current());
  position_ += 4;
  return true;
}

bool ByteReader::ReadI32(int32_t* value) {
  uint32_t raw;
  if (!ReadU32(&raw)) return false;
  *value = static_cast<int32_t>(raw);
  return true;
}

bool ByteReader::ReadText(String* text) {
  int64_t left = remaining();
  if (left <= 0) return false;
  const void* nul = std::memchr(current(), 0, static_cast<size_t>(left));
  if (!nul) return false;
  int64_t length = static_cast<const uint8_t*>(nul) - current();
  if (length > String::kAll - 64) return false;
  text->Assign(reinterpret_cast<const char*>(current()), static_cast<int32_t>(length));
  // The extra 1 steps over the NUL: "abc" has length 3 and moves the cursor by 4, an empty text by
  // 1.
  position_ += length + 1;
  return true;
}

bool ByteReader::Take(int64_t n, String* bytes) {
  if (!Has(n) || n > String::kAll - 2048) return false;
  bytes->Assign(reinterpret_cast<const char*>(current()), static_cast<int32_t>(n));
  position_ += n;
  return true;
}

bool ByteReader::View(int64_t n, const uint8_t** bytes) {
  if (!Has(n)) return false;
  *bytes = current();
  position_ += n;
  return true;
}

bool ByteReader::Skip(int64_t n) {
  if (!Has(n)) return false;
  position_ += n;
  return true;
}

bool ByteReader::Seek(int64_t position) {
  // The end itself is a valid target; AtEnd holds there.
  if (position < 0 || position > size_) return false;
  position_ = position;
  return true;
}

}  // namespace tess
