// ScrambleBlock: the XOR veil over the packed description. Whole 4-byte groups are
// XORed with the key as a little-endian word; the 1 to 3 bytes left take the key's
// bytes 0, 1 and 2 in turn. Applying it twice restores the bytes.
#pragma once

#include <cstdint>

namespace tess {

void ScrambleBlock(void* data, int64_t length, uint32_t key);

}  // namespace tess
