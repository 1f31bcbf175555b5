#include "builder/image/pe_editor.h"

#include <algorithm>
#include <cstring>

#include "package/byte_reader.h"
#include "package/pe_format.h"

namespace tess::builder {
namespace {

uint32_t Get32(const std::string& s, int64_t at) {
  return LoadU32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
uint16_t Get16(const std::string& s, int64_t at) {
  return LoadU16(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
void Put32(std::string& s, int64_t at, uint32_t v) {
  StoreU32(reinterpret_cast<uint8_t*>(s.data()) + at, v);
}
void Put16(std::string& s, int64_t at, uint16_t v) {
  StoreU16(reinterpret_cast<uint8_t*>(s.data()) + at, v);
}

bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

EngineLayout InspectEngine(const std::string& f) {
  EngineLayout l;
  if (f.size() < 0x40 || f[0] != 'M' || f[1] != 'Z')
    throw BuildError("not an executable (no MZ header)");
  l.pe_offset = Get32(f, pe::kPeOffsetField);
  // The engine reads the low 16 bits of e_lfanew and accepts 64..4096 only.
  if (l.pe_offset < pe::kMinPeOffset || l.pe_offset > pe::kMaxPeOffset ||
      l.pe_offset + pe::kSizeOfHeaders + 4 > static_cast<int64_t>(f.size()))
    throw BuildError("PE header position " + std::to_string(l.pe_offset) + " outside 64..4096");
  const int64_t n = l.pe_offset;
  if (std::memcmp(f.data() + n, "PE\0\0", 4) != 0) throw BuildError("no PE signature");
  if (Get16(f, n + pe::kOptionalMagic) != pe::kPe32Magic)
    throw BuildError("not a 32-bit (PE32) executable");
  l.number_of_sections = Get16(f, n + pe::kNumberOfSections);
  l.size_of_optional_header = Get16(f, n + pe::kSizeOfOptionalHeader);
  l.section_alignment = Get32(f, n + pe::kSectionAlignment);
  l.file_alignment = Get32(f, n + pe::kFileAlignment);
  l.size_of_image = Get32(f, n + pe::kSizeOfImage);
  l.size_of_headers = Get32(f, n + pe::kSizeOfHeaders);
  l.table = n + pe::kOptionalHeader + l.size_of_optional_header;
  if (!IsPowerOfTwo(l.section_alignment) || !IsPowerOfTwo(l.file_alignment))
    throw BuildError("bad section or file alignment");
  if (l.number_of_sections + 1 < pe::kMinSections || l.number_of_sections + 1 > pe::kMaxSections)
    throw BuildError("the engine has " + std::to_string(l.number_of_sections) +
                     " sections; an installer needs 4 to 99 with the package");
  int64_t table_end = l.table + int64_t{l.number_of_sections} * pe::kSectionEntrySize;
  if (table_end > static_cast<int64_t>(f.size()))
    throw BuildError("section table runs past the file");
  int64_t first_raw = l.size_of_headers;
  for (int i = 0; i < l.number_of_sections; ++i) {
    int64_t e = l.table + i * pe::kSectionEntrySize;
    if (std::string(f.data() + e, strnlen(f.data() + e, 8)) == pe::kPackageSectionName)
      throw BuildError("the engine already holds a package (it is an installer)");
    uint32_t raw = Get32(f, e + pe::kSectionSizeOfRawData),
             ptr = Get32(f, e + pe::kSectionPointerToRawData);
    if (raw && ptr) first_raw = std::min<int64_t>(first_raw, ptr);
  }
  // The new entry must fit into the header space, which the linker leaves zeroed.
  if (table_end + pe::kSectionEntrySize > std::min<int64_t>(l.size_of_headers, first_raw) ||
      std::any_of(f.begin() + table_end, f.begin() + table_end + pe::kSectionEntrySize,
                  [](char c) { return c != 0; }))
    throw BuildError("no free slot for a section entry in the engine's headers");
  return l;
}

AddedSection AddPackageSection(std::string& f, const EngineLayout& l, const std::string& contents,
                               uint32_t virtual_size) {
  const int64_t n = l.pe_offset;
  // A signature does not survive the change: clear its entry, and drop its bytes when
  // they end the file so that they do not sit between the image and the package.
  if (l.size_of_optional_header >= pe::kCertificateEntry + 8 - pe::kOptionalHeader &&
      Get32(f, n + pe::kNumberOfRvaAndSizes) > pe::kCertificateDirectoryIndex) {
    uint64_t offset = Get32(f, n + pe::kCertificateEntry),
             size = Get32(f, n + pe::kCertificateEntry + 4);
    if (offset != 0 && size != 0 && offset + size == f.size() && offset >= l.size_of_headers)
      f.resize(offset);
    Put32(f, n + pe::kCertificateEntry, 0);
    Put32(f, n + pe::kCertificateEntry + 4, 0);
  }

  AddedSection s;
  uint64_t raw_pointer = pe::AlignUp(f.size(), l.file_alignment);
  uint64_t raw_size = pe::AlignUp(contents.size(), l.file_alignment);
  uint64_t va = pe::AlignUp(l.size_of_image, l.section_alignment);
  uint64_t image_end = va + pe::AlignUp(virtual_size ? virtual_size : 1, l.section_alignment);
  if (raw_pointer + raw_size > 0xFFFFFFFFu || image_end > 0x7FFFFFFFu)
    throw BuildError("the installer would exceed the size a 32-bit image can have");
  s.pointer_to_raw_data = static_cast<uint32_t>(raw_pointer);
  s.size_of_raw_data = static_cast<uint32_t>(raw_size);
  s.virtual_address = static_cast<uint32_t>(va);

  const int64_t e = l.table + int64_t{l.number_of_sections} * pe::kSectionEntrySize;
  std::memcpy(f.data() + e, pe::kPackageSectionName, sizeof(pe::kPackageSectionName) - 1);
  Put32(f, e + pe::kSectionVirtualSize, virtual_size);
  Put32(f, e + pe::kSectionVirtualAddress, s.virtual_address);
  Put32(f, e + pe::kSectionSizeOfRawData, s.size_of_raw_data);
  Put32(f, e + pe::kSectionPointerToRawData, s.pointer_to_raw_data);
  Put32(f, e + pe::kSectionCharacteristics, 0x40000040);  // initialized data, readable

  Put16(f, n + pe::kNumberOfSections, static_cast<uint16_t>(l.number_of_sections + 1));
  Put32(f, n + pe::kSizeOfImage, static_cast<uint32_t>(image_end));
  Put32(f, n + pe::kSizeOfInitializedData,
        Get32(f, n + pe::kSizeOfInitializedData) + s.size_of_raw_data);

  f.resize(raw_pointer, '\0');
  f += contents;
  f.resize(raw_pointer + raw_size, '\0');
  return s;
}

void FinishImageChecksum(std::string& f, const EngineLayout& l, bool engine_had_checksum) {
  const int64_t at = l.pe_offset + pe::kCheckSum;
  if (!engine_had_checksum) return;
  Put32(f, at, pe::ImageChecksum(reinterpret_cast<const uint8_t*>(f.data()), f.size(), at));
}

}  // namespace tess::builder
