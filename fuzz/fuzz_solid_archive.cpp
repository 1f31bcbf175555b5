// Reads arbitrary bytes as the archive data of a package with compressed chunks: packed
// blocks and solid LZMA groups, read one chunk at a time and decoded ahead on threads.
// Both ways must end with the same code; neither may hang, crash or run out of bounds.
//
// Input: a count n (low 3 bits of the first byte), n little-endian u16 content sizes,
// then the archive data.
#include <cstdint>
#include <cstdlib>

#include "core/containers.h"
#include "package/archive_reader.h"
#include "package/package_result.h"
#include "package/streaming_archive_reader.h"

namespace {

int ReadAll(const uint8_t* archive, int64_t length, const tess::Vector<int32_t>& sizes,
            bool ahead) {
  tess::ArchiveReadOptions options;
  options.packed_chunks = true;
  options.decode_ahead = ahead;
  tess::StreamingArchiveReader reader(archive, length, sizes, options);
  for (int32_t i = 0; i < reader.record_count(); ++i) {
    tess::FileRecord record;
    if (int code = reader.Next(&record)) return code;
    if (reader.content_pending()) {
      if (int code = reader.ReadContent(nullptr)) return code;
    }
  }
  return reader.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const size_t count = data[0] & 7;
  if (size < 1 + 2 * count) return 0;
  tess::Vector<int32_t> sizes;
  for (size_t i = 0; i < count; ++i) sizes.Add(data[1 + 2 * i] | data[2 + 2 * i] << 8);
  const uint8_t* archive = data + 1 + 2 * count;
  const int64_t length = static_cast<int64_t>(size - 1 - 2 * count);
  if (ReadAll(archive, length, sizes, false) != ReadAll(archive, length, sizes, true)) abort();
  return 0;
}
