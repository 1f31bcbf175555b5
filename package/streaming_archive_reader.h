// StreamingArchiveReader: the one archive reader (installation, the builder's verify,
// the tests and fuzzers), whose memory stays bounded by the chunk size whatever the
// size of the files, the number of chunks and the lengths an archive claims.
//
// A record body up to a limit is read whole: taken from its chunk, or, when it goes on
// past it, copied out of the chunks one by one into a buffer that grows with the bytes
// that arrive, with every consistency check of the stream. A longer body (a file of up
// to 1 GiB) is never assembled: Next returns its fields, and ReadContent then passes the content to
// a sink piece by piece straight out of the decoded chunks, reading each chunk only when the
// content reaches it. The content checksum follows the content, so a streamed record is known to be
// intact only when ReadContent returns: a sink must keep the bytes away from their
// destination until then (the installer writes them into a temporary file).
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "package/archive_chunk.h"
#include "package/archive_reader.h"
#include "package/file_record.h"

namespace tess {

// The PackageChecksum of a byte sequence of known length that arrives in pieces.
class ChecksumAccumulator {
 public:
  explicit ChecksumAccumulator(int64_t total_length);
  void Add(const uint8_t* bytes, int64_t count);
  // The checksum; valid once total_length bytes were added.
  uint32_t Value() const;

 private:
  int64_t total_;
  int64_t whole_words_end_;  // bytes before this offset are summed as 32-bit words
  int64_t offset_ = 0;
  uint32_t sum_;
};

// Receives a streamed content in order.
class ContentSink {
 public:
  virtual ~ContentSink() = default;
  virtual void Write(const uint8_t* bytes, int32_t count) = 0;
};

// Bodies up to this size are read whole.
constexpr int32_t kWholeRecordLimit = 4 << 20;
// The most bytes a record's fields (its texts and numbers before the content) may take,
// so that a record read whole or streamed is read alike: a streamed record whose fields
// need more is corrupt (49), as the fields of a record read whole cannot be longer.
constexpr int32_t kMaxRecordFields = kWholeRecordLimit;
// A streamed record's fields are read in steps that start at this size and double.
constexpr int32_t kFieldsReadStep = 4096;

class StreamingArchiveReader {
 public:
  StreamingArchiveReader(const ArchiveView& archive, const Vector<int32_t>& content_sizes,
                         ArchiveReadOptions options,
                         int32_t whole_record_limit = kWholeRecordLimit);
  StreamingArchiveReader(const uint8_t* archive, int64_t length,
                         const Vector<int32_t>& content_sizes, ArchiveReadOptions options,
                         int32_t whole_record_limit = kWholeRecordLimit);

  int32_t record_count() const { return content_sizes_.Count(); }
  int32_t records_read() const { return next_record_; }
  int64_t chunks_read() const { return chunks_.chunks_read(); }

  // Reads the next record. Returns kPackageOk or a corrupt code: 61, 63, 62, 60 for its
  // chunks, the record codes of ParseFileRecord, 63 when the archive ends first. A
  // streamed record names the same code as one read whole: a fault in its fields counts
  // only once the archive has shown that it holds the whole body.
  // When content_pending() is true afterwards, only the fields were read (the body and
  // content members are empty) and ReadContent must follow before the next call.
  int Next(FileRecord* record);
  bool content_pending() const { return pending_content_ >= 0; }
  // Streams the pending content to sink (null: checked and dropped), then checks its
  // checksum: kPackageOk, 100 for a mismatch, or a chunk code; 49 when the content or
  // its checksum runs past the record body.
  int ReadContent(ContentSink* sink);
  // The checksum of the content that ReadContent read last.
  uint32_t last_content_checksum() const { return last_content_checksum_; }
  // After the last record: 80 when archive data is left unread, 83 when decoded bytes
  // are left in the queue.
  int Finish() const { return chunks_.Finish(); }

  // The most decoded bytes the queue held at once (for measurements).
  int64_t peak_queued() const { return peak_queued_; }

 private:
  // Reads one chunk and notes the queue's new size.
  int ReadChunk();
  // Reads the fields of a record whose body (length bytes) is longer than the limit.
  int NextStreamed(int32_t length, int32_t content_size, FileRecord* record);
  // Reads a body of length bytes (at most the limit) that goes on past the queued chunk,
  // chunk by chunk; the queue then holds what follows it in its last chunk.
  int TakeWholeBody(int32_t length, String* body);
  // Makes at least one unconsumed byte available.
  int Fill();
  // Consumes count bytes of the current body, passing them to out when given.
  int TakeBody(int64_t count, const std::function<void(const uint8_t*, int32_t)>& out);

  ArchiveChunkStream chunks_;
  const Vector<int32_t>& content_sizes_;
  int32_t whole_record_limit_;
  int32_t next_record_ = 0;
  int64_t peak_queued_ = 0;

  // The streamed record: body bytes not yet consumed, the content still to come (-1:
  // none) and the content bytes already read with the fields.
  int64_t body_left_ = 0;
  int64_t pending_content_ = -1;
  String content_head_;
  uint32_t last_content_checksum_ = 0;
};

}  // namespace tess
