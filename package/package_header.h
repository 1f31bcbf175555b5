// PackageHeader: the fixed head of the ".setup" section, and its one reader and writer.
//
// Layout (integers 32-bit little-endian): Magic, EngineVersion (NUL-terminated text),
// PackedSize, DescriptionChecksum, EngineChecksum, PayloadSize, FileCount, ArchiveSize,
// ArchiveChecksum, then FileCount ContentSizes entries. The scrambled PackedBlock of the
// description follows directly; ArchiveOffset is where it ends.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

constexpr uint32_t kPackageMagic = 0xA4F23DE5;
// The version this engine reads packages for.
constexpr char kEngineVersionText[] = "27.0.3";
constexpr char kBuilderProductName[] = "Tessellon Setup";
// PackedSize must lie in 1 .. kPackedSizeLimit - 1.
constexpr int32_t kPackedSizeLimit = 52428800;
constexpr int32_t kMaxContentSize = 0x40000000;

struct PackageHeader {
  uint32_t Magic = kPackageMagic;
  String EngineVersion = kEngineVersionText;
  int32_t PackedSize = 0;
  uint32_t DescriptionChecksum = 0;
  uint32_t EngineChecksum = 0;
  int32_t PayloadSize = 0;
  int32_t FileCount = 0;
  int32_t ArchiveSize = 0;
  uint32_t ArchiveChecksum = 0;
  Vector<int32_t> ContentSizes;

  // Set by the reader: the packed block's bytes as stored (still scrambled) and the
  // distance from the package start to the archive data.
  String packed_block;
  int64_t ArchiveOffset = 0;
};

// Reads and checks the header at the start of the package bytes (package_length bytes,
// all of which exist) in field order, each check as soon as its field is read. Returns
// kPackageOk, kEngineVersionMismatch (header->EngineVersion then holds the package's
// version) or a corrupt code: 20, 22, 45, 27, 29, 28, or 49 for a field or the packed
// block that runs past the package bytes.
int ReadPackageHeader(const uint8_t* package, int64_t package_length, PackageHeader* header);

// The header's bytes, fields 1 to 10 (without the packed block).
String WritePackageHeader(const PackageHeader& header);
// Length of WritePackageHeader's result for a version text and a file count.
int64_t PackageHeaderLength(const String& engine_version, int32_t file_count);

}  // namespace tess
