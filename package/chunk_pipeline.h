// ChunkPipeline: reads, checks and decodes the archive's chunks ahead of the record
// reader, on worker threads, so that installing costs the larger of decoding and
// writing instead of their sum.
//
// The chunks are walked head by head (cheap: a few bytes each) and dealt to lanes: every
// solid group is a lane of its own, decoded on its own thread with its own stream;
// packed and plain chunks share one lane. The walk runs ahead of Take by at most a
// number of chunks derived from the ahead budget, and a taken chunk's entry is dropped,
// so an archive of millions of tiny chunks is held a window at a time, never whole. Take hands the
// results out strictly in archive order, each with the code that reading it in order would have
// given, so the record reader sees exactly what it saw without the pipeline: the same chunks, the
// same corrupt codes at the same chunk. A chunk whose head is bad or out of order ends
// the walk; Take works that one out itself when it is reached.
//
// Memory: at most kMaxLiveGroups group decoders (and their dictionaries) at once; the
// decoded chunks waiting in all lanes together stay below the ahead budget,
// except that every lane may always hold one (so the lane Take waits for can go on);
// the walked entries not yet taken number at most WalkAheadLimit(budget).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/string.h"
#include "package/archive_reader.h"
#include "package/archive_view.h"
#include "package/solid_chunk.h"
#include "system/worker_thread.h"

namespace tess {

// The decoded chunks that may wait ahead of the writing. The writing takes the groups in
// archive order, so what a later group decodes beforehand has to wait here: the budget,
// not the number of decoding threads, is what lets the next group's writing run ahead of
// its decoding once the group before has been written.
constexpr int64_t kDecodeAheadBudget = 20 << 20;
// Solid groups decoded at once, each on its own thread with its own dictionary; a later
// group's lane begins when an earlier group's stream has ended. More live groups would
// only share the same budget with groups that are written later still, and hold their
// dictionaries while they wait: with the writing in order, the memory does more as
// budget for the next group than as dictionaries for the ones after it.
constexpr int kMaxLiveGroups = 2;

// The walked chunks that may wait to be taken: one per 2 KiB of the ahead budget, at least
// 64. Real archives hold chunks of a MiB or more, so only a hostile one reaches it.
int64_t WalkAheadLimit(int64_t ahead_budget);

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
  // Gives back the buffer of a taken chunk that has been used up, for a later chunk's
  // decoded bytes: the pages of a buffer used again are already the process's, where a
  // new one of several MiB is mapped and cleared page by page, and freed again.
  void Recycle(String used);
  // True when no solid group was left without its last chunk.
  bool Complete() const { return complete_; }
  // Worker threads started (for tests).
  int threads() const;
  // The most walked entries held at once (for tests).
  int64_t peak_entries() const { return peak_entries_; }
  // The most solid groups decoding at once (for tests).
  int peak_live_groups() const { return peak_live_groups_; }

 private:
  struct Result {
    int code = 0;  // kPackageOk or a corrupt code
    String bytes;
    bool read_failed = false;
  };
  // A chunk as the walk found it. A terminal entry ends the walk: code is its head's
  // corrupt code, or 0 for a chunk whose head is fine but out of order. The result is
  // filled in by the entry's lane and taken by Take.
  struct Entry {
    int64_t position = 0;
    int32_t length = 0;
    int lane = 0;
    bool terminal = false;
    int code = 0;
    Result result;
  };
  struct Lane;
  // Walks on until the walk is over or `limit` entries wait to be taken (main thread).
  void Walk(int64_t limit);
  // Wakes every lane's worker to look for entries and room again.
  void WakeLanes();
  // The walked entry with this index (under lock_ once lanes run).
  Entry& At(size_t index) { return entries_[index - first_]; }
  static void LaneMain(void* lane);
  // Reads, checks and decodes the next entry of a lane; false once the lane is done.
  bool Produce(Lane& lane);
  // Reads and checks an entry, and decodes it in its lane (null: not decoded).
  Result Work(Lane* lane, const Entry& entry);
  bool ReadBytes(int64_t offset, void* out, int64_t n);
  // The spare buffer given back by Recycle (empty when there is none).
  String TakeSpare();
  int ReadInOrder(const Entry& entry);
  // The code of a walk entry whose head could not be read.
  static constexpr int kReadInOrder = -1;

  ArchiveView archive_;
  ArchiveReadOptions options_;
  int64_t budget_;
  int64_t walk_limit_;
  bool threaded_;
  // The walked entries from index first_ on; the walk goes on at walk_position_.
  std::deque<Entry> entries_;
  size_t first_ = 0;
  int64_t walk_position_ = 0;
  bool walk_done_ = false;
  SolidOrder order_;
  int64_t peak_entries_ = 0;
  // Lane 0 holds the packed and plain chunks, lane g + 1 solid group g.
  std::unique_ptr<Lane> lanes_[kMaxSolidGroups + 1];
  size_t next_ = 0;  // the index of the entry Take hands out next
  Lock lock_;        // the lanes' queues, the ahead total, the stop flag
  Lock read_lock_;   // reads of the own file (one file position)
  int64_t ahead_ = 0;
  String spare_;          // a used-up chunk's buffer, for the next decoded bytes (under lock_)
  int groups_begun_ = 0;  // solid groups that took a live place, in group order
  int groups_live_ = 0;   // of them, those whose stream has not ended
  int peak_live_groups_ = 0;
  bool stop_ = false;
  bool complete_ = true;
};

}  // namespace tess
