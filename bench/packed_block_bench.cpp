// Timed comparison of the packed-block codec with zlib, LZ4-HC and xz on one corpus.
//
//   packed_block_bench CORPUS_DIR [--chunks 1,4,16,64] [--threads N] [--skip-best]
//                      [--skip-xz] [--skip-max]
//
// The files of the corpus are laid end to end in the order of their paths, as a
// package lays out its archive, and cut into chunks of each size given (MiB). Every
// codec compresses the same chunks on N threads (default 2) and decodes them on one
// thread; the packed sizes are the sums over the chunks. The max level's row codes the
// same bytes as the builder does (each file a record, solid groups beginning where the
// name family changes, encoded side by side on all cores) and decodes its chunks one
// after another on one thread.
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "builder/encode/encoder.h"
#include "builder/encode/solid_encoder.h"
#include "builder/encode/solid_groups.h"
#include "core/string.h"
#include "package/archive_chunk.h"
#include "package/byte_reader.h"
#include "package/packed_block.h"
#include "package/solid_chunk.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The name is the bare file name without its folder, which is what the name families are judged
// by. Files follow each other with no gap: sizes 10, 0 and 20 give offsets 0, 10 and 10, so an
// empty file shares its offset with the next one.
struct CorpusFile {
  std::string name;
  int64_t offset = 0;
};

// The paths are gathered and sorted before a byte is read, since directory iteration has no fixed
// order and the packed sizes would otherwise vary between machines. A file named MANIFEST is left
// out in whatever folder it lies.
Bytes ReadCorpus(const std::filesystem::path& dir, std::vector<CorpusFile>* files) {
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().filename() != "MANIFEST") paths.push_back(e.path());
  }
  std::sort(paths.begin(), paths.end());
  Bytes all;
  for (const auto& p : paths) {
    // Must come before the insert below, while the corpus length is still this file's starting
    // offset.
    files->push_back({p.filename().string(), static_cast<int64_t>(all.size())});
    std::ifstream in(p, std::ios::binary);
    all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

// The max level: packed size, encoding wall time on all cores, decoding time on one
// thread (best of 3), checked against the input.
struct MaxRow {
  size_t packed = 0, chunks = 0;
  int groups = 0;
  // A negative decode_s means no round has been timed yet, so the first round's time is taken
  // whatever it is.
  double compress_s = 0, decode_s = -1;
};

MaxRow MeasureMax(const Bytes& corpus, const std::vector<CorpusFile>& files) {
  std::vector<int64_t> starts;
  std::vector<bool> may_start;
  for (size_t i = 0; i < files.size(); ++i) {
    starts.push_back(files[i].offset);
    // The first file has no predecessor, and the test of i == 0 also keeps files[i - 1] from being
    // read there. Later files may open a group only where their family differs from that of the
    // file just before.
    may_start.push_back(i == 0 || tess::builder::NameFamily(files[i].name) !=
                                      tess::builder::NameFamily(files[i - 1].name));
  }
  MaxRow row;
  auto start = Clock::now();
  const std::vector<Bytes> chunks =
      tess::builder::EncodeSolidChunks(corpus, starts, may_start, {}, nullptr);
  row.compress_s = Seconds(start);
  row.chunks = chunks.size();
  for (const Bytes& c : chunks) {
    row.packed += c.size();
    // Byte 9 of a chunk carries its flags. One chunk in each group has kSolidFirst set, so
    // counting those chunks counts the groups.
    if (c[9] & tess::kSolidFirst) ++row.groups;
  }
  for (int round = 0; round < 3; ++round) {
    Bytes out;
    out.reserve(corpus.size());
    start = Clock::now();
    // The decoder lives across the chunks of one group and is replaced when the next group begins,
    // so chunks must be decoded in their stored order. The first chunk of all has to carry
    // kSolidFirst, because group is null until then.
    std::unique_ptr<tess::SolidGroupDecoder> group;
    for (const Bytes& c : chunks) {
      if (c[9] & tess::kSolidFirst) group = std::make_unique<tess::SolidGroupDecoder>();
      // Decode turns the block into its decoded bytes, so each round builds a new one and leaves
      // chunks as they were for the next. Building the String and appending to out both count in
      // the decoding time.
      tess::String block(reinterpret_cast<const char*>(c.data()), static_cast<int32_t>(c.size()));
      if (!group->Decode(block, 256 << 20)) throw std::runtime_error("max: decode failed");
      out.insert(out.end(), block.bytes(), block.bytes() + block.length());
    }
    // The clock is read before the comparison with the corpus, which would otherwise be charged to
    // the decoder.
    const double s = Seconds(start);
    if (row.decode_s < 0 || s < row.decode_s) row.decode_s = s;
    if (out != corpus) throw std::runtime_error("max: round trip differs");
  }
  return row;
}

// Calls body once for each index below count, in no fixed order and possibly at the same time, so
// body may write only to what belongs to its index. The calling thread works too: threads = 4
// starts three more, and 0 or 1 starts none. The joins keep next and body alive until the last
// worker is done.
void ParallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& body) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each worker leaves on its first index past the end, so 3 items on 2 threads leave next at 5.
    for (size_t i; (i = next.fetch_add(1)) < count;) body(i);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

// Measure picks the encoder by name for codecs starting with "tess", which is why their compress
// may be null; renaming one changes what is run.
struct Codec {
  const char* name;
  std::function<Bytes(std::span<const uint8_t>)> compress;
  // Decodes into out (already of the original size); null for ratio-only codecs.
  std::function<bool(const Bytes&, Bytes&)> decompress;
};

Bytes Zlib9(std::span<const uint8_t> in) {
  // n goes in as the room in the buffer and comes back as the bytes written, to which the buffer
  // is then cut.
  uLongf n = compressBound(in.size());
  Bytes out(n);
  if (compress2(out.data(), &n, in.data(), in.size(), 9) != Z_OK) throw std::runtime_error("zlib");
  out.resize(n);
  return out;
}

bool Inflate(const Bytes& in, Bytes& out) {
  uLongf n = out.size();
  // A stream that decodes without error but to fewer bytes than expected also counts as a failure.
  return uncompress(out.data(), &n, in.data(), in.size()) == Z_OK && n == out.size();
}

Bytes Lz4Hc(std::span<const uint8_t> in) {
  Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
  const int n =
      LZ4_compress_HC(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                      static_cast<int>(in.size()), static_cast<int>(out.size()), LZ4HC_CLEVEL_MAX);
  if (n <= 0) throw std::runtime_error("lz4");
  out.resize(static_cast<size_t>(n));
  return out;
}

bool Lz4Decode(const Bytes& in, Bytes& out) {
  // The call returns the decoded byte count, or a negative number for malformed input, so one
  // comparison catches both errors and short output.
  return LZ4_decompress_safe(reinterpret_cast<const char*>(in.data()),
                             reinterpret_cast<char*>(out.data()), static_cast<int>(in.size()),
                             static_cast<int>(out.size())) == static_cast<int>(out.size());
}

Bytes Xz9(std::span<const uint8_t> in) {
  Bytes out(lzma_stream_buffer_bound(in.size()));
  size_t pos = 0;
  // The integrity check is turned off so that its bytes do not weigh on the ratio. pos is where
  // writing begins and comes back as the end of the stream.
  if (lzma_easy_buffer_encode(9, LZMA_CHECK_NONE, nullptr, in.data(), in.size(), out.data(), &pos,
                              out.size()) != LZMA_OK) {
    throw std::runtime_error("xz");
  }
  out.resize(pos);
  return out;
}

bool TessDecode(const Bytes& in, Bytes& out) {
  return tess::DecodePackedBlockInto(in.data(), in.size(), out.data(), out.size());
}

struct Row {
  std::string name;
  size_t packed = 0;
  double compress_s = 0;
  double decode_s = -1;
};

Row Measure(const Codec& codec, const std::vector<std::span<const uint8_t>>& chunks,
            unsigned threads) {
  Row row{codec.name};
  // One slot per chunk is made beforehand, so the workers store their results without a lock.
  std::vector<Bytes> packed(chunks.size());
  auto start = Clock::now();
  if (std::strncmp(codec.name, "tess", 4) == 0) {
    // The builder's own parallel entry point, as the package builder calls it.
    const auto level = std::strcmp(codec.name, "tess best") == 0 ? tess::CompressionLevel::kBest
                                                                 : tess::CompressionLevel::kFast;
    packed = tess::EncodeBlocksInParallel(chunks, level, threads);
  } else {
    ParallelFor(chunks.size(), threads, [&](size_t i) { packed[i] = codec.compress(chunks[i]); });
  }
  row.compress_s = Seconds(start);
  for (const Bytes& p : packed) row.packed += p.size();
  if (!codec.decompress) return row;

  // Decoding runs on one thread, chunk after chunk, as the engine does; best of 3.
  std::vector<Bytes> out(chunks.size());
  // The buffers get their final sizes before the clock starts. This keeps allocation out of the
  // decoding time and tells each decoder how many bytes it must produce.
  for (size_t i = 0; i < chunks.size(); ++i) out[i].resize(chunks[i].size());
  for (int round = 0; round < 3; ++round) {
    start = Clock::now();
    for (size_t i = 0; i < chunks.size(); ++i) {
      if (!codec.decompress(packed[i], out[i])) throw std::runtime_error("decode failed");
    }
    const double s = Seconds(start);
    if (row.decode_s < 0 || s < row.decode_s) row.decode_s = s;
  }
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (!std::equal(out[i].begin(), out[i].end(), chunks[i].begin())) {
      throw std::runtime_error(std::string(codec.name) + ": round trip differs");
    }
  }
  return row;
}

// Reads decimal numbers parted by commas: "1,4,16" gives 1, 4 and 16. Reading ends at the first
// character after a number that is not a comma, so "4x8" gives only 4. A comma at the very end
// adds nothing.
std::vector<size_t> ParseList(const char* text) {
  std::vector<size_t> out;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    out.push_back(std::strtoul(p, &end, 10));
    p = *end == ',' ? end + 1 : end;
    if (end == p && *p) break;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s CORPUS_DIR [--chunks 1,4,16,64] [--threads N] [--skip-best] "
                 "[--skip-xz] [--skip-max]\n",
                 argv[0]);
    return 2;
  }
  std::vector<size_t> chunk_mib = {1, 4, 16, 64};
  unsigned threads = 2;
  bool best = true, xz = true, max = true;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but stands last fails this test, falls through the chain and is
    // reported as unknown.
    if (a == "--chunks" && i + 1 < argc)
      chunk_mib = ParseList(argv[++i]);
    else if (a == "--threads" && i + 1 < argc)
      threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (a == "--skip-best")
      best = false;
    else if (a == "--skip-xz")
      xz = false;
    else if (a == "--skip-max")
      max = false;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  std::vector<CorpusFile> files;
  const Bytes corpus = ReadCorpus(argv[1], &files);
  // Speeds are in decimal megabytes of unpacked data, while chunk sizes are in MiB of 1,048,576
  // bytes.
  const double mb = static_cast<double>(corpus.size()) / 1e6;
  std::printf("corpus: %zu files, %zu bytes; compression on %u threads, decoding on 1\n\n",
              files.size(), corpus.size(), threads);
  // The max level runs once, outside the loop over chunk sizes, because the encoder cuts its own
  // chunks and --chunks has no effect on it.
  if (max) {
    const MaxRow r = MeasureMax(corpus, files);
    std::printf(
        "| chunks | codec | packed | ratio | compress s (all cores) | compress MB/s | "
        "decode MB/s |\n|---|---|---|---|---|---|---|\n");
    std::printf("| %zu in %d groups | tess max | %zu | %.1f%% | %.2f | %.1f | %.0f |\n\n", r.chunks,
                r.groups, r.packed,
                100.0 * static_cast<double>(r.packed) / static_cast<double>(corpus.size()),
                r.compress_s, mb / r.compress_s, mb / r.decode_s);
    std::fflush(stdout);
  }

  std::vector<Codec> codecs = {{"tess fast", nullptr, TessDecode}};
  if (best) codecs.push_back({"tess best", nullptr, TessDecode});
  codecs.push_back({"zlib -9", Zlib9, Inflate});
  codecs.push_back({"lz4hc -12", Lz4Hc, Lz4Decode});
  if (xz) codecs.push_back({"xz -9", Xz9, nullptr});

  std::printf("| chunk | codec | packed | ratio | compress s | compress MB/s | decode MB/s |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (size_t mib : chunk_mib) {
    const size_t size = mib << 20;
    std::vector<std::span<const uint8_t>> chunks;
    // The chunks are views into corpus, which must stay unchanged while they are used. The last
    // one takes what is left: 10 MiB cut at 4 MiB gives 4, 4 and 2.
    for (size_t at = 0; at < corpus.size(); at += size) {
      chunks.emplace_back(corpus.data() + at, std::min(size, corpus.size() - at));
    }
    for (const Codec& c : codecs) {
      const Row r = Measure(c, chunks, threads);
      char decode[32] = "-";
      // Codecs without a decoder keep decode_s at -1 and so print "-" in this column.
      if (r.decode_s > 0) std::snprintf(decode, sizeof decode, "%.0f", mb / r.decode_s);
      std::printf("| %zu MiB | %s | %zu | %.1f%% | %.2f | %.1f | %s |\n", mib, r.name.c_str(),
                  r.packed,
                  100.0 * static_cast<double>(r.packed) / static_cast<double>(corpus.size()),
                  r.compress_s, mb / r.compress_s, decode);
      std::fflush(stdout);
    }
  }
  return 0;
}
