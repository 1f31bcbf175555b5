/*
 * Reads exact byte ranges, from memory or into a String, and fails rather than return fewer bytes.
 */
#include "package/byte_source.h"

#include <cstring>

namespace tess {

bool ReadBytesAt(ByteSource& source, int64_t pos, int64_t n, String* bytes) {
  if (n < 0 || n > String::kAll - 2048) return false;
  bytes->SetLength(static_cast<int32_t>(n));
  // An empty read still needs a position within the source, its end included.
  if (n == 0) return pos >= 0 && pos <= source.Size();
  return source.ReadAt(pos, bytes->data(), n);
}

bool MemoryByteSource::ReadAt(int64_t pos, void* out, int64_t n) {
  if (pos < 0 || n < 0 || pos > size_ || n > size_ - pos) return false;
  if (n > 0) std::memcpy(out, data_ + pos, static_cast<size_t>(n));
  return true;
}

}  // namespace tess
