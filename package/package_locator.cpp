#include "package/package_locator.h"

#include <algorithm>
#include <cstring>

#include "package/byte_reader.h"
#include "package/package_result.h"
#include "package/pe_format.h"

namespace tess {
namespace {

bool ReadU16At(ByteSource& file, int64_t pos, uint16_t* value) {
  uint8_t b[2];
  if (!file.ReadAt(pos, b, 2)) return false;
  *value = LoadU16(b);
  return true;
}

// The entry's 8-byte name taken as a text of at most 8 characters.
bool IsPackageName(const uint8_t name[8]) {
  size_t n = 0;
  while (n < 8 && name[n]) ++n;
  return n == sizeof(pe::kPackageSectionName) - 1 &&
         std::memcmp(name, pe::kPackageSectionName, n) == 0;
}

// The security directory, when the optional header holds it. A table that does not
// lie wholly inside the file is no signature of this file and counts as none.
void ReadCertificateEntry(ByteSource& file, uint16_t n, uint16_t optional_size,
                          PackageSection* section) {
  uint16_t magic = 0;
  uint8_t count[4], entry[8];
  if (optional_size < pe::kCertificateEntry + 8 - pe::kOptionalHeader ||
      !ReadU16At(file, n + pe::kOptionalMagic, &magic) || magic != pe::kPe32Magic ||
      !file.ReadAt(n + pe::kNumberOfRvaAndSizes, count, 4) ||
      LoadU32(count) <= pe::kCertificateDirectoryIndex ||
      !file.ReadAt(n + pe::kCertificateEntry, entry, 8)) {
    return;
  }
  section->certificate_entry_position = n + pe::kCertificateEntry;
  const int64_t offset = LoadU32(entry), size = LoadU32(entry + 4);
  if (size == 0 || offset == 0 || offset > section->file_size ||
      size > section->file_size - offset) {
    return;
  }
  section->certificate_offset = offset;
  section->certificate_size = size;
}

}  // namespace

int LocatePackage(ByteSource& file, PackageSection* section) {
  *section = PackageSection();
  section->file_size = file.Size();

  uint16_t n;
  if (!ReadU16At(file, pe::kPeOffsetField, &n) || n < pe::kMinPeOffset || n > pe::kMaxPeOffset)
    return kCorruptPeOffset;
  uint16_t count;
  if (!ReadU16At(file, n + pe::kNumberOfSections, &count) || count < pe::kMinSections ||
      count > pe::kMaxSections)
    return kCorruptSectionCount;
  uint16_t optional_size;
  if (!ReadU16At(file, n + pe::kSizeOfOptionalHeader, &optional_size)) return kCorruptSectionCount;
  section->pe_offset = n;
  section->number_of_sections = count;
  section->size_of_optional_header = optional_size;
  ReadCertificateEntry(file, n, optional_size, section);

  // A table that the count says is there but the file does not hold is a broken count.
  int64_t table = int64_t{n} + pe::kOptionalHeader + optional_size;
  for (int32_t i = 0; i < count; ++i) {
    int64_t entry_pos = table + i * pe::kSectionEntrySize;
    uint8_t entry[pe::kSectionEntrySize];
    if (!file.ReadAt(entry_pos, entry, pe::kSectionEntrySize)) return kCorruptSectionCount;
    if (!IsPackageName(entry)) continue;
    section->index = i;
    section->entry_position = entry_pos;
    section->virtual_size = LoadU32(entry + pe::kSectionVirtualSize);
    section->virtual_address = LoadU32(entry + pe::kSectionVirtualAddress);
    section->size_of_raw_data = LoadU32(entry + pe::kSectionSizeOfRawData);
    section->pointer_to_raw_data = LoadU32(entry + pe::kSectionPointerToRawData);
    if (section->pointer_to_raw_data == 0) return kCorruptRawDataPointer;
    if (section->pointer_to_raw_data > section->file_size) return kCorruptSectionPosition;
    // The loader maps min(raw, virtual) bytes from the file (a virtual size of 0 means
    // the raw size); bytes beyond either are not package bytes.
    int64_t length = section->size_of_raw_data;
    if (section->virtual_size != 0) length = std::min<int64_t>(length, section->virtual_size);
    length = std::min<int64_t>(length, section->file_size - section->pointer_to_raw_data);
    section->package_length = length;
    return kPackageOk;
  }
  return kNoInstallationData;
}

}  // namespace tess
