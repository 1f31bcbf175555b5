// The archive data's chunks and the queue that reassembles file records from them.
//
// The archive data is a sequence of chunks laid end to end: i32 length (at least 1),
// u32 PackageChecksum of the stored bytes, then the stored bytes (a PackedBlock when the
// package compresses its chunks, else plain). The decoded chunks, in order, form one
// stream of file records, each an i32 body length followed by the body. A record may
// continue over several chunks; its 4-byte length prefix never straddles two.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "package/byte_reader.h"

namespace tess {

constexpr int32_t kChunkHeadSize = 8;

// Appends a chunk's head and stored bytes (the builder's writer).
void AppendArchiveChunk(const uint8_t* stored, int32_t length, String* archive);

// The decoded bytes of the chunk being read, with the read position in them. The reader
// appends a chunk only once the one before is used up, and reads a record that goes on
// past its chunk piece by piece, so the queue holds one chunk whatever the number of
// chunks a record spans.
class ChunkQueue {
 public:
  // Queues a decoded chunk. Appended to a queue that still holds bytes, it is joined to
  // them (all bytes stay, in order), and the two count as one front chunk.
  void Append(String decoded);
  // Takes the next record body when the queued bytes hold all of it; otherwise returns
  // false and consumes nothing.
  bool TakeRecord(String* body);
  // Bytes queued and not yet consumed.
  int64_t Pending() const { return chunk_.length() - position_; }

  // Piecewise reading, for a record that is not taken whole. PeekLength gives the i32 at
  // the read position when the front chunk holds all 4 of its bytes.
  bool PeekLength(int32_t* length) const;
  // The unconsumed bytes of the front chunk, in place; false when nothing is queued.
  bool FrontView(const uint8_t** bytes, int32_t* count) const;
  // Consumes count bytes of the front chunk (at most what FrontView gave).
  void Consume(int32_t count);
  bool Empty() const { return Pending() == 0; }
  // True when the front chunk can never give a record, whatever is appended: fewer than
  // 4 bytes are left in it, or its length prefix is negative.
  bool Blocked() const;
  void Clear();
  // The buffer of the last chunk that was used up (empty when none waits), to be used
  // again for a later chunk.
  String TakeSpent() { return std::move(spent_); }

 private:
  String chunk_;
  String spent_;
  int32_t position_ = 0;
};

}  // namespace tess
