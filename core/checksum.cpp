/*
 * Adds the data's words, its leftover bytes and its length to a fixed seed, wrapping modulo 2^32.
 */
#include "core/checksum.h"

namespace tess {

uint32_t PackageChecksum(const void* data, int64_t length) {
  // Null or empty data gives the bare seed.
  if (!data || length <= 0) return kPackageChecksumSeed;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t sum = kPackageChecksumSeed;
  int64_t words = length / 4;
  for (int64_t i = 0; i < words; ++i, p += 4) {
    sum += static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  // The 1 to 3 bytes left count as signed 8-bit values.
  for (int64_t i = 0; i < length % 4; ++i) sum += static_cast<uint32_t>(static_cast<int8_t>(p[i]));
  // The length tells apart inputs that differ only in trailing zero bytes.
  return sum + static_cast<uint32_t>(length);
}

}  // namespace tess
