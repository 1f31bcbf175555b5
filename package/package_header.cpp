/*
 * Converts the head of a package between raw bytes and a PackageHeader. The reader moves one
 * cursor forward and stops at the first failed check, leaving the fields read so far in the
 * caller's struct. Reader, writer and length function each spell out the layout, so a change to
 * one must be made in all three.
 */
#include "package/package_header.h"

#include <algorithm>

#include "package/byte_reader.h"
#include "package/package_result.h"
#include "package/version_compare.h"

namespace tess {

int ReadPackageHeader(const uint8_t* package, int64_t package_length, PackageHeader* header) {
  *header = PackageHeader();
  ByteReader reader(package, package_length);
  PackageHeader& h = *header;
  if (!reader.ReadU32(&h.Magic)) return kCorruptOutOfBounds;
  if (h.Magic != kPackageMagic) return kCorruptMagic;
  if (!reader.ReadText(&h.EngineVersion)) return kCorruptOutOfBounds;
  // Tested before the later fields, so a package of another version reports a mismatch and not a
  // corrupt code from one of them.
  if (VersionCompare(h.EngineVersion.c_str(), kEngineVersionText) != 0)
    return kEngineVersionMismatch;
  if (!reader.ReadI32(&h.PackedSize)) return kCorruptOutOfBounds;
  if (h.PackedSize < 1 || h.PackedSize >= kPackedSizeLimit) return kCorruptPackedSize;
  if (!reader.ReadU32(&h.DescriptionChecksum) || !reader.ReadU32(&h.EngineChecksum) ||
      !reader.ReadI32(&h.PayloadSize))
    return kCorruptOutOfBounds;
  if (h.PayloadSize < 0) return kCorruptPayloadSize;
  if (!reader.ReadI32(&h.FileCount)) return kCorruptOutOfBounds;
  if (h.FileCount < 0) return kCorruptFileCount;
  if (!reader.ReadI32(&h.ArchiveSize)) return kCorruptOutOfBounds;
  if (h.ArchiveSize < 0) return kCorruptArchiveSize;
  if (!reader.ReadU32(&h.ArchiveChecksum)) return kCorruptOutOfBounds;

  // Each entry is checked as it is read, so an entry out of range is found before a
  // read that would leave the package; the list never reserves more entries than the
  // remaining bytes can hold.
  h.ContentSizes.Reserve(
      static_cast<int32_t>(std::min<int64_t>(h.FileCount, reader.remaining() / 4)));
  // With a FileCount of 1,000,000 and 40 bytes left, 10 entries are reserved and the eleventh read
  // at the latest ends the loop.
  for (int32_t i = 0; i < h.FileCount; ++i) {
    int32_t size = 0;
    if (!reader.ReadI32(&size)) return kCorruptOutOfBounds;
    if (size < 0 || size > kMaxContentSize) return kCorruptContentSize;
    h.ContentSizes.Add(size);
  }
  if (!reader.Take(h.PackedSize, &h.packed_block)) return kCorruptOutOfBounds;
  h.ArchiveOffset = reader.position();
  return kPackageOk;
}

int64_t PackageHeaderLength(const String& engine_version, int32_t file_count) {
  // Magic, the text with its NUL, seven 32-bit fields, then the sizes: "27.0.3" with 2 files gives
  // 4 + 7 + 28 + 8 = 47.
  return 4 + (engine_version.length() + 1) + 7 * 4 + int64_t{file_count} * 4;
}

String WritePackageHeader(const PackageHeader& h) {
  String out;
  auto u32 = [&out](uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    out.Append(reinterpret_cast<const char*>(b), 4);
  };
  u32(h.Magic);
  out.Append(h.EngineVersion);
  out.Append('\0');
  u32(static_cast<uint32_t>(h.PackedSize));
  u32(h.DescriptionChecksum);
  u32(h.EngineChecksum);
  u32(static_cast<uint32_t>(h.PayloadSize));
  u32(static_cast<uint32_t>(h.FileCount));
  u32(static_cast<uint32_t>(h.ArchiveSize));
  u32(h.ArchiveChecksum);
  // FileCount was written from its own field, so it must equal the number of entries here or the
  // reader misplaces the packed block.
  for (int32_t size : h.ContentSizes) u32(static_cast<uint32_t>(size));
  return out;
}

}  // namespace tess
