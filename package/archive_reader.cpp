#include "package/archive_reader.h"

#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/chunk_pipeline.h"
#include "package/package_result.h"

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
}

ArchiveChunkStream::ArchiveChunkStream(const uint8_t* archive, int64_t length,
                                       ArchiveReadOptions options)
    : ArchiveChunkStream(MemoryArchiveView(archive, length), std::move(options)) {}

int ArchiveChunkStream::ReadChunk() {
  if (options_.on_chunk) options_.on_chunk();
  if (!pipeline_)
    pipeline_ = std::make_shared<ChunkPipeline>(archive_, options_, options_.decode_ahead);
  String bytes;
  int64_t end = position_;
  if (int code = pipeline_->Take(position_, &bytes, &end)) return code;
  position_ = end;
  queue_.Append(std::move(bytes));
  ++chunks_read_;
  return kPackageOk;
}

int ArchiveChunkStream::Finish() const {
  if (!AtEnd()) return kCorruptArchiveLeftOver;
  if (!queue_.Empty()) return kCorruptQueueLeftOver;
  // A solid group whose last chunk never came has lost the end of its stream.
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
