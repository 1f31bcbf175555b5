// The running image's copy of the package section.
#include <windows.h>

#include "package/byte_reader.h"
#include "package/own_package.h"
#include "package/pe_format.h"

namespace tess {

String OwnModulePath() {
  char path[1026];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n > 1024) return String();
  return String(path, static_cast<int32_t>(n));
}

// The file that was opened may not be the image that runs (a caller can name any
// program in the command line), so the section is used in memory only when the loaded
// headers describe the same section and map all of its package bytes.
const uint8_t* LoadedPackageBytes(const PackageSection& s) {
  const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
  if (!base) return nullptr;
  uint32_t n = LoadU32(base + pe::kPeOffsetField);
  if (n != s.pe_offset) return nullptr;
  if (LoadU16(base + n + pe::kNumberOfSections) != s.number_of_sections ||
      LoadU16(base + n + pe::kSizeOfOptionalHeader) != s.size_of_optional_header)
    return nullptr;
  // The loader maps SizeOfHeaders bytes of headers; the entry must lie inside them.
  if (s.entry_position + pe::kSectionEntrySize > LoadU32(base + n + pe::kSizeOfHeaders))
    return nullptr;
  const uint8_t* entry = base + s.entry_position;
  if (LoadU32(entry + pe::kSectionVirtualAddress) != s.virtual_address ||
      LoadU32(entry + pe::kSectionVirtualSize) != s.virtual_size ||
      LoadU32(entry + pe::kSectionSizeOfRawData) != s.size_of_raw_data)
    return nullptr;
  uint64_t end = uint64_t{s.virtual_address} + static_cast<uint64_t>(s.package_length);
  if (end > LoadU32(base + n + pe::kSizeOfImage)) return nullptr;
  return base + s.virtual_address;
}

}  // namespace tess
