// ByteSource: random access to the bytes of a file (the installer's own executable)
// without knowing where they come from. The PE walk and the uninstaller image read
// through it; tests and fuzzers use MemoryByteSource.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads exactly n bytes at pos; false when any of them is missing or unreadable.
  virtual bool ReadAt(int64_t pos, void* out, int64_t n) = 0;
  virtual int64_t Size() const = 0;
};

// Reads n bytes at pos into bytes (replacing its content).
bool ReadBytesAt(ByteSource& source, int64_t pos, int64_t n, String* bytes);

class MemoryByteSource : public ByteSource {
 public:
  MemoryByteSource(const void* data, int64_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data && size > 0 ? size : 0) {}
  explicit MemoryByteSource(const String& bytes) : MemoryByteSource(bytes.data(), bytes.length()) {}
  bool ReadAt(int64_t pos, void* out, int64_t n) override;
  int64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  int64_t size_;
};

}  // namespace tess
