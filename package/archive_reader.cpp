#include "package/archive_reader.h"

#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/chunk_pipeline.h"
#include "package/package_result.h"
#include "package/packed_block.h"
#include "package/solid_chunk.h"

namespace tess {

namespace {

ArchiveView MemoryArchiveView(const uint8_t* archive, int64_t length) {
  ArchiveView view;
  view.data = archive;
  view.length = archive && length > 0 ? length : 0;
  return view;
}

}  // namespace

ArchiveChunkStream::ArchiveChunkStream(const ArchiveView& archive, ArchiveReadOptions options)
    : archive_(archive), options_(std::move(options)) {
  if (archive_.length < 0) archive_.length = 0;
  if (!options_.decode && !options_.decode_ahead) {
    decoder_ = std::make_shared<ChunkDecoder>(kMaxDecodedChunk);
    options_.decode = [decoder = decoder_](String& block) { return decoder->Decode(block); };
  }
}

ArchiveChunkStream::ArchiveChunkStream(const uint8_t* archive, int64_t length,
                                       ArchiveReadOptions options)
    : ArchiveChunkStream(MemoryArchiveView(archive, length), std::move(options)) {}

int ArchiveChunkStream::ReadChunk() {
  if (options_.on_chunk) options_.on_chunk();
  if (options_.decode_ahead) {
    if (!pipeline_) pipeline_ = std::make_shared<ChunkPipeline>(archive_, options_);
    String bytes;
    int64_t end = position_;
    if (int code = pipeline_->Take(position_, &bytes, &end)) return code;
    position_ = end;
    queue_.Append(std::move(bytes));
    ++chunks_read_;
    return kPackageOk;
  }
  // A head that does not fit is a chunk running past the end, like its bytes would be.
  const int64_t left = archive_.length - position_;
  if (left < kChunkHeadSize) return kCorruptChunkPastEnd;
  uint8_t head[kChunkHeadSize];
  ReadArchiveBytes(archive_, position_, head, kChunkHeadSize);
  const int32_t length = static_cast<int32_t>(LoadU32(head));
  const uint32_t checksum = LoadU32(head + 4);
  if (length < 1) return kCorruptChunkLength;
  // Checked before the buffer is made, so a corrupt length never drives the allocation.
  if (length > left - kChunkHeadSize) return kCorruptChunkPastEnd;
  String bytes;
  bytes.SetLength(length);
  ReadArchiveBytes(archive_, position_ + kChunkHeadSize, bytes.data(), length);
  position_ += kChunkHeadSize + length;
  if (options_.verify_chunk_checksums && PackageChecksum(bytes.bytes(), length) != checksum)
    return kCorruptChunkChecksum;
  if (options_.packed_chunks && !options_.decode(bytes)) return kCorruptChunkDecode;
  queue_.Append(std::move(bytes));
  ++chunks_read_;
  return kPackageOk;
}

int ArchiveChunkStream::Finish() const {
  if (!AtEnd()) return kCorruptArchiveLeftOver;
  if (!queue_.Empty()) return kCorruptQueueLeftOver;
  // A solid group whose last chunk never came has lost the end of its stream.
  if (decoder_ && !decoder_->Complete()) return kCorruptChunkDecode;
  if (pipeline_ && !pipeline_->Complete()) return kCorruptChunkDecode;
  return kPackageOk;
}

ArchiveReader::ArchiveReader(const ArchiveView& archive, const Vector<int32_t>& content_sizes,
                             ArchiveReadOptions options)
    : chunks_(archive, std::move(options)), content_sizes_(content_sizes) {}

ArchiveReader::ArchiveReader(const uint8_t* archive, int64_t length,
                             const Vector<int32_t>& content_sizes, ArchiveReadOptions options)
    : chunks_(archive, length, std::move(options)), content_sizes_(content_sizes) {}

int ArchiveReader::Next(FileRecord* record) {
  if (next_record_ >= record_count()) return kCorruptArchiveLeftOver;
  String body;
  while (!chunks_.queue().TakeRecord(&body)) {
    // Running out of archive data while a record is still incomplete is a chunk that
    // should have been there: it runs past the end.
    if (chunks_.AtEnd()) return kCorruptChunkPastEnd;
    if (int code = chunks_.ReadChunk()) return code;
  }
  int code = ParseFileRecord(std::move(body), content_sizes_[next_record_], record);
  if (code == kPackageOk) ++next_record_;
  return code;
}

}  // namespace tess
