// ArchiveView: where the archive data of the running installer lies, and reading it.
//
// The archive either lies in memory (inside the package section, which the system maps
// with the program) or, for an installer built with the archive in the file, in a region
// of the open own file after the section. The file form is read piece by piece, a chunk
// at a time, so that the engine's memory stays bounded by the chunk size whatever the
// size of the product.
#pragma once

#include <cstdint>

#include "package/byte_source.h"

namespace tess {

extern const char kArchiveReadFailedFormat[];

struct ArchiveView {
  const uint8_t* data = nullptr;  // the memory form
  ByteSource* file = nullptr;     // the file form: the open own file (not owned)
  int64_t position = 0;           // the file form: absolute position of the first byte
  int64_t length = 0;

  bool in_file() const { return file != nullptr; }
};

// A view of the region [position, position + length) of an open file.
ArchiveView FileArchiveView(ByteSource& file, int64_t position, int64_t length);

// Copies n bytes at offset (from the archive's start) to out. The caller has checked the
// range against the view's length. A read of the file that fails stops the run with the
// "Error code 2" fatal text naming the size and the absolute position of that read.
void ReadArchiveBytes(const ArchiveView& archive, int64_t offset, void* out, int64_t n);

// The PackageChecksum of the whole archive. The file form is read in slices of
// kArchiveChecksumSlice bytes, never held whole; a failed read stops with the
// "Error code 2" fatal text naming the archive's length and position.
uint32_t ArchiveChecksum(const ArchiveView& archive);
constexpr int32_t kArchiveChecksumSlice = 1 << 20;

}  // namespace tess
