// The archive writer: file records laid into one stream, cut into chunks (never inside
// a record's 4-byte length prefix), each chunk stored plain or as a packed block, or the
// whole stream coded as solid groups (the max level).
#pragma once

#include <cstdint>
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

// One record: its fields and its content.
struct ArchiveEntry {
  FileRecord record;  // the fields; body and content members are ignored
  std::string content;
};

ArchiveOutput WriteArchive(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options,
                           ProgressSink* progress);

}  // namespace tess::builder
