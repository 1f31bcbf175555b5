#include "package/archive_data.h"

#include "core/checksum.h"
#include "package/package_result.h"

namespace tess {

int LocateArchiveData(const PackageSection& section, const PackageHeader& header,
                      bool archive_in_file, ArchiveLocation* location) {
  *location = ArchiveLocation();
  location->in_file = archive_in_file;
  if (!archive_in_file) {
    location->position = header.ArchiveOffset;
    location->length = header.PayloadSize - header.ArchiveOffset;
  } else {
    location->position = int64_t{section.pointer_to_raw_data} + header.ArchiveOffset;
    location->length = section.file_size - location->position;
  }
  if (location->length != header.ArchiveSize) return kCorruptArchiveLength;
  // A length that agrees may still end past the package bytes (PayloadSize says where
  // the archive ends): reading it would leave the section.
  if (!archive_in_file && header.PayloadSize > section.package_length) return kCorruptOutOfBounds;
  return kPackageOk;
}

int CheckArchiveChecksum(const uint8_t* archive, int64_t length, const PackageHeader& header) {
  return PackageChecksum(archive, length) == header.ArchiveChecksum ? kPackageOk
                                                                    : kCorruptArchiveChecksum;
}

}  // namespace tess
