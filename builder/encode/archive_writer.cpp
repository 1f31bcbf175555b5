#include "builder/encode/archive_writer.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <thread>

#include "builder/encode/solid_groups.h"
#include "builder/output/build_error.h"
#include "builder/output/progress.h"
#include "builder/platform/utf8_path.h"
#include "core/checksum.h"
#include "package/archive_chunk.h"
#include "package/archive_reader.h"
#include "package/byte_reader.h"
#include "package/package_header.h"

namespace tess::builder {
namespace {

constexpr int64_t kMinChunkSize = 64;
// Content is read in pieces of this size, a multiple of 4 so that the checksum of the
// pieces adds up to the checksum of the whole.
constexpr size_t kReadPiece = 1 << 20;
// Chunks packed side by side at the fast and best levels, and so in memory at once: one
// per thread, so that every thread has one.
size_t ChunksPerBatch(unsigned threads) {
  if (threads == 0) threads = std::thread::hardware_concurrency();
  return std::clamp<size_t>(threads, 1, 64);
}
// Stream bytes of the solid groups that are encoded at once, at least one group. A group
// in work takes about four times its size (its bytes, the encoder, the stream and the
// check that decodes it), so this bounds the max level to about 1 GiB.
constexpr int64_t kSolidBytesInFlight = 256 << 20;

std::string EntryName(const ArchiveEntry& e) {
  return e.source.empty() ? std::string(e.record.name.c_str()) : PathToUtf8(e.source);
}

// Calls sink with the entry's content, in pieces, and returns its PackageChecksum.
template <typename Sink>
uint32_t StreamContent(const ArchiveEntry& e, Sink&& sink) {
  if (e.source.empty()) {
    sink(e.content.data(), e.content.size());
    return PackageChecksum(e.content.data(), static_cast<int64_t>(e.content.size()));
  }
  std::ifstream in(e.source, std::ios::binary);
  if (!in) throw BuildError(PathToUtf8(e.source) + ": cannot be opened");
  std::string piece(kReadPiece, '\0');
  uint32_t words = 0;  // the sum of the pieces' checksums without seed and length
  int64_t total = 0;
  while (total < e.source_size) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(kReadPiece, e.source_size - total));
    in.read(piece.data(), static_cast<std::streamsize>(want));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got != want) break;
    words += PackageChecksum(piece.data(), static_cast<int64_t>(got)) - kPackageChecksumSeed -
             static_cast<uint32_t>(got);
    sink(piece.data(), got);
    total += static_cast<int64_t>(got);
  }
  if (in.bad()) throw BuildError(PathToUtf8(e.source) + ": cannot be read");
  if (total != e.source_size || in.peek() != std::ifstream::traits_type::eof())
    throw BuildError(PathToUtf8(e.source) + ": changed in size while the installer was built");
  if (total == 0) return kPackageChecksumSeed;
  return kPackageChecksumSeed + words + static_cast<uint32_t>(total);
}

// Emits one record of the stream: begin(body size), then its body through append.
template <typename Begin, typename Append>
void EmitRecord(const ArchiveEntry& e, Begin&& begin, Append&& append) {
  const String fields = SerializeFileRecordFields(e.record);
  begin(static_cast<uint32_t>(fields.length() + e.ContentSize() + 4));
  append(fields.c_str(), static_cast<size_t>(fields.length()));
  const uint32_t checksum = StreamContent(e, append);
  uint8_t tail[4];
  StoreU32(tail, checksum);
  append(reinterpret_cast<const char*>(tail), 4);
}

// Cuts the record stream into chunk payloads as it arrives. A record's length prefix is
// always put whole into one chunk: when it does not fit, the chunk ends before it.
template <typename OnChunk>
class ChunkCutter {
 public:
  ChunkCutter(int64_t chunk_size, OnChunk on_chunk) : size_(chunk_size), on_chunk_(on_chunk) {}

  void Begin(uint32_t body_size) {
    if (static_cast<int64_t>(current_.size()) + 4 > size_) Flush();
    uint8_t prefix[4];
    StoreU32(prefix, body_size);
    current_.append(reinterpret_cast<const char*>(prefix), 4);
  }
  void Append(const char* bytes, size_t n) {
    while (n > 0) {
      const int64_t room = size_ - static_cast<int64_t>(current_.size());
      if (room <= 0) {
        Flush();
        continue;
      }
      const size_t take = std::min<size_t>(static_cast<size_t>(room), n);
      current_.append(bytes, take);
      bytes += take;
      n -= take;
    }
  }
  void Flush() {
    if (current_.empty()) return;
    on_chunk_(std::move(current_));
    current_ = std::string();
    current_.reserve(static_cast<size_t>(std::min<int64_t>(size_, 1 << 20)));
  }

 private:
  int64_t size_;
  OnChunk on_chunk_;
  std::string current_;
};

// The packed chunks, end to end, as the archive holds them.
class ArchiveData {
 public:
  void Add(const uint8_t* bytes, size_t size) {
    if (static_cast<int64_t>(data_.length()) + kChunkHeadSize + static_cast<int64_t>(size) >
        0x7FFF0000)
      throw BuildError("the archive would exceed 2 GiB, the most a package holds");
    AppendArchiveChunk(bytes, static_cast<int32_t>(size), &data_);
    ++count_;
  }
  const String& data() const { return data_; }
  int64_t count() const { return count_; }

 private:
  String data_;
  int64_t count_ = 0;
};

// Fast, best and store: chunks packed in batches as the stream is cut.
void WriteChunks(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options,
                 int64_t stream_size, ProgressSink* progress, ArchiveData& archive) {
  if (progress) progress->Stage("compressing", stream_size);
  const size_t batch_size = ChunksPerBatch(options.threads);
  std::vector<std::string> batch;
  auto pack = [&] {
    int64_t bytes = 0;
    for (const std::string& c : batch) bytes += static_cast<int64_t>(c.size());
    if (options.storage == ChunkStorage::kStore) {
      for (const std::string& c : batch)
        archive.Add(reinterpret_cast<const uint8_t*>(c.data()), c.size());
    } else {
      std::vector<std::span<const uint8_t>> spans;
      for (const std::string& c : batch)
        spans.emplace_back(reinterpret_cast<const uint8_t*>(c.data()), c.size());
      const CompressionLevel level = options.storage == ChunkStorage::kBest
                                         ? CompressionLevel::kBest
                                         : CompressionLevel::kFast;
      for (const std::vector<uint8_t>& block :
           EncodeBlocksInParallel(spans, level, options.threads))
        archive.Add(block.data(), block.size());
    }
    batch.clear();
    if (progress) progress->Advance(bytes);
  };
  auto on_chunk = [&](std::string chunk) {
    batch.push_back(std::move(chunk));
    if (batch.size() == batch_size) pack();
  };
  ChunkCutter<decltype(on_chunk)> cutter(
      std::clamp(options.chunk_size, kMinChunkSize, kMaxDecodedChunk), on_chunk);
  for (const ArchiveEntry& e : entries) {
    EmitRecord(
        e, [&](uint32_t size) { cutter.Begin(size); },
        [&](const char* bytes, size_t n) { cutter.Append(bytes, n); });
  }
  cutter.Flush();
  if (!batch.empty()) pack();
}

// Max: the stream coded as solid groups, each group's records read when it is encoded.
void WriteSolid(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options,
                const std::vector<int64_t>& starts, int64_t stream_size, ProgressSink* progress,
                ArchiveData& archive) {
  // Groups begin where the name family changes, so versions of one file share one.
  std::vector<bool> may_start;
  for (size_t i = 0; i < entries.size(); ++i) {
    may_start.push_back(i == 0 || NameFamily(entries[i].record.name.c_str()) !=
                                      NameFamily(entries[i - 1].record.name.c_str()));
  }
  // A group holds whole records: those whose start lies in [begin, end).
  auto load = [&](int64_t begin, int64_t end) {
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(end - begin));
    auto append = [&](const char* p, size_t n) {
      bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(p),
                   reinterpret_cast<const uint8_t*>(p) + n);
    };
    const size_t first =
        static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), begin) - starts.begin());
    for (size_t i = first; i < entries.size() && starts[i] < end; ++i) {
      EmitRecord(
          entries[i],
          [&](uint32_t size) {
            uint8_t prefix[4];
            StoreU32(prefix, size);
            append(reinterpret_cast<const char*>(prefix), 4);
          },
          append);
    }
    if (static_cast<int64_t>(bytes.size()) != end - begin)
      throw BuildError("a solid group's records do not fill it (builder fault)");
    return bytes;
  };
  SolidOptions solid = options.solid;
  if (!solid.threads) solid.threads = options.threads;
  solid.chunk_output = std::clamp(options.chunk_size, kMinChunkSize, solid.chunk_output);
  solid.bytes_in_flight = kSolidBytesInFlight;
  for (const std::vector<uint8_t>& chunk :
       EncodeSolidChunks(stream_size, starts, may_start, load, solid, progress))
    archive.Add(chunk.data(), chunk.size());
}

}  // namespace

ArchiveOutput WriteArchive(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options,
                           ProgressSink* progress) {
  ArchiveOutput out;
  std::vector<int64_t> starts;
  for (const ArchiveEntry& e : entries) {
    const int64_t size = e.ContentSize();
    if (size > kMaxContentSize)
      throw BuildError(EntryName(e) + ": larger than 1 GiB, the most a file record holds");
    out.content_sizes.push_back(static_cast<int32_t>(size));
    starts.push_back(out.stream_size);
    out.stream_size += 4 + SerializeFileRecordFields(e.record).length() + size + 4;
  }
  ArchiveData archive;
  if (options.storage == ChunkStorage::kMax) {
    WriteSolid(entries, options, starts, out.stream_size, progress, archive);
  } else {
    WriteChunks(entries, options, out.stream_size, progress, archive);
  }
  out.chunk_count = archive.count();
  out.data.assign(archive.data().view());
  return out;
}

}  // namespace tess::builder
