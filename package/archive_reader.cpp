#include "package/archive_reader.h"

#include "core/checksum.h"
#include "package/package_result.h"
#include "package/packed_block.h"

namespace tess {

ArchiveChunkStream::ArchiveChunkStream(const uint8_t* archive, int64_t length,
                                       ArchiveReadOptions options)
    : archive_(archive, length), options_(std::move(options)) {
  if (!options_.decode)
    options_.decode = [](String& block) { return DecodePackedBlock(block, kMaxDecodedChunk); };
}

int ArchiveChunkStream::ReadChunk() {
  if (options_.on_chunk) options_.on_chunk();
  ArchiveChunk chunk;
  if (int code = ReadArchiveChunk(archive_, &chunk)) return code;
  if (options_.verify_chunk_checksums &&
      PackageChecksum(chunk.stored, chunk.length) != chunk.checksum)
    return kCorruptChunkChecksum;
  String bytes(reinterpret_cast<const char*>(chunk.stored), chunk.length);
  if (options_.packed_chunks && !options_.decode(bytes)) return kCorruptChunkDecode;
  queue_.Append(std::move(bytes));
  ++chunks_read_;
  return kPackageOk;
}

int ArchiveChunkStream::Finish() const {
  if (!archive_.AtEnd()) return kCorruptArchiveLeftOver;
  if (!queue_.Empty()) return kCorruptQueueLeftOver;
  return kPackageOk;
}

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
