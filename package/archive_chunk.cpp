#include "package/archive_chunk.h"

#include <algorithm>
#include <cstring>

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
  pending_ += decoded.length();
  buffers_.push_back(std::move(decoded));
}

int64_t ChunkQueue::Pending() const { return pending_; }

void ChunkQueue::DropConsumedFront() {
  while (!buffers_.empty() && front_position_ >= buffers_.front().length()) {
    buffers_.pop_front();
    front_position_ = 0;
  }
}

bool ChunkQueue::PeekLength(int32_t* length) {
  DropConsumedFront();
  if (buffers_.empty() || buffers_.front().length() - front_position_ < 4) return false;
  *length = static_cast<int32_t>(LoadU32(buffers_.front().bytes() + front_position_));
  return true;
}

bool ChunkQueue::Blocked() {
  DropConsumedFront();
  if (buffers_.empty()) return false;
  const String& front = buffers_.front();
  return front.length() - front_position_ < 4 ||
         static_cast<int32_t>(LoadU32(front.bytes() + front_position_)) < 0;
}

void ChunkQueue::Clear() {
  buffers_.clear();
  front_position_ = 0;
  pending_ = 0;
}

bool ChunkQueue::FrontView(const uint8_t** bytes, int32_t* count) {
  DropConsumedFront();
  if (buffers_.empty()) return false;
  *bytes = buffers_.front().bytes() + front_position_;
  *count = buffers_.front().length() - front_position_;
  return true;
}

void ChunkQueue::Consume(int32_t count) {
  front_position_ += count;
  pending_ -= count;
  DropConsumedFront();
}

bool ChunkQueue::TakeRecord(String* body) {
  DropConsumedFront();
  if (buffers_.empty()) return false;
  const String& front = buffers_.front();
  if (front.length() - front_position_ < 4) return false;
  int32_t length = static_cast<int32_t>(LoadU32(front.bytes() + front_position_));
  if (length < 0 || pending_ - 4 < length) return false;

  front_position_ += 4;
  pending_ -= 4;
  body->SetLength(length);
  int32_t copied = 0;
  while (copied < length) {
    DropConsumedFront();
    const String& buffer = buffers_.front();
    int32_t n = std::min(length - copied, buffer.length() - front_position_);
    std::memcpy(body->data() + copied, buffer.bytes() + front_position_, static_cast<size_t>(n));
    copied += n;
    front_position_ += n;
  }
  pending_ -= length;
  DropConsumedFront();
  return true;
}

}  // namespace tess
