// Token writer and token prices shared by both compression levels.
//
// Prices are exact bit counts of the token as written, so the parsers can compare a
// literal stretch, a byte run and a back-reference on the same scale.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "package/packed_block.h"

namespace tess::encoder {

// Number of 1 bits in the unary prefix that the shortest Num of this value needs.
constexpr uint32_t NumPrefixOnes(NumShape shape, uint32_t value) {
  const uint32_t needed = static_cast<uint32_t>(std::bit_width(value));
  if (needed <= shape.base) return 0;
  return (needed - shape.base + shape.step - 1) / shape.step;
}

constexpr uint32_t NumWidth(NumShape shape, uint32_t ones) {
  return std::min<uint32_t>(shape.base + ones * shape.step, 32);
}

constexpr uint32_t NumBits(NumShape shape, uint32_t value) {
  const uint32_t ones = NumPrefixOnes(shape, value);
  return ones + 1 + NumWidth(shape, ones);
}

// Bits of a literal run's flag and count, without its bytes.
constexpr uint32_t LiteralHeaderBits(uint32_t count) {
  return 1 + NumBits(kLiteralCountShape, count - kMinLiteralRun);
}

constexpr uint32_t MatchBits(uint32_t length, uint32_t distance) {
  return 2 + NumBits(kMatchLengthShape, length - kMinMatchLength) +
         NumBits(kMatchDistanceShape, distance - kMinMatchDistance);
}

constexpr uint32_t ByteRunBits(uint32_t count) {
  return 2 + 8 + NumBits(kByteRunCountShape, count - kMinByteRun);
}

// Appends bits lowest first, as the decoder reads them.
class BitWriter {
 public:
  explicit BitWriter(size_t expected_bytes) { out_.reserve(expected_bytes); }

  void Put(uint32_t value, uint32_t bits) {
    acc_ |= static_cast<uint64_t>(value) << fill_;
    fill_ += bits;
    if (fill_ >= 32) {
      const auto word = static_cast<uint32_t>(acc_);
      const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
      out_.insert(out_.end(), bytes, bytes + 4);
      acc_ >>= 32;
      fill_ -= 32;
    }
  }

  void PutNum(NumShape shape, uint32_t value) {
    const uint32_t ones = NumPrefixOnes(shape, value);
    // The prefix: `ones` 1 bits and the closing 0, at most 17 bits for our shapes.
    Put((1u << ones) - 1, ones + 1);
    const uint32_t width = NumWidth(shape, ones);
    if (width == 32) {
      Put(value & 0xFFFF, 16);
      Put(value >> 16, 16);
    } else {
      Put(value, width);
    }
  }

  std::vector<uint8_t> Finish() {
    while (fill_ > 0) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      fill_ = fill_ > 8 ? fill_ - 8 : 0;
    }
    return std::move(out_);
  }

  std::vector<uint8_t>& bytes() { return out_; }

 private:
  std::vector<uint8_t> out_;
  uint64_t acc_ = 0;
  uint32_t fill_ = 0;
};

// Writes the tokens of one block behind its head.
class TokenWriter {
 public:
  explicit TokenWriter(std::span<const uint8_t> data) : data_(data), bits_(data.size() / 2 + 64) {
    if (data.size() > static_cast<size_t>(kPackedBlockMaxOutput)) {
      throw std::length_error("block too large for a packed block");
    }
    const auto size = static_cast<uint32_t>(data.size());
    for (uint32_t v : {kPackedBlockMagic, size}) {
      bits_.Put(v & 0xFFFF, 16);
      bits_.Put(v >> 16, 16);
    }
  }

  void Literals(size_t start, size_t count) {
    if (count == 0) return;
    bits_.Put(0, 1);
    bits_.PutNum(kLiteralCountShape, static_cast<uint32_t>(count - kMinLiteralRun));
    const uint8_t* p = data_.data() + start;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      bits_.Put(static_cast<uint32_t>(p[i]) | static_cast<uint32_t>(p[i + 1]) << 8 |
                    static_cast<uint32_t>(p[i + 2]) << 16,
                24);
      bits_.Put(p[i + 3], 8);
    }
    for (; i < count; ++i) bits_.Put(p[i], 8);
  }

  void Match(uint32_t length, uint32_t distance) {
    bits_.Put(1, 2);  // 1 then 0
    bits_.PutNum(kMatchLengthShape, length - kMinMatchLength);
    bits_.PutNum(kMatchDistanceShape, distance - kMinMatchDistance);
  }

  void ByteRun(uint8_t value, uint32_t count) {
    bits_.Put(3 | static_cast<uint32_t>(value) << 2, 10);
    bits_.PutNum(kByteRunCountShape, count - kMinByteRun);
  }

  std::vector<uint8_t> Finish() { return bits_.Finish(); }

 private:
  std::span<const uint8_t> data_;
  BitWriter bits_;
};

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Length of the common prefix of a and b, up to limit bytes.
inline size_t CommonLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  while (n + 8 <= limit) {
    const uint64_t diff = Load64(a + n) ^ Load64(b + n);
    if (diff != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return n + static_cast<size_t>(std::countr_zero(diff)) / 8;
      } else {
        return n + static_cast<size_t>(std::countl_zero(diff)) / 8;
      }
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Number of bytes equal to data[pos] from pos on, up to limit.
inline size_t RunLength(const uint8_t* data, size_t pos, size_t end, size_t limit) {
  const size_t stop = std::min(end, pos + limit);
  size_t i = pos + 1;
  while (i < stop && data[i] == data[pos]) ++i;
  return i - pos;
}

// Hash table size for a block of n bytes: about one slot per byte, within 1K to 4M.
inline unsigned HashBitsFor(size_t n) {
  return std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(n)), 10, 22);
}

inline uint32_t Hash4(const uint8_t* p, unsigned bits) {
  return (Load32(p) * 2654435761u) >> (32 - bits);
}

// A back-reference may not overlap what it produces. When the nearest copy of periodic
// data overlaps, a multiple of its distance gives a longer legal copy; returns the best
// length found that way (at most limit) and its distance through *distance.
inline size_t PeriodicMatch(const uint8_t* data, size_t pos, size_t period, size_t limit,
                            size_t* distance) {
  size_t best = 0;
  for (size_t d = period * 2; d <= pos && best < limit; d *= 2) {
    const size_t len = std::min(CommonLength(data + pos, data + pos - d, limit), d);
    if (len > best) {
      best = len;
      *distance = d;
    }
    if (len < d) break;  // the period does not hold further back
  }
  return best;
}

}  // namespace tess::encoder
