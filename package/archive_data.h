// Where the archive data of a package lies, and its integrity check.
//
// The archive data follows the packed description either inside the package section
// (used in place) or, when the description's ArchiveInFile byte is set, in the file
// from PointerToRawData + ArchiveOffset to the end of the file.
#pragma once

#include <cstdint>

#include "package/package_header.h"
#include "package/package_locator.h"

namespace tess {

struct ArchiveLocation {
  bool in_file = false;
  // In the section: offset from the package start; in the file: absolute position.
  int64_t position = 0;
  int64_t length = 0;
};

// Where archive data kept in the file ends: the end of the file, or, in a file signed
// after building, the start of its certificate table less the padding that aligns it.
int64_t ArchiveEndInFile(const PackageSection& section, int64_t position, int64_t archive_size);

// Returns kPackageOk, 46 when the length differs from ArchiveSize, or 49 when a range
// of that length would leave the package bytes.
int LocateArchiveData(const PackageSection& section, const PackageHeader& header,
                      bool archive_in_file, ArchiveLocation* location);

// 55 when the PackageChecksum of the archive bytes differs from ArchiveChecksum.
int CheckArchiveChecksum(const uint8_t* archive, int64_t length, const PackageHeader& header);

}  // namespace tess
