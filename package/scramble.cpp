/*
 * Applies a four-byte XOR key in place; null data or a length below 1 changes nothing.
 */
#include "package/scramble.h"

namespace tess {

void ScrambleBlock(void* data, int64_t length, uint32_t key) {
  if (!data || length <= 0) return;
  auto* p = static_cast<uint8_t*>(data);
  uint8_t key_bytes[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                          static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
  int64_t whole = length - length % 4;
  for (int64_t i = 0; i < whole; ++i) p[i] ^= key_bytes[i % 4];
  // For length 7, whole is 4, so bytes 4 to 6 take key bytes 0 to 2.
  for (int64_t i = whole; i < length; ++i) p[i] ^= key_bytes[i - whole];
}

}  // namespace tess
