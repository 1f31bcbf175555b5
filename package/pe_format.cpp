/*
 * Computes the PE image checksum by adding little-endian 16-bit words.
 */
#include "package/pe_format.h"

namespace tess::pe {

uint32_t ImageChecksum(const uint8_t* file, int64_t length, int64_t checksum_offset) {
  auto byte_at = [&](int64_t i) -> uint32_t {
    // The byte missing after an odd length counts as 0.
    if (i >= length || (i >= checksum_offset && i < checksum_offset + 4)) return 0;
    return file[i];
  };
  uint64_t sum = 0;
  for (int64_t i = 0; i < length; i += 2) {
    sum += byte_at(i) | (byte_at(i + 1) << 8);
    // Folds the carry back in: 0xFFFF + 0x0002 = 0x10001 becomes 0x0002.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + static_cast<uint64_t>(length));
}

}  // namespace tess::pe
