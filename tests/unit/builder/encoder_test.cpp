/*
 * Packs generated data with the block encoder at its fast and best levels and unpacks it with the
 * package's own decoder, comparing both content and size. Generators with fixed seeds or patterns
 * supply most inputs, so the size limits are tested on the same bytes in every run; the test
 * program's own image is the exception. Further tests cover copies over long distances and the
 * parallel encoder, whose output must equal that of the single-block encoder.
 */
#include "builder/encode/encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "package/packed_block.h"

namespace tess {
namespace {

using Bytes = std::vector<uint8_t>;

// The output size comes from the block's head and must be known first, because the decoder fills a
// buffer of exactly that size. A bad head records a failure and gives an empty result, so even the
// empty sample cannot pass by accident.
Bytes Decoded(const Bytes& block) {
  int32_t size = -1;
  if (!PackedBlockOutputSize(block.data(), block.size(), kPackedBlockMaxOutput, &size)) {
    ADD_FAILURE() << "bad head";
    return {};
  }
  Bytes out(static_cast<size_t>(size));
  // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns void.
  EXPECT_TRUE(DecodePackedBlockInto(block.data(), block.size(), out.data(), out.size()));
  return out;
}

// Fixed-seed generators; only the engine's raw output is used, which the standard fixes.
Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng() >> 24);
  return out;
}

Bytes Text(size_t n) {
  static const char* const kWords[] = {"the ",   "installer ", "copies ", "files ",  "into ",
                                       "a ",     "folder ",    "and ",    "writes ", "keys, ",
                                       "then ",  "records ",   "what ",   "it ",     "did.\r\n",
                                       "setup ", "uninstall ", "shared ", "DLL ",    "version "};
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) s += kWords[rng() % 20];
  // The loop stops at or past n, so the last word is cut to give exactly n bytes.
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

Bytes Periodic(size_t n, const std::string& pattern) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
  return out;
}

// Records of a few fields with small numbers, like tables in executables.
Bytes Structured(size_t n) {
  std::mt19937 rng(11);
  Bytes out;
  while (out.size() < n) {
    const uint32_t id = static_cast<uint32_t>(out.size() / 16);
    const auto r = static_cast<uint32_t>(rng());
    // A record counter, a value from 0 to 63, a multiple of 16 added to a fixed base (0x00401000
    // to 0x00410FF0) and a constant zero: the fields repeat in part from one 16-byte record to the
    // next.
    const uint32_t fields[4] = {id, r % 64, 0x00401000 + (r >> 20) * 16, 0};
    for (uint32_t f : fields) {
      // Low byte first, whatever the byte order of the host.
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(f >> (8 * i)));
    }
  }
  out.resize(n);
  return out;
}

// Where /proc/self/exe cannot be read the result is empty; the round trip still runs, but the size
// checks skip the sample.
Bytes OwnExecutable(size_t limit) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (out.size() > limit) out.resize(limit);
  return out;
}

Bytes Mixed() {
  Bytes out = Text(3000);
  const Bytes zeros(5000, 0);
  const Bytes noise = Random(3000, 5);
  out.insert(out.end(), zeros.begin(), zeros.end());
  out.insert(out.end(), noise.begin(), noise.end());
  out.insert(out.end(), out.begin(), out.begin() + 4000);  // a copy that crosses the parts
  return out;
}

struct Sample {
  const char* name;
  Bytes data;
  // The 2e9 of the tiny samples in effect switches the limit off, as a block's fixed costs
  // outweigh so little data.
  double max_ratio;  // packed size / input size that either level must reach
};

std::vector<Sample> Samples() {
  return {
      {"empty", {}, 2e9},
      {"one byte", {0x41}, 2e9},
      {"three bytes", {1, 2, 3}, 2e9},
      {"run of one byte", Bytes(100000, 0xCC), 0.001},
      {"period 2", Periodic(50000, "ab"), 0.01},
      {"period 3", Periodic(50000, "xyz"), 0.01},
      {"period 7", Periodic(50000, "1234567"), 0.01},
      {"text", Text(200000), 0.45},
      {"structured records", Structured(200000), 0.8},
      {"incompressible", Random(100000, 3), 1.01},
      {"mixed", Mixed(), 0.7},
      {"own executable", OwnExecutable(1 << 20), 0.9},
  };
}

TEST(PackedBlockEncoder, RoundTripsAtBothLevels) {
  for (const Sample& s : Samples()) {
    for (CompressionLevel level : {CompressionLevel::kFast, CompressionLevel::kBest}) {
      const char* level_name = level == CompressionLevel::kFast ? "fast" : "best";
      const Bytes packed = EncodePackedBlock(s.data, level);
      EXPECT_EQ(Decoded(packed), s.data) << s.name << " at " << level_name;
      if (!s.data.empty()) {
        // The 16 bytes allow for fixed costs: the run of 100000 equal bytes may take 116 bytes,
        // the text 90016.
        EXPECT_LE(static_cast<double>(packed.size()), s.max_ratio * s.data.size() + 16)
            << s.name << " at " << level_name;
      }
    }
  }
}

TEST(PackedBlockEncoder, BestLevelIsNeverLargerThanFastOnCompressibleData) {
  for (const Sample& s : Samples()) {
    // On small inputs a few bytes would decide the comparison.
    if (s.data.size() < 10000) continue;
    const size_t fast = EncodePackedBlock(s.data, CompressionLevel::kFast).size();
    const size_t best = EncodePackedBlock(s.data, CompressionLevel::kBest).size();
    // Best may exceed fast by half a percent: 450 bytes when fast gives 90000.
    EXPECT_LE(best, fast + fast / 200) << s.name;
  }
}

TEST(PackedBlockEncoder, IncompressibleDataGrowsByLessThanOnePercent) {
  const Bytes data = Random(1 << 20, 9);
  for (CompressionLevel level : {CompressionLevel::kFast, CompressionLevel::kBest}) {
    // No fixed allowance here: 1048576 bytes must pack to fewer than 1059061.
    EXPECT_LT(EncodePackedBlock(data, level).size(), data.size() + data.size() / 100);
  }
}

// 64 MiB: sizes and distances beyond 16 MiB need the wide forms of every field.
TEST(PackedBlockEncoder, SixtyFourMegabytesWithFarCopies) {
  const size_t kMiB = 1 << 20;
  const Bytes head = Random(kMiB, 21);
  Bytes data = head;
  data.resize(64 * kMiB);
  std::mt19937 rng(22);
  for (size_t at = kMiB; at < data.size(); at += kMiB) {
    // Each megabyte repeats the first one with a few changed bytes, so the only good
    // source is up to 63 MiB back.
    std::copy(head.begin(), head.end(), data.begin() + static_cast<ptrdiff_t>(at));
    // Each copy starts from the unchanged head, so changes do not add up from one megabyte to the
    // next.
    for (int k = 0; k < 16; ++k) data[at + rng() % kMiB] ^= 0x5A;
  }
  for (CompressionLevel level : {CompressionLevel::kFast, CompressionLevel::kBest}) {
    const Bytes packed = EncodePackedBlock(data, level);
    // The random first megabyte hardly shrinks, which leaves about one more for the 63 copies and
    // their changed bytes.
    EXPECT_LT(packed.size(), 2 * kMiB) << "far copies were not found";
    EXPECT_TRUE(Decoded(packed) == data);
  }
}

TEST(PackedBlockEncoder, ParallelResultsAreInInputOrderAndIndependentOfThreads) {
  std::vector<Bytes> inputs;
  for (uint32_t i = 0; i < 9; ++i) {
    // Lengths and contents differ between inputs, so results returned in the wrong order would
    // show.
    Bytes b = Text(20000 + i * 1000);
    b[i] = static_cast<uint8_t>(i);
    inputs.push_back(i % 3 == 0 ? Random(5000 + i, i) : b);
  }
  inputs.push_back({});
  // The spans point into the buffers of inputs, which must not change from here on.
  std::vector<std::span<const uint8_t>> spans(inputs.begin(), inputs.end());
  for (CompressionLevel level : {CompressionLevel::kFast, CompressionLevel::kBest}) {
    const auto serial = EncodeBlocksInParallel(spans, level, 1);
    // Fatal, because the loop below indexes serial by input.
    ASSERT_EQ(serial.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(serial[i], EncodePackedBlock(inputs[i], level)) << i;
      EXPECT_EQ(Decoded(serial[i]), inputs[i]) << i;
    }
    // 16 is more threads than the ten inputs, and 0 must be accepted too with the same result.
    for (unsigned threads : {2u, 4u, 16u, 0u}) {
      EXPECT_EQ(EncodeBlocksInParallel(spans, level, threads), serial) << threads;
    }
  }
  EXPECT_TRUE(EncodeBlocksInParallel({}, CompressionLevel::kFast, 4).empty());
}

}  // namespace
}  // namespace tess
