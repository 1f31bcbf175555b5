// The little-endian element codec of the setup description: a bounded read cursor
// and an appending writer. Shared by the description's reader and writer so the two
// agree on every width.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/string.h"
#include "package/setup_data.h"

namespace tess {

// Reads elements from a byte range. A read that needs more bytes than remain takes
// what is left, fills the rest with zeros, moves to the end and returns false; the
// cursor then stays exhausted, so every later read fails too.
class SetupStreamReader {
 public:
  SetupStreamReader(const uint8_t* bytes, int32_t length)
      : bytes_(bytes), size_(length < 0 ? 0 : length) {}

  int32_t position() const { return pos_; }
  int32_t remaining() const { return size_ - pos_; }
  bool exhausted() const { return exhausted_; }

  bool Bytes(void* out, int32_t n);
  bool Skip(int32_t n);
  bool U8(uint8_t& out) { return Bytes(&out, 1); }
  bool U16(uint16_t& out);
  bool U32(uint32_t& out);
  bool I32(int32_t& out);
  bool Real(double& out);
  // Bytes up to a 0 byte, which is consumed. A text without its 0 byte fails.
  bool Text(String& out);
  // An i32 length, then that many bytes; a length of 0 or less gives an empty value.
  // A length beyond the bytes that remain fails without reading or allocating.
  bool Blob(String& out);
  bool Date(StoredDateTime& out);

 private:
  const uint8_t* bytes_;
  int32_t size_;
  int32_t pos_ = 0;
  bool exhausted_ = false;
};

// Appends elements to a String buffer.
class SetupStreamWriter {
 public:
  void U8(uint8_t v) { out_.Append(static_cast<char>(v)); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Real(double v);
  void Text(const String& text);  // up to its first 0 byte, then the terminator
  void Blob(const String& bytes);
  void Date(const StoredDateTime& d);
  void Zeros(int32_t n);

  String Take() { return std::move(out_); }

 private:
  String out_;
};

}  // namespace tess
