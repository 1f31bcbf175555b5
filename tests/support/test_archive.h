// Archive data made from records, for the tests of the archive readers and of what
// reads them: the records' stream cut into plain chunks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers.h"
#include "package/archive_chunk.h"
#include "package/byte_reader.h"
#include "package/file_record.h"

namespace tess::testing {

struct ArchiveFile {
  FileRecord record;
  std::string content;
};

struct TestArchive {
  String data;
  Vector<int32_t> sizes;
  std::vector<int64_t> chunk_offsets;  // where each chunk's head begins
};

// The records' stream cut into plain chunks of at most chunk_size bytes, never inside a
// length prefix.
inline TestArchive MakeArchive(const std::vector<ArchiveFile>& files, int32_t chunk_size) {
  TestArchive out;
  std::string chunk;
  auto flush = [&] {
    if (chunk.empty()) return;
    out.chunk_offsets.push_back(out.data.length());
    AppendArchiveChunk(reinterpret_cast<const uint8_t*>(chunk.data()),
                       static_cast<int32_t>(chunk.size()), &out.data);
    chunk.clear();
  };
  for (const ArchiveFile& f : files) {
    String body =
        SerializeFileRecordBody(f.record, reinterpret_cast<const uint8_t*>(f.content.data()),
                                static_cast<int32_t>(f.content.size()));
    out.sizes.Add(static_cast<int32_t>(f.content.size()));
    if (static_cast<int32_t>(chunk.size()) + 4 > chunk_size) flush();
    uint8_t prefix[4];
    StoreU32(prefix, static_cast<uint32_t>(body.length()));
    chunk.append(reinterpret_cast<const char*>(prefix), 4);
    for (int32_t at = 0; at < body.length();) {
      if (static_cast<int32_t>(chunk.size()) >= chunk_size) flush();
      int32_t n =
          std::min<int32_t>(body.length() - at, chunk_size - static_cast<int32_t>(chunk.size()));
      chunk.append(body.c_str() + at, n);
      at += n;
    }
  }
  flush();
  return out;
}

}  // namespace tess::testing
