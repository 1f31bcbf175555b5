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
  pipeline_->Recycle(queue_.TakeSpent());
  String bytes;
  int64_t end = position_;
  if (int code = pipeline_->Take(position_, &bytes, &end)) return code;
  position_ = end;
  queue_.Append(std::move(bytes));
  ++chunks_read_;
  return kPackageOk;
}

int ArchiveChunkStream::Finish() const {
  // The order of the tests picks the code: unread archive data is reported before leftover queued
  // bytes. An empty archive passes, since no pipeline was made.
  if (!AtEnd()) return kCorruptArchiveLeftOver;
  if (!queue_.Empty()) return kCorruptQueueLeftOver;
  // A solid group whose last chunk never came has lost the end of its stream.
  if (pipeline_ && !pipeline_->Complete()) return kCorruptChunkDecode;
  return kPackageOk;
}

}  // namespace tess
