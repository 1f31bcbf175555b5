// The engine's package, read out of its own executable.
//
// These wrappers run the portable readers over the installer's own file and turn every
// failure into the stop the user sees: the corrupt-installer error with its code, or
// the fatal messages for a file that cannot be opened, a bare engine, a package built
// for another engine version and archive data that cannot be read. They never return
// on failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/string.h"
#include "package/archive_reader.h"
#include "package/archive_view.h"
#include "package/byte_source.h"
#include "package/engine_image.h"
#include "package/package_header.h"
#include "package/package_locator.h"

namespace tess {

class FileSystem;

extern const char kNoInstallationDataText[];
extern const char kOwnFileOpenFailedFormat[];
extern const char kEngineVersionMismatchFormat[];

struct OwnPackage {
  String path;                       // the file that was opened
  std::unique_ptr<ByteSource> file;  // stays open for the run
  PackageSection section;
  PackageHeader header;
  // The package bytes (section.package_length of them): the loaded image's copy of the
  // section, or package_copy when it had to be read from the file.
  const uint8_t* package = nullptr;
  String package_copy;
  // The unscrambled, decoded setup description (read by ReadSetupData, whose
  // description_checksum is header.DescriptionChecksum).
  String description;
};

// Opens the own file (own_path, else the module's path from the system), finds and
// checks the package, and unscrambles and decodes the description.
void ReadOwnPackage(FileSystem& fs, const String& own_path, OwnPackage* package);

// Makes the uninstaller image right after the description has been read.
// product_flags bit 32 checks the engine checksum; product_flags2 bit 5 strips the
// package; archive_in_file is the description's ArchiveInFile byte.
void MakeEngineImage(OwnPackage& package, uint64_t product_flags, uint32_t product_flags2,
                     bool archive_in_file, EngineImage* image);

// Opens the archive data when file installation begins. between_checks (may be empty)
// runs after the length check and before the checksum test. An archive in the file stays
// there: the view refers to its region of package.file, which the checksum test reads in
// slices and the archive readers read chunk by chunk.
void OpenArchiveData(OwnPackage& package, bool archive_in_file, ArchiveView* archive,
                     const std::function<void()>& between_checks = {});

// The reader options that the package's ProductFlags select.
ArchiveReadOptions ArchiveOptionsFor(uint64_t product_flags);

// A ByteSource over an open file of the file layer.
std::unique_ptr<ByteSource> OpenFileByteSource(FileSystem& fs, const String& path, int32_t* error);

// --- Platform part (own_module_*.cpp).
// The executable's own path, empty when the system gives none or one above 1024
// characters.
String OwnModulePath();
// The package bytes in the loaded image, or null when the running image does not hold
// the same section (then the bytes are read from the file).
const uint8_t* LoadedPackageBytes(const PackageSection& section);

}  // namespace tess
