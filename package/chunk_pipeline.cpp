#include "package/chunk_pipeline.h"

#include <algorithm>
#include <cstring>

#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/package_result.h"
#include "package/packed_block.h"
#include "package/solid_chunk.h"
#include "package/streaming_archive_reader.h"

namespace tess {

struct ChunkPipeline::Lane {
  ChunkPipeline* owner = nullptr;
  std::deque<size_t> waiting;  // walked entries of the lane not yet worked out, in order
  size_t produced = 0;         // entries worked out so far
  size_t taken = 0;            // of them, taken by Take
  int solid_group = -1;        // the solid group decoded in the lane, -1 for lane 0
  bool live = false;           // holds one of the kMaxLiveGroups places (threaded lanes)
  std::unique_ptr<SolidGroupDecoder> group;
  WorkerThread thread;
  bool threaded = false;
  bool done = false;  // no more entries will be produced (all done, or one failed)
  Signal item;        // a result was queued (the main thread waits)
  Signal space;       // room was made, entries were walked, or stop (the worker waits)
};

int64_t WalkAheadLimit(int64_t ahead_budget) { return std::max<int64_t>(64, ahead_budget >> 11); }

ChunkPipeline::ChunkPipeline(const ArchiveView& archive, const ArchiveReadOptions& options,
                             bool threaded, int64_t ahead_budget)
    : archive_(archive),
      options_(options),
      budget_(ahead_budget),
      walk_limit_(WalkAheadLimit(ahead_budget)),
      threaded_(threaded) {
  if (archive_.length < 0) archive_.length = 0;
  Walk(walk_limit_);
  WakeLanes();
}

ChunkPipeline::~ChunkPipeline() {
  {
    LockHold hold(lock_);
    stop_ = true;
  }
  for (auto& lane : lanes_)
    if (lane) lane->space.Set();
  for (auto& lane : lanes_)
    if (lane) lane->thread.Join();
}

int ChunkPipeline::threads() const {
  int n = 0;
  for (const auto& lane : lanes_) n += lane && lane->threaded ? 1 : 0;
  return n;
}

bool ChunkPipeline::ReadBytes(int64_t offset, void* out, int64_t n) {
  if (!archive_.in_file()) {
    ReadArchiveBytes(archive_, offset, out, n);
    return true;
  }
  LockHold hold(read_lock_);
  return archive_.file->ReadAt(archive_.position + offset, out, n);
}

void ChunkPipeline::Walk(int64_t limit) {
  while (!walk_done_ && static_cast<int64_t>(first_ + entries_.size() - next_) < limit) {
    const int64_t position = walk_position_;
    if (position >= archive_.length) {
      walk_done_ = true;
      break;
    }
    Entry e;
    e.position = position;
    const int64_t left = archive_.length - position;
    uint8_t head[kChunkHeadSize + kSolidChunkHeadSize + kSolidPropertiesSize];
    if (left < kChunkHeadSize) {
      e.terminal = true;
      e.code = kCorruptChunkPastEnd;
    } else {
      const int64_t peek = std::min<int64_t>(left, sizeof head);
      e.length = 0;
      if (!ReadBytes(position, head, peek)) {
        // Read again in order, where a failure stops the run with its message.
        e.terminal = true;
        e.code = kReadInOrder;
      } else if ((e.length = static_cast<int32_t>(LoadU32(head))) < 1) {
        e.terminal = true;
        e.code = kCorruptChunkLength;
      } else if (e.length > left - kChunkHeadSize) {
        e.terminal = true;
        e.code = kCorruptChunkPastEnd;
      } else if (options_.packed_chunks && !options_.decode) {
        SolidChunkHead solid;
        const bool is_solid = ParseSolidChunkHead(
            head + kChunkHeadSize, std::min<int64_t>(e.length, peek - kChunkHeadSize), &solid);
        if (!order_.Accept(is_solid ? &solid : nullptr))
          e.terminal = true;
        else
          e.lane = is_solid ? solid.group + 1 : 0;
      }
    }
    const size_t index = first_ + entries_.size();
    std::unique_ptr<Lane>& lane = lanes_[e.lane];
    const bool new_lane = !e.terminal && !lane;
    if (new_lane) {
      lane = std::make_unique<Lane>();
      lane->owner = this;
      lane->solid_group = e.lane - 1;
    }
    {
      LockHold hold(lock_);
      entries_.push_back(std::move(e));
      if (entries_.back().terminal)
        walk_done_ = true;
      else
        lane->waiting.push_back(index);
    }
    if (new_lane && threaded_) {
      // Marked before the start, since the worker reads it from its first step on.
      lane->threaded = true;
      if (!lane->thread.Start(&ChunkPipeline::LaneMain, lane.get())) lane->threaded = false;
    }
    if (!walk_done_) walk_position_ = position + kChunkHeadSize + entries_.back().length;
    peak_entries_ = std::max<int64_t>(peak_entries_, static_cast<int64_t>(entries_.size()));
  }
  complete_ = !order_.open();
}

void ChunkPipeline::WakeLanes() {
  for (auto& lane : lanes_)
    if (lane && lane->threaded) lane->space.Set();
}

void ChunkPipeline::LaneMain(void* context) {
  Lane& lane = *static_cast<Lane*>(context);
  while (lane.owner->Produce(lane)) {
  }
}

ChunkPipeline::Result ChunkPipeline::Work(Lane* lane, const Entry& e) {
  Result r;
  uint8_t head[kChunkHeadSize];
  if (!ReadBytes(e.position, head, kChunkHeadSize)) {
    r.read_failed = true;
    return r;
  }
  if (e.length > options_.max_chunk) {
    // Too large to hold: its checksum is still checked, slice by slice, before it is
    // refused like a chunk that does not decode.
    if (options_.verify_chunk_checksums) {
      ChecksumAccumulator sum(e.length);
      String slice;
      for (int64_t done = 0; done < e.length;) {
        const int64_t n = std::min<int64_t>(e.length - done, kArchiveChecksumSlice);
        slice.SetLength(static_cast<int32_t>(n));
        if (!ReadBytes(e.position + kChunkHeadSize + done, slice.data(), n)) {
          r.read_failed = true;
          return r;
        }
        sum.Add(slice.bytes(), n);
        done += n;
      }
      if (sum.Value() != LoadU32(head + 4)) {
        r.code = kCorruptChunkChecksum;
        return r;
      }
    }
    r.code = kCorruptChunkDecode;
    return r;
  }
  // An archive in memory is checked and decoded where it lies; one in the file is read
  // into a buffer first (and so is every chunk a test's decode hook works on).
  const uint8_t* stored;
  if (archive_.in_file() || options_.decode) {
    r.bytes.SetLengthForOverwrite(e.length);
    if (!ReadBytes(e.position + kChunkHeadSize, r.bytes.data(), e.length)) {
      r.read_failed = true;
      return r;
    }
    stored = r.bytes.bytes();
  } else {
    stored = archive_.data + e.position + kChunkHeadSize;
  }
  if (options_.verify_chunk_checksums && PackageChecksum(stored, e.length) != LoadU32(head + 4)) {
    r.code = kCorruptChunkChecksum;
    return r;
  }
  const bool decode = options_.packed_chunks && lane;
  if (options_.decode && decode) {
    if (!options_.decode(r.bytes)) r.code = kCorruptChunkDecode;
    return r;
  }
  // A chunk worked out by Take only for its code needs no bytes, and one read from the
  // file already holds them.
  if (!lane || (!decode && !r.bytes.empty())) return r;
  String out = TakeSpare();
  if (!decode) {
    // Plain chunks are their stored bytes.
    out.SetLengthForOverwrite(e.length);
    std::memcpy(out.data(), stored, static_cast<size_t>(e.length));
    r.bytes = std::move(out);
    return r;
  }
  bool decoded;
  if (e.lane == 0) {
    decoded =
        DecodePackedBlockFrom(stored, static_cast<size_t>(e.length), options_.max_chunk, &out);
  } else {
    if (!lane->group) lane->group = std::make_unique<SolidGroupDecoder>();
    decoded = lane->group->DecodeFrom(stored, e.length, options_.max_chunk, &out);
  }
  if (decoded)
    r.bytes = std::move(out);
  else
    r.code = kCorruptChunkDecode;
  return r;
}

bool ChunkPipeline::Produce(Lane& lane) {
  Entry* e = nullptr;
  for (;;) {
    // Wait for an entry and room: a lane may always hold one result, more while under
    // the budget.
    lock_.Enter();
    bool end = stop_ || lane.done;
    if (!end && !lane.live && lane.threaded && lane.solid_group >= 0 &&
        lane.solid_group == groups_begun_ && groups_live_ < kMaxLiveGroups) {
      // Groups begin in order, so the group Take waits for is always among the live.
      lane.live = true;
      ++groups_begun_;
      peak_live_groups_ = std::max(peak_live_groups_, ++groups_live_);
    }
    if (!end && !lane.waiting.empty() && (lane.live || lane.solid_group < 0 || !lane.threaded) &&
        (!lane.threaded || lane.produced == lane.taken || ahead_ < budget_)) {
      e = &At(lane.waiting.front());
      lane.waiting.pop_front();
    } else if (!end && lane.waiting.empty() && walk_done_) {
      lane.done = true;
      end = true;
    }
    lock_.Leave();
    if (e) break;
    if (end || !lane.threaded) return false;
    lane.space.Wait();
  }
  Result r = Work(&lane, *e);
  const bool failed = r.code != kPackageOk || r.read_failed;
  // A group whose stream has ended (or failed) gives its dictionary and its place back.
  const bool release = lane.group && (failed || lane.group->ended());
  if (release) lane.group.reset();
  {
    LockHold hold(lock_);
    if (release && lane.live) {
      lane.live = false;
      --groups_live_;
    }
    ahead_ += r.bytes.length();
    e->result = std::move(r);
    ++lane.produced;
    if (failed || (lane.waiting.empty() && walk_done_)) lane.done = true;
  }
  lane.item.Set();
  return !failed;
}

int ChunkPipeline::ReadInOrder(const Entry& e) {
  // The reads of a chunk read one by one: its head, then its stored bytes. One that fails
  // again stops the run; one that now succeeds leaves the chunk unusable all the same.
  uint8_t head[kChunkHeadSize];
  LockHold hold(read_lock_);
  ReadArchiveBytes(archive_, e.position, head, kChunkHeadSize);
  const int32_t length = static_cast<int32_t>(LoadU32(head));
  if (length < 1) return kCorruptChunkLength;
  if (length > archive_.length - e.position - kChunkHeadSize) return kCorruptChunkPastEnd;
  String bytes;
  bytes.SetLength(length);
  ReadArchiveBytes(archive_, e.position + kChunkHeadSize, bytes.data(), length);
  return kCorruptChunkDecode;
}

String ChunkPipeline::TakeSpare() {
  LockHold hold(lock_);
  return std::move(spare_);
}

void ChunkPipeline::Recycle(String used) {
  if (used.capacity() == 0) return;
  LockHold hold(lock_);
  // One spare is kept, the larger: what a chunk decodes to is about the same for all.
  if (used.capacity() > spare_.capacity()) spare_ = std::move(used);
}

int ChunkPipeline::Take(int64_t position, String* decoded, int64_t* end) {
  if (next_ >= first_ + entries_.size()) Walk(1);
  if (next_ >= first_ + entries_.size() || At(next_).position != position)
    return kCorruptChunkPastEnd;  // not reached: the reader takes chunks in order
  const size_t index = next_++;
  const Entry& at = At(index);
  const Entry e = {at.position, at.length, at.lane, at.terminal, at.code, {}};
  Result r;
  if (e.terminal) {
    // A bad head has its code; a chunk out of order is checked, then does not decode.
    if (e.code == kReadInOrder) return ReadInOrder(e);
    if (e.code) return e.code;
    r = Work(nullptr, e);
    if (r.code == kPackageOk) r.code = kCorruptChunkDecode;
  } else {
    Lane& lane = *lanes_[e.lane];
    for (;;) {
      lock_.Enter();
      const bool have = lane.produced > lane.taken;
      if (have) {
        r = std::move(At(index).result);
        ++lane.taken;
        ahead_ -= r.bytes.length();
        // The taken entry is dropped; workers only hold entries not yet taken.
        while (first_ < next_) {
          entries_.pop_front();
          ++first_;
        }
      }
      const bool done = lane.done;
      lock_.Leave();
      if (have) break;
      if (done) return kCorruptChunkDecode;  // not reached: a lane ends after its failure
      if (lane.threaded)
        lane.item.Wait();
      else
        Produce(lane);
    }
  }
  *end = position + kChunkHeadSize + e.length;
  // Room was made: the walk goes on, and every waiting lane may go on.
  Walk(walk_limit_);
  WakeLanes();
  if (r.read_failed) return ReadInOrder(e);
  if (r.code != kPackageOk) return r.code;
  *decoded = std::move(r.bytes);
  return kPackageOk;
}

}  // namespace tess
