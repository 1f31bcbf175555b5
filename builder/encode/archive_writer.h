// The archive writer: file records laid into one stream, cut into chunks (never inside
// a record's 4-byte length prefix), each chunk stored plain or as a packed block, or the
// whole stream coded as solid groups (the max level).
//
// The stream is never held whole: contents are read from their files in pieces while
// the chunks (or solid groups) that hold them are made, and a chunk's bytes are let go
// once it is packed. What the writer holds at a time is a few chunks or groups being
// packed and the packed archive, whatever the number and the size of the files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/encode/encoder.h"
#include "builder/encode/solid_encoder.h"
#include "package/file_record.h"

namespace tess::builder {

class ProgressSink;

enum class ChunkStorage { kStore, kFast, kBest, kMax };

struct ArchiveOptions {
  ChunkStorage storage = ChunkStorage::kFast;
  int64_t chunk_size = 16 << 20;  // bytes of record stream per chunk
  unsigned threads = 0;           // 0: one per core
  SolidOptions solid;             // the max level
};

struct ArchiveOutput {
  std::string data;                    // the chunks, end to end
  std::vector<int32_t> content_sizes;  // in record order
  int64_t stream_size = 0;             // bytes of record stream before packing
  int64_t chunk_count = 0;
};

// One record: its fields and its content, given as bytes or as a file read when the
// archive is written.
struct ArchiveEntry {
  FileRecord record;  // the fields; body and content members are ignored
  std::string content;
  // When not empty, the content is this file's, which must still be source_size bytes
  // long when it is read.
  std::filesystem::path source;
  int64_t source_size = 0;

  int64_t ContentSize() const {
    return source.empty() ? static_cast<int64_t>(content.size()) : source_size;
  }
};

ArchiveOutput WriteArchive(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options,
                           ProgressSink* progress);

}  // namespace tess::builder
