// The package checksum: a 32-bit sum over little-endian words, used for every region of
// an installer (header fields, description, archive data, chunks, file contents) and
// as the hash of String keys.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tess {

constexpr uint32_t kPackageChecksumSeed = 0x79E2BC9D;

uint32_t PackageChecksum(const void* data, int64_t length);

}  // namespace tess
