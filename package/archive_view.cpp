/*
 * Reads archive bytes from memory or from a region of an open file, and sums the whole archive.
 * Offsets count from the archive's start, so the file form adds the view's position before it
 * reads. A failed file read ends the run, so callers get no error to handle.
 */
#include "package/archive_view.h"

#include <algorithm>
#include <cstring>

#include "core/checksum.h"
#include "core/fatal.h"
#include "core/string.h"
#include "package/streaming_archive_reader.h"

namespace tess {

const char kArchiveReadFailedFormat[] =
    "Error code 2: failed to read archive data\r\nsize=%d pos=%d";

namespace {

[[noreturn]] void StopForFailedRead(int64_t size, int64_t position) {
  FatalPrintf(kArchiveReadFailedFormat, static_cast<int>(size), static_cast<int>(position));
}

}  // namespace

ArchiveView FileArchiveView(ByteSource& file, int64_t position, int64_t length) {
  ArchiveView view;
  view.file = &file;
  view.position = position;
  view.length = length;
  return view;
}

void ReadArchiveBytes(const ArchiveView& archive, int64_t offset, void* out, int64_t n) {
  if (n <= 0) return;
  if (!archive.in_file()) {
    std::memcpy(out, archive.data + offset, static_cast<size_t>(n));
    return;
  }
  const int64_t at = archive.position + offset;
  if (!archive.file->ReadAt(at, out, n)) StopForFailedRead(n, at);
}

uint32_t ArchiveChecksum(const ArchiveView& archive) {
  if (!archive.in_file()) return PackageChecksum(archive.data, archive.length);
  ChecksumAccumulator sum(archive.length);
  String slice;
  // One buffer serves every slice, no larger than the archive itself. An archive of 2.5 MiB is
  // summed as slices of 1, 1 and 0.5 MiB.
  slice.SetLength(static_cast<int32_t>(std::min<int64_t>(archive.length, kArchiveChecksumSlice)));
  for (int64_t done = 0; done < archive.length;) {
    const int64_t n = std::min<int64_t>(archive.length - done, kArchiveChecksumSlice);
    if (!archive.file->ReadAt(archive.position + done, slice.data(), n))
      StopForFailedRead(archive.length, archive.position);
    sum.Add(slice.bytes(), n);
    done += n;
  }
  return sum.Value();
}

}  // namespace tess
