#include "package/streaming_archive_reader.h"

#include <algorithm>

#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/package_header.h"
#include "package/package_result.h"

namespace tess {

ChecksumAccumulator::ChecksumAccumulator(int64_t total_length)
    : total_(total_length), whole_words_end_(total_length / 4 * 4), sum_(kPackageChecksumSeed) {}

void ChecksumAccumulator::Add(const uint8_t* bytes, int64_t count) {
  int64_t i = 0;
  // Bytes of the whole words, placed by their offset within their word.
  while (i < count && offset_ < whole_words_end_ && (offset_ & 3) != 0) {
    sum_ += static_cast<uint32_t>(bytes[i++]) << (8 * (offset_++ & 3));
  }
  while (count - i >= 4 && whole_words_end_ - offset_ >= 4) {
    sum_ += LoadU32(bytes + i);
    i += 4;
    offset_ += 4;
  }
  for (; i < count; ++i, ++offset_) {
    if (offset_ < whole_words_end_) {
      sum_ += static_cast<uint32_t>(bytes[i]) << (8 * (offset_ & 3));
    } else {
      // The 1 to 3 bytes after the last whole word count as signed 8-bit values.
      sum_ += static_cast<uint32_t>(static_cast<int8_t>(bytes[i]));
    }
  }
}

uint32_t ChecksumAccumulator::Value() const {
  if (total_ <= 0) return kPackageChecksumSeed;
  return sum_ + static_cast<uint32_t>(total_);
}

StreamingArchiveReader::StreamingArchiveReader(const ArchiveView& archive,
                                               const Vector<int32_t>& content_sizes,
                                               ArchiveReadOptions options,
                                               int32_t whole_record_limit)
    : chunks_(archive, std::move(options)),
      content_sizes_(content_sizes),
      whole_record_limit_(whole_record_limit) {}

StreamingArchiveReader::StreamingArchiveReader(const uint8_t* archive, int64_t length,
                                               const Vector<int32_t>& content_sizes,
                                               ArchiveReadOptions options,
                                               int32_t whole_record_limit)
    : chunks_(archive, length, std::move(options)),
      content_sizes_(content_sizes),
      whole_record_limit_(whole_record_limit) {}

int StreamingArchiveReader::ReadChunk() {
  if (int code = chunks_.ReadChunk()) return code;
  peak_queued_ = std::max(peak_queued_, chunks_.queue().Pending());
  return kPackageOk;
}

int StreamingArchiveReader::Fill() {
  while (chunks_.queue().Empty()) {
    // Running out of archive data inside a record: a chunk that should have been there
    // runs past the end.
    if (chunks_.AtEnd()) return kCorruptChunkPastEnd;
    if (int code = ReadChunk()) return code;
  }
  return kPackageOk;
}

int StreamingArchiveReader::TakeBody(int64_t count,
                                     const std::function<void(const uint8_t*, int32_t)>& out) {
  if (count > body_left_) return kCorruptOutOfBounds;
  while (count > 0) {
    if (int code = Fill()) return code;
    const uint8_t* bytes;
    int32_t available;
    chunks_.queue().FrontView(&bytes, &available);
    int32_t n = static_cast<int32_t>(std::min<int64_t>(available, count));
    if (out) out(bytes, n);
    chunks_.queue().Consume(n);
    count -= n;
    body_left_ -= n;
  }
  return kPackageOk;
}

int StreamingArchiveReader::Next(FileRecord* record) {
  if (content_pending()) {
    if (int code = ReadContent(nullptr)) return code;
  }
  if (next_record_ >= record_count()) return kCorruptArchiveLeftOver;
  const int32_t content_size = content_sizes_[next_record_];
  while (!chunks_.queue().Blocked()) {
    int32_t length;
    if (chunks_.queue().PeekLength(&length)) {
      if (length > whole_record_limit_) return NextStreamed(length, content_size, record);
      String body;
      if (!chunks_.queue().TakeRecord(&body)) {
        if (int code = TakeWholeBody(length, &body)) return code;
      }
      int code = ParseFileRecord(std::move(body), content_size, record);
      if (code == kPackageOk) ++next_record_;
      return code;
    }
    if (chunks_.AtEnd()) return kCorruptChunkPastEnd;
    if (int code = ReadChunk()) return code;
  }
  // No record can be taken any more, so the archive ends before one is complete. The
  // remaining chunks are still read and checked in order, as waiting for the record
  // would, but none is kept.
  chunks_.queue().Clear();
  while (!chunks_.AtEnd()) {
    if (int code = ReadChunk()) return code;
    chunks_.queue().Clear();
  }
  return kCorruptChunkPastEnd;
}

int StreamingArchiveReader::TakeWholeBody(int32_t length, String* body) {
  chunks_.queue().Consume(4);
  body_left_ = length;
  // The buffer grows with the bytes that really arrive, doubling, so a corrupt length
  // costs no more than twice what the archive holds, and a record spread over a great
  // many small chunks is copied a few times, not once per chunk.
  int32_t filled = 0;
  for (int64_t want = std::max<int64_t>(kFieldsReadStep, chunks_.queue().Pending());; want *= 2) {
    want = std::min<int64_t>(want, length);
    body->SetLength(static_cast<int32_t>(want));
    if (int code = TakeBody(want - filled, [&](const uint8_t* bytes, int32_t n) {
          std::copy(bytes, bytes + n, body->data() + filled);
          filled += n;
        }))
      return code;
    if (want == length) return kPackageOk;
  }
}

int StreamingArchiveReader::NextStreamed(int32_t length, int32_t content_size, FileRecord* record) {
  chunks_.queue().Consume(4);
  body_left_ = length;
  *record = FileRecord();
  // The fields are read in growing steps, so the buffer grows with the bytes that really
  // arrive, never with a corrupt length. Bytes read past the fields belong to the
  // content.
  const int64_t most = std::min<int64_t>(length, kMaxRecordFields);
  String head;
  int32_t filled = 0;
  ByteReader reader;
  int code;
  for (int64_t want = std::min<int64_t>(most, kFieldsReadStep);; want = std::min(most, want * 2)) {
    head.SetLength(static_cast<int32_t>(want));
    if (int c = TakeBody(want - filled, [&](const uint8_t* bytes, int32_t n) {
          std::copy(bytes, bytes + n, head.data() + filled);
          filled += n;
        }))
      return c;
    reader = ByteReader(head.bytes(), head.length());
    code = ParseFileRecordFields(reader, record);
    if (code != kCorruptOutOfBounds || want == most) break;
  }
  if (code == kPackageOk) {
    if (content_size < 0) {
      code = kCorruptNegativeContentSize;
    } else if (content_size > kMaxContentSize) {
      code = kCorruptContentTooLarge;
    } else if (int64_t{content_size} + 4 > length - reader.position()) {
      code = kCorruptOutOfBounds;
    }
  }
  if (code != kPackageOk) {
    // A record read whole is complete before its fields are looked at: a body that the
    // archive cannot complete is reported first.
    if (int c = TakeBody(body_left_, nullptr)) return c;
    return code;
  }
  record->content_size = content_size;
  // Bytes after the fields already belong to the content.
  content_head_ = head.Mid(static_cast<int32_t>(reader.position()));
  pending_content_ = content_size;
  return kPackageOk;
}

int StreamingArchiveReader::ReadContent(ContentSink* sink) {
  if (!content_pending()) return kPackageOk;
  const int64_t size = pending_content_;
  pending_content_ = -1;
  ChecksumAccumulator sum(size);
  auto deliver = [&](const uint8_t* bytes, int32_t n) {
    sum.Add(bytes, n);
    if (sink) sink->Write(bytes, n);
  };
  // The content and its checksum in order: first what came with the fields.
  String tail;
  auto take = [&](int64_t count, const std::function<void(const uint8_t*, int32_t)>& out) {
    int32_t from_head = static_cast<int32_t>(std::min<int64_t>(count, content_head_.length()));
    if (from_head > 0) {
      out(content_head_.bytes(), from_head);
      content_head_.Delete(0, from_head);
    }
    return TakeBody(count - from_head, out);
  };
  if (int code = take(size, deliver)) return code;
  if (int code = take(4, [&](const uint8_t* bytes, int32_t n) {
        tail.Append(reinterpret_cast<const char*>(bytes), n);
      }))
    return code;
  // Bytes a body may hold after the checksum are skipped, as in a record read whole.
  content_head_.Clear();
  if (int code = TakeBody(body_left_, nullptr)) return code;
  ++next_record_;
  last_content_checksum_ = LoadU32(tail.bytes());
  if (last_content_checksum_ != sum.Value()) return kCorruptContentChecksum;
  return kPackageOk;
}

}  // namespace tess
