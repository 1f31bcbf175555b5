// The chunk-reading step of the archive reader (streaming_archive_reader.h): reads the
// archive data chunk by chunk, checks and decodes each chunk and queues its bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/containers.h"
#include "package/archive_chunk.h"
#include "package/archive_view.h"
#include "package/file_record.h"

namespace tess {

// The largest chunk the engine holds, stored or decoded. Records continue from chunk to
// chunk, so no chunk needs to hold a whole file; the builder writes 16 MiB chunks and
// refuses more than this. A chunk that is or decodes larger fails as a chunk that does
// not decode instead of exhausting the 32-bit engine's memory.
constexpr int64_t kMaxDecodedChunk = 256 << 20;

struct ArchiveReadOptions {
  bool packed_chunks = false;            // ProductFlags bit 5
  bool verify_chunk_checksums = false;   // ProductFlags bit 32
  int64_t max_chunk = kMaxDecodedChunk;  // tests and fuzzers lower it
  // Decodes a chunk in place; the default is the engine's decoder of every chunk kind
  // (packed blocks, and solid chunks whose stream continues from chunk to chunk).
  std::function<bool(String& block)> decode;
  // Reads and decodes the chunks ahead on worker threads (package/chunk_pipeline.h);
  // the results, codes and order are those of reading them one by one.
  bool decode_ahead = false;
  // Called each time a chunk is read (the installer shows a status text then).
  std::function<void()> on_chunk;
};

// Reads the next chunk, checks it, decodes it (through a ChunkPipeline, on worker threads with
// decode_ahead) and queues its bytes for the record reassembly. Each chunk's head and stored bytes
// are read into the chunk's own buffer, so an archive in the file is never held whole; a failed
// read of the file stops the run (see ReadArchiveBytes).
class ArchiveChunkStream {
 public:
  ArchiveChunkStream(const ArchiveView& archive, ArchiveReadOptions options);
  ArchiveChunkStream(const uint8_t* archive, int64_t length, ArchiveReadOptions options);

  // Reads one chunk into the queue: kPackageOk, or 61 or 63 for its head, 62 for its
  // checksum, 60 when it does not decode or is larger than max_chunk.
  int ReadChunk();
  bool AtEnd() const { return position_ == archive_.length; }
  // After the last record: 80 when archive data is left unread, 83 when decoded bytes
  // are left in the queue, 60 when a solid group's stream was left without its end.
  int Finish() const;

  ChunkQueue& queue() { return queue_; }
  int64_t chunks_read() const { return chunks_read_; }
  int64_t position() const { return position_; }

 private:
  ArchiveView archive_;
  int64_t position_ = 0;
  ArchiveReadOptions options_;
  std::shared_ptr<class ChunkDecoder> decoder_;
  std::shared_ptr<class ChunkPipeline> pipeline_;  // made at the first chunk  //
                                                   // the default decoder, null when given one
  ChunkQueue queue_;
  int64_t chunks_read_ = 0;
};

}  // namespace tess
