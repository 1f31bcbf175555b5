// The archive data's chunks and the queue that reassembles file records from them.
//
// The archive data is a sequence of chunks laid end to end: i32 length (at least 1),
// u32 PackageChecksum of the stored bytes, then the stored bytes (a PackedBlock when the
// package compresses its chunks, else plain). The decoded chunks, in order, form one
// stream of file records, each an i32 body length followed by the body. A record may
// continue over several chunks; its 4-byte length prefix never straddles two.
#pragma once

#include <cstdint>
#include <deque>

#include "core/string.h"
#include "package/byte_reader.h"

namespace tess {

constexpr int32_t kChunkHeadSize = 8;

// Appends a chunk's head and stored bytes (the builder's writer).
void AppendArchiveChunk(const uint8_t* stored, int32_t length, String* archive);

class ChunkQueue {
 public:
  void Append(String decoded);
  // Takes the next record body when the queued bytes hold all of it; otherwise returns
  // false and consumes nothing.
  bool TakeRecord(String* body);
  // Bytes queued and not yet consumed.
  int64_t Pending() const;

  // Piecewise reading, for a record too long to be taken whole. PeekLength gives the
  // i32 at the read position when the front buffer holds all 4 of its bytes.
  bool PeekLength(int32_t* length);
  // The unconsumed bytes of the front buffer, in place; false when nothing is queued.
  bool FrontView(const uint8_t** bytes, int32_t* count);
  // Consumes count bytes of the front buffer (at most what FrontView gave).
  void Consume(int32_t count);
  bool Empty() const { return Pending() == 0; }
  // True when the front buffer can never give a record, whatever is appended: fewer
  // than 4 bytes are left in it, or its length prefix is negative.
  bool Blocked();
  void Clear();

 private:
  void DropConsumedFront();

  std::deque<String> buffers_;
  int32_t front_position_ = 0;
  int64_t pending_ = 0;
};

}  // namespace tess
