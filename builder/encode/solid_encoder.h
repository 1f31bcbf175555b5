// The max level's encoder: the record stream split into a few solid groups at record
// boundaries (builder/solid_groups.h), each group coded as one raw LZMA stream on a
// thread of its own, and the streams cut into solid chunks (package/solid_chunk.h).
//
// A chunk is cut after a run of stream bytes, so its output size is what the engine's
// decoder gives for exactly those bytes; the cutter learns it by running that decoder.
// No cut lands inside a record's 4-byte length prefix. The output depends only on the
// input and the options, never on timing or thread count.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tess::builder {

class ProgressSink;

struct SolidOptions {
  int groups = 0;                  // 0: one per kSolidGroupBytes of stream, begun
  uint32_t dictionary = 8u << 20;  // at most the group's size
  int64_t chunk_output = 4 << 20;  // decoded bytes per chunk, roughly
  unsigned threads = 0;            // 0: one per core
  // Stream bytes of the groups being encoded at once (0: no limit); one group is always
  // let through. Fewer groups side by side only take longer: the output is the same.
  int64_t bytes_in_flight = 0;
};

// The stream bytes [begin, end), which hold whole records.
using StreamLoader = std::function<std::vector<uint8_t>(int64_t begin, int64_t end)>;

// Stream bytes per solid group when the count is chosen automatically.
constexpr int64_t kSolidGroupBytes = 24 << 20;

// The number of groups for a stream of this size.
int SolidGroupCount(int64_t stream_size, const SolidOptions& options);

// Encodes the record stream of stream_size bytes (records start at record_starts,
// ascending) into the stored bytes of its solid chunks, in archive order. A group may
// begin only at a record whose group_may_start is true (one per record; empty: at any
// record). Each group's bytes are taken from load when the group is encoded and let go
// when it is cut.
std::vector<std::vector<uint8_t>> EncodeSolidChunks(int64_t stream_size,
                                                    const std::vector<int64_t>& record_starts,
                                                    const std::vector<bool>& group_may_start,
                                                    const StreamLoader& load,
                                                    const SolidOptions& options,
                                                    ProgressSink* progress);

}  // namespace tess::builder
