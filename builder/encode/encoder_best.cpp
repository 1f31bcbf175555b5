// The best level: matches from a binary tree over the whole block, and a parse that
// picks the cheapest token sequence in bits over segments of the input.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "builder/encode/encoder.h"
#include "builder/encode/encoder_tokens.h"

namespace tess::encoder {
namespace {

constexpr int kTreeDepth = 48;
// Matches and runs at least this long are taken at once; it is also the longest
// comparison the tree makes.
constexpr size_t kNiceLength = 192;
// Positions priced together before the cheapest path through them is written out.
constexpr size_t kSegment = 4096;

struct Match {
  uint32_t length;
  uint32_t distance;
};

// Binary search tree of all earlier positions per 4-byte hash, ordered by the bytes
// that follow them; the newest position is the root.
class BinaryTree {
 public:
  explicit BinaryTree(std::span<const uint8_t> data)
      : data_(data.data()),
        n_(data.size()),
        hash_bits_(HashBitsFor(n_)),
        head_(size_t{1} << hash_bits_, -1),
        son_(2 * n_) {}

  // Inserts pos. When out is given, appends the matches met on the way, each longer
  // than the one before, each at most as long as its distance.
  void Update(size_t pos, std::vector<Match>* out) {
    if (pos + 4 > n_) return;
    const size_t limit = std::min(kNiceLength, n_ - pos);
    int32_t& slot = head_[Hash4(data_ + pos, hash_bits_)];
    int32_t cur = slot;
    slot = static_cast<int32_t>(pos);
    int32_t* smaller = &son_[2 * pos];
    int32_t* larger = &son_[2 * pos + 1];
    size_t len_smaller = 0, len_larger = 0;
    size_t best = kMinMatchLength - 1;
    for (int depth = kTreeDepth;; --depth) {
      if (cur < 0 || depth == 0) {
        *smaller = *larger = -1;
        return;
      }
      const auto c = static_cast<size_t>(cur);
      size_t len = std::min(len_smaller, len_larger);
      len += CommonLength(data_ + pos + len, data_ + c + len, limit - len);
      if (out) Record(pos, c, len, &best, out);
      if (len == limit) {
        // The same bytes as far as we compare: pos takes c's place in the tree.
        *smaller = son_[2 * c];
        *larger = son_[2 * c + 1];
        return;
      }
      if (data_[c + len] < data_[pos + len]) {
        *smaller = cur;
        smaller = &son_[2 * c + 1];
        cur = *smaller;
        len_smaller = len;
      } else {
        *larger = cur;
        larger = &son_[2 * c];
        cur = *larger;
        len_larger = len;
      }
    }
  }

 private:
  void Record(size_t pos, size_t c, size_t len, size_t* best, std::vector<Match>* out) const {
    size_t distance = pos - c;
    size_t usable = len;
    if (len > distance) usable = PeriodicMatch(data_, pos, distance, len, &distance);
    if (usable > *best && distance >= kMinMatchDistance) {
      *best = usable;
      out->push_back({static_cast<uint32_t>(usable), static_cast<uint32_t>(distance)});
    }
  }

  const uint8_t* data_;
  size_t n_;
  unsigned hash_bits_;
  std::vector<int32_t> head_;
  std::vector<int32_t> son_;
};

enum class Step : uint8_t { kNone, kLiteral, kMatch, kByteRun };

struct Node {
  uint32_t price;
  Step step;
  uint32_t length;    // of the token that ends here
  uint32_t distance;  // of a back-reference
  uint32_t literals;  // length of the literal run that ends here, 0 after other tokens
};

struct Token {
  size_t offset;
  Step step;
  uint32_t length;
  uint32_t distance;
};

class BestParser {
 public:
  explicit BestParser(std::span<const uint8_t> data)
      : data_(data), n_(data.size()), out_(data), tree_(data), nodes_(kSegment + 1) {}

  std::vector<uint8_t> Run() {
    while (pos_ < n_) ParseSegment();
    out_.Literals(literal_start_, n_ - literal_start_);
    return out_.Finish();
  }

 private:
  void Relax(size_t at, uint32_t price, Step step, uint32_t length, uint32_t distance,
             uint32_t literals) {
    Node& node = nodes_[at];
    if (price < node.price) node = {price, step, length, distance, literals};
  }

  void ParseSegment() {
    const size_t horizon = std::min(kSegment, n_ - pos_);
    for (size_t i = 1; i <= horizon; ++i) nodes_[i].price = std::numeric_limits<uint32_t>::max();
    nodes_[0] = {0, Step::kNone, 0, 0, static_cast<uint32_t>(pos_ - literal_start_)};
    Token long_token{0, Step::kNone, 0, 0};
    size_t end = horizon;
    for (size_t cur = 0; cur < horizon; ++cur) {
      const size_t p = pos_ + cur;
      matches_.clear();
      tree_.Update(p, &matches_);
      const uint8_t* d = data_.data();
      size_t run = 0;
      if (p + 2 < n_ && d[p] == d[p + 1] && d[p] == d[p + 2]) run = RunLength(d, p, n_, n_ - p);
      const size_t longest = matches_.empty() ? 0 : matches_.back().length;
      if (run >= kNiceLength || longest >= kNiceLength) {
        long_token = LongToken(cur, run, longest);
        end = cur;
        break;
      }
      PricePosition(cur, horizon, run);
    }
    Emit(end);
    if (long_token.step != Step::kNone) {
      const size_t p = pos_;
      WriteToken(long_token.step, p, long_token.length, long_token.distance);
      // Inside a long copy only the ends are worth finding again later.
      const size_t len = long_token.length;
      for (size_t i = 1; i < len; ++i) {
        if (i < kNiceLength || i + kNiceLength >= len) tree_.Update(p + i, nullptr);
      }
      pos_ = p + len;
      literal_start_ = pos_;
    }
  }

  Token LongToken(size_t cur, size_t run, size_t longest) {
    const size_t p = pos_ + cur;
    if (run >= longest) return {cur, Step::kByteRun, static_cast<uint32_t>(run), 0};
    const uint8_t* d = data_.data();
    size_t distance = matches_.back().distance;
    size_t full = std::min(CommonLength(d + p, d + p - distance, n_ - p), distance);
    // A copy cut short by its own distance may go on from twice as far back (periodic
    // data), which halves the number of tokens for each doubling.
    while (full == distance && 2 * distance <= p) {
      const size_t longer =
          std::min(CommonLength(d + p, d + p - 2 * distance, n_ - p), 2 * distance);
      if (longer <= full) break;
      full = longer;
      distance *= 2;
    }
    return {cur, Step::kMatch, static_cast<uint32_t>(full), static_cast<uint32_t>(distance)};
  }

  void PricePosition(size_t cur, size_t horizon, size_t run) {
    const Node node = nodes_[cur];
    const size_t room = horizon - cur;
    const uint32_t lits = node.literals;
    const uint32_t literal_price =
        node.price + 8 +
        (lits == 0 ? LiteralHeaderBits(1) : LiteralHeaderBits(lits + 1) - LiteralHeaderBits(lits));
    Relax(cur + 1, literal_price, Step::kLiteral, 1, 0, lits + 1);
    for (size_t len = kMinByteRun; len <= std::min(run, room); ++len) {
      Relax(cur + len, node.price + ByteRunBits(static_cast<uint32_t>(len)), Step::kByteRun,
            static_cast<uint32_t>(len), 0, 0);
    }
    size_t shorter = kMinMatchLength - 1;
    for (const Match& m : matches_) {
      const size_t top = std::min<size_t>(m.length, room);
      for (size_t len = shorter + 1; len <= top; ++len) {
        Relax(cur + len, node.price + MatchBits(static_cast<uint32_t>(len), m.distance),
              Step::kMatch, static_cast<uint32_t>(len), m.distance, 0);
      }
      shorter = std::max<size_t>(shorter, m.length);
    }
  }

  // Writes the cheapest path from the segment start to node `end` and moves there.
  void Emit(size_t end) {
    path_.clear();
    for (size_t at = end; at > 0;) {
      const Node& node = nodes_[at];
      at -= node.length;
      path_.push_back({at, node.step, node.length, node.distance});
    }
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
      if (it->step == Step::kLiteral) continue;  // literals gather until the next token
      WriteToken(it->step, pos_ + it->offset, it->length, it->distance);
      literal_start_ = pos_ + it->offset + it->length;
    }
    pos_ += end;
  }

  void WriteToken(Step step, size_t at, uint32_t length, uint32_t distance) {
    out_.Literals(literal_start_, at - literal_start_);
    if (step == Step::kByteRun) {
      out_.ByteRun(data_[at], length);
    } else {
      out_.Match(length, distance);
    }
    literal_start_ = at + length;
  }

  std::span<const uint8_t> data_;
  size_t n_;
  TokenWriter out_;
  BinaryTree tree_;
  std::vector<Node> nodes_;
  std::vector<Match> matches_;
  std::vector<Token> path_;
  size_t pos_ = 0;
  size_t literal_start_ = 0;
};

}  // namespace

std::vector<uint8_t> EncodeBest(std::span<const uint8_t> data) { return BestParser(data).Run(); }

}  // namespace tess::encoder
