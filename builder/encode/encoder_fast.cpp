// The fast level: a greedy parse over hash chains that span the whole block.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "builder/encode/encoder.h"
#include "builder/encode/encoder_tokens.h"

namespace tess::encoder {
namespace {

// Codes a block in one forward pass: EncodeFast asks Find for the best token at each position and
// either writes it or leaves the byte in a pending literal stretch. Find starts at the newest
// position with the same hash in head_ and walks back through prev_. A position must go to Insert
// only after Find has looked at it, and in rising order; inserted earlier, it would be met as its
// own match at distance 0.
constexpr int kChainDepth = 12;
// A match this long is taken without looking at older candidates.
constexpr size_t kGoodEnough = 256;
// A token must save at least this many bits over sending its bytes as literals; the
// margin pays for the literal-run head that the break costs.
constexpr int64_t kMinSaving = 5;

// A saving of 0 means no token was found; it is below kMinSaving, so the byte becomes a literal.
struct Choice {
  size_t length = 0;
  size_t distance = 0;
  bool byte_run = false;
  int64_t saving = 0;
};

int64_t MatchSaving(size_t length, size_t distance) {
  return static_cast<int64_t>(length) * 8 -
         MatchBits(static_cast<uint32_t>(length), static_cast<uint32_t>(distance));
}

class FastParser {
 public:
  explicit FastParser(std::span<const uint8_t> data)
      : data_(data.data()),
        n_(data.size()),
        hash_bits_(HashBitsFor(n_)),
        head_(size_t{1} << hash_bits_, -1),
        prev_(n_) {}

  void Insert(size_t pos) {
    if (pos + 4 > n_) return;
    int32_t& slot = head_[Hash4(data_ + pos, hash_bits_)];
    prev_[pos] = slot;
    slot = static_cast<int32_t>(pos);
  }

  Choice Find(size_t pos) const {
    Choice best;
    const size_t limit = n_ - pos;
    if (limit >= kMinByteRun && data_[pos] == data_[pos + 1] && data_[pos] == data_[pos + 2]) {
      const size_t run = RunLength(data_, pos, n_, limit);
      best = {run, 0, true,
              static_cast<int64_t>(run) * 8 - ByteRunBits(static_cast<uint32_t>(run))};
      if (run >= kGoodEnough) return best;
    }
    if (limit < kMinMatchLength) return best;
    const uint32_t head = Load32(data_ + pos);
    int32_t cand = head_[Hash4(data_ + pos, hash_bits_)];
    size_t longest = 0;
    for (int depth = kChainDepth; cand >= 0 && depth > 0; --depth, cand = prev_[cand]) {
      const auto c = static_cast<size_t>(cand);
      if (Load32(data_ + c) != head) continue;
      // With longest at 10, a candidate that differs at byte 10 cannot reach 11, so it is dropped
      // without a full comparison.
      if (longest < limit && data_[c + longest] != data_[pos + longest]) continue;
      const size_t distance = pos - c;
      size_t len = CommonLength(data_ + pos, data_ + c, limit);
      longest = std::max(longest, len);
      if (len > distance) {
        size_t far = 0;
        // For distance 6 and 40 equal bytes this tries 12, 24 and 48 back and takes 40 bytes from
        // 48, if the period holds that far. A result of 0 means no multiple gave a copy.
        len = PeriodicMatch(data_, pos, distance, std::min(limit, len), &far);
        if (len == 0) continue;
        Consider(&best, len, far);
      } else {
        Consider(&best, len, distance);
      }
      if (best.length >= kGoodEnough) break;
    }
    return best;
  }

 private:
  static void Consider(Choice* best, size_t length, size_t distance) {
    // MatchBits subtracts both minimums in unsigned arithmetic, so smaller values would wrap.
    if (length < kMinMatchLength || distance < kMinMatchDistance) return;
    const int64_t saving = MatchSaving(length, distance);
    if (saving > best->saving) *best = {length, distance, false, saving};
  }

  const uint8_t* data_;
  size_t n_;
  unsigned hash_bits_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
};

}  // namespace

std::vector<uint8_t> EncodeFast(std::span<const uint8_t> data) {
  TokenWriter out(data);
  FastParser parser(data);
  const size_t n = data.size();
  size_t literal_start = 0;
  size_t pos = 0;
  while (pos < n) {
    const Choice c = parser.Find(pos);
    if (c.saving < kMinSaving) {
      parser.Insert(pos);
      // Data without matches is skipped a little faster the longer it goes on.
      const size_t step = 1 + ((pos - literal_start) >> 10);
      // After 2048 pending literals step is 3: Find runs on one position in three, but the skipped
      // ones are still inserted so that later data can match them.
      for (size_t i = 1; i < step && pos + i < n; ++i) parser.Insert(pos + i);
      pos = std::min(n, pos + step);
      continue;
    }
    out.Literals(literal_start, pos - literal_start);
    if (c.byte_run) {
      out.ByteRun(data[pos], static_cast<uint32_t>(c.length));
    } else {
      out.Match(static_cast<uint32_t>(c.length), static_cast<uint32_t>(c.distance));
    }
    // Starts at 0 because pos itself has not been inserted on this path.
    for (size_t i = 0; i < c.length; ++i) parser.Insert(pos + i);
    pos += c.length;
    literal_start = pos;
  }
  // Writes nothing when the block is empty or ended on a token.
  out.Literals(literal_start, n - literal_start);
  return out.Finish();
}

}  // namespace tess::encoder
