/*
 * Opens the installer's own file, finds the package in it and prepares the header, description,
 * uninstaller image and archive view for the rest of the run. ReadOwnPackage comes first, because
 * the other steps use the open file, section, header and package bytes it leaves in OwnPackage.
 * The product flags that steer the later steps are passed in by the caller. Result codes from the
 * portable readers end in StopFor or ReportCorrupt, so code after a check may rely on success.
 */
#include "package/own_package.h"

#include "core/fatal.h"
#include "package/archive_data.h"
#include "package/package_result.h"
#include "package/packed_block.h"
#include "package/scramble.h"
#include "system/file_layer.h"

namespace tess {

const char kNoInstallationDataText[] =
    "This program performs installations and uninstallations.\r\nThere is no installation "
    "data present.\r\nNo uninstallation parameters were specified.\r\n\r\nYou should not "
    "delete this program or execute it directly.";
const char kOwnFileOpenFailedFormat[] =
    "Error code 1: The installer could not open itself.\r\nFilename: %s\r\nError #%d: %s";
const char kEngineVersionMismatchFormat[] =
    "The installer version (27.0.3) does not match the version of %s (%s).  Close all "
    "applications and reinstall %s.";

namespace {

// 16 MiB, which keeps each count within the int32_t used for a slice: 40,000,000 bytes are read as
// 16,777,216 twice and then 6,445,568.
constexpr int32_t kReadSlice = 1 << 24;
// Bit numbers of the flag words that the container itself obeys.
constexpr int kFlagPackedChunks = 5;
constexpr int kFlagVerifyChecksums = 32;
// Bit 5 of the second flag word, unrelated to bit 5 of the first, which is kFlagPackedChunks.
constexpr int kFlag2StripUninstaller = 5;

class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(FileSystem& fs) : file_(fs) {}
  FileError Open(const String& path) {
    FileError e = file_.Open(path, kOpenMustExist | kOpenNoWrite | kOpenShareRead);
    // Taken once at opening; ReadAt checks its ranges against this value.
    if (e == FileError::kSuccess) size_ = file_.Size();
    return e;
  }
  bool ReadAt(int64_t pos, void* out, int64_t n) override {
    // Comparing n with size_ - pos avoids the overflow that pos + n could cause, and the earlier
    // test of pos keeps the difference from going negative.
    if (pos < 0 || n < 0 || pos > size_ || n > size_ - pos) return false;
    if (n == 0) return true;
    if (!file_.Seek(pos)) return false;
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
      int32_t slice = n > kReadSlice ? kReadSlice : static_cast<int32_t>(n);
      if (!file_.ReadBlock(p, slice)) return false;
      p += slice;
      n -= slice;
    }
    return true;
  }
  int64_t Size() const override { return size_; }

 private:
  FileObject file_;
  int64_t size_ = 0;
};

// Two results have their own messages and the rest are reported by code. The version message
// prints header.EngineVersion, so the header has to be filled that far before this result arrives.
void StopFor(int result, const OwnPackage& package) {
  if (result == kNoInstallationData) FatalStop(String(kNoInstallationDataText));
  if (result == kEngineVersionMismatch)
    FatalPrintf(kEngineVersionMismatchFormat, kBuilderProductName,
                package.header.EngineVersion.c_str(), kBuilderProductName);
  ReportCorrupt(result);
}

}  // namespace

std::unique_ptr<ByteSource> OpenFileByteSource(FileSystem& fs, const String& path, int32_t* error) {
  auto source = std::make_unique<FileByteSource>(fs);
  FileError e = source->Open(path);
  // Written on success too, so the caller sees the outcome of the latest attempt.
  if (error) *error = static_cast<int32_t>(e);
  if (e != FileError::kSuccess) return nullptr;
  return source;
}

void ReadOwnPackage(FileSystem& fs, const String& own_path, OwnPackage* package) {
  int32_t error = 0;
  package->path = own_path;
  package->file = OpenFileByteSource(fs, own_path, &error);
  // The fallback replaces path as well, so path names the file really opened, and a failure
  // message shows the second attempt's path and error.
  if (!package->file) {
    package->path = OwnModulePath();
    package->file = OpenFileByteSource(fs, package->path, &error);
    if (!package->file)
      FatalPrintf(kOwnFileOpenFailedFormat, package->path.c_str(), static_cast<int>(error),
                  FileErrorText(error));
  }

  if (int r = LocatePackage(*package->file, &package->section)) StopFor(r, *package);
  const PackageSection& s = package->section;
  package->package = LoadedPackageBytes(s);
  // The copy is owned by package_copy and package merely points into it, so package_copy must stay
  // unchanged while package is in use.
  if (!package->package) {
    if (!ReadBytesAt(*package->file, s.pointer_to_raw_data, s.package_length,
                     &package->package_copy))
      ReportCorrupt(kCorruptSectionPosition);
    package->package = package->package_copy.bytes();
  }
  if (int r = ReadPackageHeader(package->package, s.package_length, &package->header))
    StopFor(r, *package);

  // The stored block is scrambled with the description's checksum as the key.
  String& block = package->header.packed_block;
  // Works in place, so it must run exactly once and before decoding.
  ScrambleBlock(block.data(), block.length(), package->header.DescriptionChecksum);
  if (!DecodePackedBlock(block, kPackedBlockMaxOutput)) ReportCorrupt(kCorruptDescriptionBlock);
  package->description = std::move(block);
  // Gives the moved-from string a definite empty state; the text now lives in description alone.
  block = String();
}

void MakeEngineImage(OwnPackage& package, uint64_t product_flags, uint32_t product_flags2,
                     bool archive_in_file, EngineImage* image) {
  EngineImageRequest request;
  request.check_engine_checksum = (product_flags >> kFlagVerifyChecksums) & 1;
  request.strip_package = (product_flags2 >> kFlag2StripUninstaller) & 1;
  request.engine_checksum = package.header.EngineChecksum;
  // Otherwise the position stays -1. A section at 0x40000 with ArchiveOffset 0x1200 gives 0x41200,
  // summed in 64 bits.
  if (archive_in_file)
    request.archive_in_file_position =
        int64_t{package.section.pointer_to_raw_data} + package.header.ArchiveOffset;
  if (int r = BuildEngineImage(*package.file, package.section, request, image)) ReportCorrupt(r);
}

void OpenArchiveData(OwnPackage& package, bool archive_in_file, ArchiveView* archive,
                     const std::function<void()>& between_checks) {
  ArchiveLocation where;
  if (int r = LocateArchiveData(package.section, package.header, archive_in_file, &where))
    ReportCorrupt(r);
  // The meaning of where.position depends on this flag: a file position here, an offset into the
  // package bytes below. Either way the view borrows from package, which has to outlive it.
  if (where.in_file) {
    *archive = FileArchiveView(*package.file, where.position, where.length);
  } else {
    *archive = ArchiveView();
    archive->data = package.package + where.position;
    archive->length = where.length;
  }
  // Calling an empty std::function would throw.
  if (between_checks) between_checks();
  if (ArchiveChecksum(*archive) != package.header.ArchiveChecksum)
    ReportCorrupt(kCorruptArchiveChecksum);
}

ArchiveReadOptions ArchiveOptionsFor(uint64_t product_flags) {
  ArchiveReadOptions options;
  // Flags 0x100000020 have bits 5 and 32 set and turn both options on; bit 32 exists only because
  // the word is 64 bits wide.
  options.packed_chunks = (product_flags >> kFlagPackedChunks) & 1;
  options.verify_chunk_checksums = (product_flags >> kFlagVerifyChecksums) & 1;
  return options;
}

}  // namespace tess
