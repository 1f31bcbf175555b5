// Finding the package: the walk through the PE headers of the installer's own file to
// the section named ".setup", and the bounds of the package bytes inside it.
#pragma once

#include <cstdint>

#include "package/byte_source.h"

namespace tess {

struct PackageSection {
  int32_t index = -1;          // of the entry in the section table
  int64_t entry_position = 0;  // file position of the 40-byte entry
  uint32_t virtual_size = 0;
  uint32_t virtual_address = 0;
  uint32_t size_of_raw_data = 0;
  uint32_t pointer_to_raw_data = 0;
  uint16_t pe_offset = 0;  // N, the position of the PE signature
  uint16_t number_of_sections = 0;
  uint16_t size_of_optional_header = 0;
  int64_t file_size = 0;
  // How many package bytes exist both in the file and in the loaded image: the smaller
  // of the raw size, the virtual size and what the file holds from PointerToRawData.
  int64_t package_length = 0;
  // The certificate table that the PE security directory names (a signature added
  // after building): its file offset and size, 0 when the file has none; and where the
  // directory entry itself lies, 0 when the optional header has no room for it.
  int64_t certificate_entry_position = 0;
  int64_t certificate_offset = 0;
  int64_t certificate_size = 0;
  bool HasCertificate() const { return certificate_size != 0; }
};

// Walks the headers of file. Returns kPackageOk, kNoInstallationData, or a corrupt code
// (43 PE offset, 44 section count or table, 9 PointerToRawData 0, 10 section beyond
// the end of the file).
int LocatePackage(ByteSource& file, PackageSection* section);

}  // namespace tess
