#include "package/archive_chunk.h"

#include "core/checksum.h"
#include "package/package_result.h"

namespace tess {

void AppendArchiveChunk(const uint8_t* stored, int32_t length, String* archive) {
  uint8_t head[kChunkHeadSize];
  StoreU32(head, static_cast<uint32_t>(length));
  StoreU32(head + 4, PackageChecksum(stored, length));
  archive->Append(reinterpret_cast<const char*>(head), kChunkHeadSize);
  archive->Append(reinterpret_cast<const char*>(stored), length);
}

void ChunkQueue::Append(String decoded) {
  if (decoded.empty()) return;
  if (Empty()) {
    chunk_ = std::move(decoded);
  } else {
    // Only the unread tail is kept, which is why position_ can restart at 0.
    String joined = chunk_.Mid(position_);
    joined.Append(decoded);
    chunk_ = std::move(joined);
  }
  position_ = 0;
}

bool ChunkQueue::PeekLength(int32_t* length) const {
  if (Pending() < 4) return false;
  *length = static_cast<int32_t>(LoadU32(chunk_.bytes() + position_));
  return true;
}

bool ChunkQueue::Blocked() const {
  if (Empty()) return false;
  int32_t length;
  // PeekLength sets length only when it succeeds, so it has to be tested first.
  return !PeekLength(&length) || length < 0;
}

void ChunkQueue::Clear() {
  chunk_.Clear();
  position_ = 0;
}

bool ChunkQueue::FrontView(const uint8_t** bytes, int32_t* count) const {
  if (Empty()) return false;
  *bytes = chunk_.bytes() + position_;
  *count = static_cast<int32_t>(Pending());
  return true;
}

void ChunkQueue::Consume(int32_t count) {
  position_ += count;
  // A used-up chunk's buffer waits to be used again; nothing else holds it any more.
  if (position_ >= chunk_.length()) {
    spent_ = std::move(chunk_);
    Clear();
  }
}

bool ChunkQueue::TakeRecord(String* body) {
  int32_t length;
  // With 10 bytes pending, a body of 6 fits and one of 7 does not. Subtracting 4 from the 64-bit
  // count avoids overflow in 4 + length.
  if (!PeekLength(&length) || length < 0 || Pending() - 4 < length) return false;
  body->Assign(chunk_.c_str() + position_ + 4, length);
  Consume(4 + length);
  return true;
}

}  // namespace tess
