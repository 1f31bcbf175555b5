#include "builder/encode/archive_writer.h"

#include <algorithm>
#include <span>

#include "builder/encode/solid_groups.h"
#include "builder/output/build_error.h"
#include "builder/output/progress.h"
#include "package/archive_chunk.h"
#include "package/archive_reader.h"
#include "package/byte_reader.h"
#include "package/package_header.h"

namespace tess::builder {
namespace {

constexpr int64_t kMinChunkSize = 64;

// Cuts the record stream into chunk payloads. A record's length prefix is always put
// whole into one chunk: when it does not fit, the chunk ends before it.
std::vector<std::string> SplitStream(const std::vector<std::string>& bodies, int64_t chunk_size) {
  std::vector<std::string> chunks;
  std::string current;
  auto flush = [&] {
    if (!current.empty()) chunks.push_back(std::move(current));
    current.clear();
  };
  for (const std::string& body : bodies) {
    if (static_cast<int64_t>(current.size()) + 4 > chunk_size) flush();
    uint8_t prefix[4];
    StoreU32(prefix, static_cast<uint32_t>(body.size()));
    current.append(reinterpret_cast<const char*>(prefix), 4);
    size_t done = 0;
    while (done < body.size()) {
      int64_t room = chunk_size - static_cast<int64_t>(current.size());
      if (room <= 0) {
        flush();
        continue;
      }
      size_t n = std::min<size_t>(static_cast<size_t>(room), body.size() - done);
      current.append(body, done, n);
      done += n;
    }
  }
  flush();
  return chunks;
}

}  // namespace

ArchiveOutput WriteArchive(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options,
                           ProgressSink* progress) {
  ArchiveOutput out;
  std::vector<std::string> bodies;
  bodies.reserve(entries.size());
  for (const ArchiveEntry& e : entries) {
    if (e.content.size() > static_cast<size_t>(kMaxContentSize))
      throw BuildError(std::string(e.record.name.c_str()) +
                       ": larger than 1 GiB, the most a file record holds");
    String body =
        SerializeFileRecordBody(e.record, reinterpret_cast<const uint8_t*>(e.content.data()),
                                static_cast<int32_t>(e.content.size()));
    out.content_sizes.push_back(static_cast<int32_t>(e.content.size()));
    out.stream_size += 4 + body.length();
    bodies.emplace_back(body.view());
  }
  std::vector<std::vector<uint8_t>> stored;
  std::vector<std::string> chunks;
  if (options.storage == ChunkStorage::kMax) {
    std::string stream;
    stream.reserve(static_cast<size_t>(out.stream_size));
    std::vector<int64_t> starts;
    // Groups begin where the name family changes, so versions of one file share one.
    std::vector<bool> may_start;
    for (size_t i = 0; i < bodies.size(); ++i) {
      const std::string& body = bodies[i];
      may_start.push_back(i == 0 || NameFamily(entries[i].record.name.c_str()) !=
                                        NameFamily(entries[i - 1].record.name.c_str()));
      starts.push_back(static_cast<int64_t>(stream.size()));
      uint8_t prefix[4];
      StoreU32(prefix, static_cast<uint32_t>(body.size()));
      stream.append(reinterpret_cast<const char*>(prefix), 4);
      stream.append(body);
    }
    bodies.clear();
    SolidOptions solid = options.solid;
    if (!solid.threads) solid.threads = options.threads;
    solid.chunk_output = std::clamp(options.chunk_size, kMinChunkSize, solid.chunk_output);
    stored =
        EncodeSolidChunks(std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()),
                          starts, may_start, solid, progress);
    chunks.resize(stored.size());
  } else {
    chunks = SplitStream(bodies, std::clamp(options.chunk_size, kMinChunkSize, kMaxDecodedChunk));
    bodies.clear();
  }
  out.chunk_count = static_cast<int64_t>(chunks.size());

  if (options.storage != ChunkStorage::kStore && options.storage != ChunkStorage::kMax) {
    if (progress) progress->Stage("compressing", static_cast<int64_t>(chunks.size()));
    std::vector<std::span<const uint8_t>> spans;
    for (const std::string& c : chunks)
      spans.emplace_back(reinterpret_cast<const uint8_t*>(c.data()), c.size());
    CompressionLevel level =
        options.storage == ChunkStorage::kBest ? CompressionLevel::kBest : CompressionLevel::kFast;
    // Blocks go to the encoder in groups so that progress moves during long builds.
    const size_t group = 16;
    for (size_t i = 0; i < spans.size(); i += group) {
      std::vector<std::span<const uint8_t>> part(spans.begin() + i,
                                                 spans.begin() + std::min(spans.size(), i + group));
      for (auto& block : EncodeBlocksInParallel(part, level, options.threads))
        stored.push_back(std::move(block));
      if (progress) progress->Advance(static_cast<int64_t>(part.size()));
    }
  }

  String archive;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const uint8_t* bytes;
    size_t size;
    if (options.storage == ChunkStorage::kStore) {
      bytes = reinterpret_cast<const uint8_t*>(chunks[i].data());
      size = chunks[i].size();
    } else {
      bytes = stored[i].data();
      size = stored[i].size();
    }
    if (static_cast<int64_t>(archive.length()) + kChunkHeadSize + static_cast<int64_t>(size) >
        0x7FFF0000)
      throw BuildError("the archive would exceed 2 GiB, the most a package holds");
    AppendArchiveChunk(bytes, static_cast<int32_t>(size), &archive);
  }
  out.data.assign(archive.view());
  return out;
}

}  // namespace tess::builder
