#include "package/archive_data.h"

#include "core/checksum.h"
#include "package/package_result.h"

namespace tess {

int64_t ArchiveEndInFile(const PackageSection& section, int64_t position, int64_t archive_size) {
  // A signature added after building is a certificate table at the end of the file,
  // after up to 7 bytes that align it to 8: neither is archive data.
  if (!section.HasCertificate() || section.certificate_offset < position ||
      section.certificate_offset + section.certificate_size != section.file_size) {
    return section.file_size;
  }
  const int64_t end = section.certificate_offset;
  const int64_t padding = end - position - archive_size;
  return padding > 0 && padding < 8 ? end - padding : end;
}

int LocateArchiveData(const PackageSection& section, const PackageHeader& header,
                      bool archive_in_file, ArchiveLocation* location) {
  *location = ArchiveLocation();
  location->in_file = archive_in_file;
  if (!archive_in_file) {
    location->position = header.ArchiveOffset;
    location->length = header.PayloadSize - header.ArchiveOffset;
  } else {
    location->position = int64_t{section.pointer_to_raw_data} + header.ArchiveOffset;
    location->length =
        ArchiveEndInFile(section, location->position, header.ArchiveSize) - location->position;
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
