// EngineImage: the installer's own file without its package section, which becomes the
// product's uninstaller.
//
// The image is the file up to the package section plus whatever follows the section
// (a signature or other appended data, but not the archive data of a package that keeps
// it in the file), with the PE headers patched so the result is a valid program: one
// section fewer, SizeOfImage and SizeOfInitializedData reduced, the package entry
// removed from the section table, raw-data pointers behind the section moved down, a
// certificate entry that the removal invalidates cleared, and the image checksum
// recomputed when the file carried one. When the section cannot be removed that way
// (it is not the last section in memory, or the headers are not the PE32 layout this
// patch knows), no image is made and the uninstaller is a full copy of the file.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "package/byte_source.h"
#include "package/package_locator.h"

namespace tess {

struct EngineImageRequest {
  bool check_engine_checksum = false;  // ProductFlags bit 32
  bool strip_package = false;          // ProductFlags2 bit 5
  uint32_t engine_checksum = 0;        // the header's EngineChecksum
  // Absolute file position where archive data kept in the file begins; -1 when the
  // archive lies in the section.
  int64_t archive_in_file_position = -1;
};

struct EngineImage {
  bool made = false;
  String bytes;
  // The size of the uninstaller: the image's length, or the own file's size when no
  // image was made.
  int64_t uninstaller_size = 0;
  // Why a requested image was not made (empty when made or not requested).
  const char* fallback_reason = "";
};

// Returns kPackageOk or a corrupt code: 35 prefix unreadable, 40 engine checksum,
// 42 bytes behind the section unreadable.
int BuildEngineImage(ByteSource& file, const PackageSection& section,
                     const EngineImageRequest& request, EngineImage* image);

}  // namespace tess
