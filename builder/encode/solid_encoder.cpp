/*
 * Compresses the record stream as independent LZMA streams, one per group of records, and cuts
 * each stream into chunks. EncodeSolidChunks plans the groups, then worker threads each take a
 * group, load its bytes, encode them and hand the result to CutGroup, which decodes it again to
 * place the cuts and compare the bytes. Workers share a group counter, a byte budget and a
 * progress count, but store chunks and errors in a slot per group, so the output order does not
 * depend on timing. The chunks of a group must be decoded in order, since only the first carries
 * the LZMA properties.
 */
#include "builder/encode/solid_encoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "builder/encode/lzma_encoder.h"
#include "builder/encode/solid_groups.h"
#include "builder/output/build_error.h"
#include "builder/output/progress.h"
#include "core/string.h"
#include "package/archive_reader.h"
#include "package/byte_reader.h"
#include "package/solid_chunk.h"

namespace tess::builder {
namespace {

// Stream bytes fed to the decoder between possible cuts.
constexpr int64_t kCutStep = 512;

// A half-open range [begin, end) of the record stream; the worker that takes the group fills in
// the rest.
struct Group {
  int64_t begin = 0, end = 0;
  std::vector<uint8_t> stream;  // the raw LZMA stream with its end mark
  uint8_t props[kSolidPropertiesSize] = {};
};

void EncodeGroup(std::span<const uint8_t> input, uint32_t dictionary, Group* group,
                 std::atomic<int64_t>* done) {
  // No position bits: on a product's binaries about 0.8 % smaller than pb 2. Matches
  // taken as good enough from 128 bytes on: on the bench corpus 15 % less encoding time
  // than 273 and 0.1 % smaller.
  LzmaEncoderSettings settings;
  settings.dictionary = dictionary;
  settings.pb = 0;
  settings.nice_length = 128;
  EncodeRawLzma(input, settings, group->props, &group->stream, done);
}

// Looks at the last record start at or before position, so starts must be ascending. With a record
// at 100, positions 101 to 103 are inside its prefix, while 100 and 104 are allowed cuts.
bool InsidePrefix(const std::vector<int64_t>& starts, int64_t position) {
  auto it = std::upper_bound(starts.begin(), starts.end(), position);
  if (it == starts.begin()) return false;
  int64_t start = *(it - 1);
  return position > start && position < start + 4;
}

// Puts the head in front of what the chunk already holds, so it is called once the body is
// complete. The group index is kept in one byte.
void AppendHead(std::vector<uint8_t>* chunk, int32_t output_size, int group, uint8_t flags) {
  uint8_t head[kSolidChunkHeadSize];
  StoreU32(head, kSolidChunkMagic);
  StoreU32(head + 4, static_cast<uint32_t>(output_size));
  head[8] = static_cast<uint8_t>(group);
  head[9] = flags;
  chunk->insert(chunk->begin(), head, head + kSolidChunkHeadSize);
}

// Cuts a group's stream into chunks, decoding it as the engine will to learn each
// chunk's output size, and checks that the decoded bytes are the input.
void CutGroup(const Group& g, int index, std::span<const uint8_t> input,
              const std::vector<int64_t>& starts, int64_t chunk_output,
              std::vector<std::vector<uint8_t>>* chunks) {
  // One decoder serves the whole group, because its state carries over from chunk to chunk.
  SolidGroupDecoder decoder;
  const int64_t size = static_cast<int64_t>(g.stream.size());
  int64_t at = 0, decoded = 0;
  bool first = true, ended = false;
  while (at < size) {
    const int64_t chunk_begin = at;
    String out;
    for (;;) {
      int64_t n = std::min(kCutStep, size - at);
      // The properties go in with the group's very first bytes only; nullptr continues the running
      // stream.
      if (!decoder.DecodeOpen(first && at == chunk_begin ? g.props : nullptr, g.stream.data() + at,
                              n, &out, &ended))
        throw BuildError("the LZMA stream does not decode (encoder fault)");
      at += n;
      if (at == size) break;
      // The position tested is in the whole record stream: with begin 1000, 500 bytes in earlier
      // chunks and 600 in this one it is 2100. A record starting at 2098 would forbid that cut,
      // and another step is decoded first.
      if (out.length() >= chunk_output && !InsidePrefix(starts, g.begin + decoded + out.length()))
        break;
      // How much the next step will add is unknown until it is decoded, so the chunk is refused at
      // half the limit already.
      if (out.length() > kMaxDecodedChunk / 2)
        throw BuildError("a solid chunk would decode to more than the engine accepts");
    }
    if (at == size && !ended) throw BuildError("the LZMA stream has no end mark (encoder fault)");
    if (std::memcmp(out.bytes(), input.data() + decoded, static_cast<size_t>(out.length())) != 0)
      throw BuildError("the LZMA stream decodes to other bytes (encoder fault)");
    std::vector<uint8_t> chunk;
    // A group that fits in one chunk gets both flags.
    uint8_t flags = (first ? kSolidFirst : 0) | (at == size ? kSolidLast : 0);
    if (first) chunk.insert(chunk.end(), g.props, g.props + kSolidPropertiesSize);
    chunk.insert(chunk.end(), g.stream.begin() + chunk_begin, g.stream.begin() + at);
    AppendHead(&chunk, out.length(), index, flags);
    chunks->push_back(std::move(chunk));
    decoded += out.length();
    first = false;
  }
  // A stream that stops early passes each comparison above, as its bytes match as far as they go;
  // only the total shows the loss.
  if (decoded != static_cast<int64_t>(input.size()))
    throw BuildError("the LZMA stream decodes to a different length (encoder fault)");
}

}  // namespace

// A positive options.groups wins; otherwise the size is divided by kSolidGroupBytes and rounded
// up, so two and a half times that size gives 3 groups. An empty stream still counts as 1.
int SolidGroupCount(int64_t stream_size, const SolidOptions& options) {
  int64_t groups =
      options.groups > 0 ? options.groups : (stream_size + kSolidGroupBytes - 1) / kSolidGroupBytes;
  return static_cast<int>(std::clamp<int64_t>(groups, 1, kMaxSolidGroups));
}

// load is called from several worker threads at once and must allow that.
std::vector<std::vector<uint8_t>> EncodeSolidChunks(int64_t total,
                                                    const std::vector<int64_t>& record_starts,
                                                    const std::vector<bool>& group_may_start,
                                                    const StreamLoader& load,
                                                    const SolidOptions& options,
                                                    ProgressSink* progress) {
  const int count = SolidGroupCount(total, options);
  std::vector<int64_t> sizes(record_starts.size());
  std::vector<bool> may_start(record_starts.size(), true);
  for (size_t i = 0; i < record_starts.size(); ++i) {
    // Starts 0, 100, 250 with a total of 400 give sizes 100, 150, 150: the last record runs to the
    // end.
    sizes[i] = (i + 1 < record_starts.size() ? record_starts[i + 1] : total) - record_starts[i];
    if (i < group_may_start.size()) may_start[i] = group_may_start[i];
  }
  std::vector<Group> groups;
  const std::vector<size_t> begins = PlanGroups(sizes, may_start, count);
  for (size_t i = 0; i < begins.size(); ++i) {
    Group g;
    g.begin = record_starts[begins[i]];
    g.end = i + 1 < begins.size() ? record_starts[begins[i + 1]] : total;
    // Empty groups are dropped here, so the index written in chunk heads counts only groups that
    // hold bytes.
    if (g.end > g.begin) groups.push_back(std::move(g));
  }
  if (groups.empty() && total > 0) {
    Group g;
    g.end = total;
    groups.push_back(std::move(g));
  }

  // Groups are taken in order; one waits while the groups in work hold the budget.
  std::mutex mutex;
  std::condition_variable budget_freed;
  int64_t in_flight = 0;
  bool failed = false;
  // Waits until n more bytes fit the budget: with a budget of 100 and 60 in flight, 40 may enter
  // and 50 waits. The in_flight == 0 case lets a group larger than the whole budget run alone
  // instead of waiting forever. The bytes are counted even when false is returned, so the caller
  // must release them either way.
  auto acquire = [&](int64_t n) {
    std::unique_lock lock(mutex);
    budget_freed.wait(lock, [&] {
      return failed || in_flight == 0 || options.bytes_in_flight <= 0 ||
             in_flight + n <= options.bytes_in_flight;
    });
    in_flight += n;
    return !failed;
  };
  auto release = [&](int64_t n) {
    {
      std::lock_guard lock(mutex);
      in_flight -= n;
    }
    budget_freed.notify_all();
  };

  std::atomic<int64_t> done{0};
  std::vector<std::exception_ptr> errors(groups.size());
  std::vector<std::vector<std::vector<uint8_t>>> group_chunks(groups.size());
  std::mutex order;  // groups acquire their budget in index order
  size_t next = 0;
  auto work = [&] {
    for (;;) {
      size_t i;
      int64_t n;
      {
        // Held while waiting for the budget, so a smaller later group cannot overtake. release
        // takes only the other mutex, which lets running workers free budget meanwhile.
        std::lock_guard lock(order);
        if (next >= groups.size()) return;
        i = next++;
        n = groups[i].end - groups[i].begin;
        if (!acquire(n)) {
          release(n);
          return;
        }
      }
      try {
        Group& g = groups[i];
        // Lives only inside the try block, so the memory is gone before release gives its bytes
        // back to the budget.
        const std::vector<uint8_t> input = load(g.begin, g.end);
        // A dictionary larger than the group would gain nothing: a 1 MB group gets 1 MB even if
        // the options allow 64 MB.
        uint32_t dictionary = static_cast<uint32_t>(std::clamp<int64_t>(
            n, 4096, std::min<uint32_t>(options.dictionary, kMaxSolidDictionary)));
        EncodeGroup(input, dictionary, &g, &done);
        CutGroup(g, static_cast<int>(i), input, record_starts, options.chunk_output,
                 &group_chunks[i]);
        // Assigning a new vector frees the storage, which clear() would keep.
        g.stream = std::vector<uint8_t>();
      } catch (...) {
        errors[i] = std::current_exception();
        std::lock_guard lock(mutex);
        // Set before the release below, whose notification wakes a waiting worker to see it and
        // stop.
        failed = true;
      }
      release(n);
    }
  };
  unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, which the clamp raises to 1.
  threads =
      std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max<size_t>(groups.size(), 1)));
  if (progress) progress->Stage("compressing", total);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  std::atomic<bool> finished{false};
  // Advance takes increments, so shown remembers the total already reported.
  std::thread reporter([&] {
    int64_t shown = 0;
    while (!finished.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int64_t now = done.load();
      if (progress && now > shown) progress->Advance(now - shown);
      shown = now;
    }
  });
  for (auto& t : pool) t.join();
  finished = true;
  reporter.join();
  // Checked only after the joins, since the threads use this function's locals. The lowest failing
  // group index is the one reported.
  for (auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }

  std::vector<std::vector<uint8_t>> chunks;
  for (std::vector<std::vector<uint8_t>>& part : group_chunks) {
    for (std::vector<uint8_t>& chunk : part) chunks.push_back(std::move(chunk));
  }
  return chunks;
}

}  // namespace tess::builder
