// ChunkPipeline: reads, checks and decodes the archive's chunks ahead of the record
// reader, on worker threads, so that installing costs the larger of decoding and
// writing instead of their sum.
//
// The chunks are first walked head by head (cheap: a few bytes each) and dealt to lanes:
// every solid group is a lane of its own, decoded on its own thread with its own
// stream; packed and plain chunks share one lane. Take hands the results out strictly
// in archive order, each with the code that reading it in order would have given, so
// the record reader sees exactly what it saw without the pipeline: the same chunks, the
// same corrupt codes at the same chunk. A chunk whose head is bad or out of order ends
// the walk; Take works that one out itself when it is reached.
//
// Memory: the decoded chunks waiting in all lanes together stay below the ahead budget,
// except that every lane may always hold one (so the lane Take waits for can go on).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "package/archive_reader.h"
#include "package/archive_view.h"
#include "package/solid_chunk.h"
#include "system/worker_thread.h"

namespace tess {

constexpr int64_t kDecodeAheadBudget = 24 << 20;

class ChunkPipeline {
 public:
  // threaded false: every chunk is worked out by Take itself, when it is taken.
  ChunkPipeline(const ArchiveView& archive, const ArchiveReadOptions& options, bool threaded,
                int64_t ahead_budget = kDecodeAheadBudget);
  ~ChunkPipeline();
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  // The chunk that starts at position (the reader's position, the next chunk in order):
  // kPackageOk with its decoded bytes and the position after it, or its corrupt code.
  int Take(int64_t position, String* decoded, int64_t* end);
  // True when no solid group was left without its last chunk.
  bool Complete() const { return complete_; }
  // Worker threads running (for tests).
  int threads() const;

 private:
  struct Entry;
  struct Lane;
  struct Result;
  void Walk();
  void StartLanes(bool threaded);
  static void LaneMain(void* lane);
  // Reads, checks and decodes the next entry of a lane; false once the lane is done.
  bool Produce(Lane& lane);
  // Reads and checks an entry, and decodes it in its lane (null: not decoded).
  Result Work(Lane* lane, const Entry& entry);
  bool ReadBytes(int64_t offset, void* out, int64_t n);
  int ReadInOrder(const Entry& entry);
  // The code of a walk entry whose head could not be read.
  static constexpr int kReadInOrder = -1;

  ArchiveView archive_;
  ArchiveReadOptions options_;
  int64_t budget_;
  std::vector<Entry> entries_;
  // Lane 0 holds the packed and plain chunks, lane g + 1 solid group g.
  std::unique_ptr<Lane> lanes_[kMaxSolidGroups + 1];
  size_t next_ = 0;
  Lock lock_;       // the lanes' queues, the ahead total, the stop flag
  Lock read_lock_;  // reads of the own file (one file position)
  int64_t ahead_ = 0;
  bool stop_ = false;
  bool complete_ = true;
};

}  // namespace tess
