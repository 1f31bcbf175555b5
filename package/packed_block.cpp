#include "package/packed_block.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "core/string.h"

namespace tess {
namespace {

inline uint64_t LoadLittleEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

inline uint32_t LoadLittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Copies up to kShortCopy bytes 8 at a time, inline: most literal runs and matches are
// short, and a call to the library's copy costs more than the copy. Up to 7 bytes past
// count are written (and read): the caller has checked there is room for them, and the
// tokens that follow overwrite them. Source and destination must not overlap within 8
// bytes of each other.
constexpr size_t kShortCopy = 64;
inline void CopyShort(uint8_t* dst, const uint8_t* src, size_t count) {
  for (size_t i = 0; i < count; i += 8) std::memcpy(dst + i, src + i, 8);
}

// Bit cursor over the whole block, starting behind the head. The position never passes
// the end; callers test the bits left before they consume.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t length)
      : data_(data), length_(length), total_(static_cast<uint64_t>(length) * 8), pos_(64) {}

  uint64_t left() const { return total_ - pos_; }
  uint64_t position() const { return pos_; }
  void Skip(uint64_t bits) { pos_ += bits; }

  // At least 56 bits from the position, lowest first; bits past the end read as 0.
  uint64_t Peek() const {
    const size_t byte = static_cast<size_t>(pos_ >> 3);
    uint64_t v;
    if (byte + 8 <= length_) {
      v = LoadLittleEndian64(data_ + byte);
    } else {
      v = 0;
      for (size_t i = 0; byte + i < length_; ++i)
        v |= static_cast<uint64_t>(data_[byte + i]) << (8 * i);
    }
    return v >> (pos_ & 7);
  }

  // Num(base, step). A prefix that reaches the end of the stream ends there (the missing
  // 0 bit is not consumed), and the field that follows then fails for lack of bits.
  // Inlined into the decoding loop: it runs for nearly every token, and on a 32-bit
  // processor a call and a 64-bit bit count cost about as much as the rest of a token.
  [[gnu::always_inline]] bool ReadNum(NumShape shape, uint32_t* value) {
    // Common case: prefix, its closing 0 and the field all lie in one 56-bit window, and
    // the prefix (below 24 ones) in its low 32 bits.
    const uint64_t v = Peek();
    const auto ones = static_cast<uint32_t>(std::countr_one(static_cast<uint32_t>(v)));
    if (ones < 24) {
      const uint32_t field = std::min<uint32_t>(shape.base + ones * shape.step, 32);
      const uint32_t total = ones + 1 + field;
      if (total <= 56 && left() >= total) {
        *value = static_cast<uint32_t>((v >> (ones + 1)) & ((uint64_t{1} << field) - 1));
        Skip(total);
        return true;
      }
    }
    return ReadNumSlow(shape, value);
  }

  [[gnu::noinline]] bool ReadNumSlow(NumShape shape, uint32_t* value) {
    if (left() < 2) return false;
    uint32_t width = shape.base;
    for (;;) {
      const uint64_t v = Peek();
      const int ones = std::countr_one(v);
      if (ones >= 56) {
        // Bits past the end read as 0, so these 56 ones all lie inside the stream.
        Skip(56);
        width = std::min<uint32_t>(width + 56 * shape.step, 64);
        continue;
      }
      Skip(static_cast<uint64_t>(ones));
      width = std::min<uint32_t>(width + static_cast<uint32_t>(ones) * shape.step, 64);
      if (left() > 0) Skip(1);  // the 0 bit that ends the prefix
      break;
    }
    const uint32_t field = std::min<uint32_t>(width, 32);
    if (left() < field) return false;
    *value = static_cast<uint32_t>(Peek() & ((uint64_t{1} << field) - 1));
    Skip(field);
    return true;
  }

  // Copies count bytes of 8 bits each from the stream into out, which has room for
  // `room` >= count bytes; the caller has checked that count * 8 bits are left.
  void CopyBytes(uint8_t* out, size_t count, size_t room) {
    const size_t byte = static_cast<size_t>(pos_ >> 3);
    const unsigned shift = static_cast<unsigned>(pos_ & 7);
    const uint8_t* src = data_ + byte;
    if (shift == 0) {
      if (count <= kShortCopy && count + 8 <= room && byte + count + 8 <= length_) {
        CopyShort(out, src, count);
      } else {
        std::memcpy(out, src, count);
      }
    } else {
      size_t i = 0;
      // Whole words while both the stream and the output have room for them; a word
      // written past count is overwritten by the tokens that follow.
      for (; i < count && i + 8 <= room && byte + i + 16 <= length_; i += 8) {
        const uint64_t w = (LoadLittleEndian64(src + i) >> shift) |
                           (LoadLittleEndian64(src + i + 8) << (64 - shift));
        std::memcpy(out + i, &w, 8);
      }
      // Each remaining byte straddles two stream bytes, both inside the stream.
      for (; i < count; ++i) {
        out[i] = static_cast<uint8_t>((src[i] >> shift) | (src[i + 1] << (8 - shift)));
      }
    }
    pos_ += static_cast<uint64_t>(count) * 8;
  }

 private:
  const uint8_t* data_;
  size_t length_;
  uint64_t total_;
  uint64_t pos_;
};

// Copies a back-reference whose source ends at or before dst (length <= distance).
inline void CopyMatch(uint8_t* dst, uint64_t distance, uint64_t length, size_t room) {
  const uint8_t* src = dst - distance;
  if (length <= 16 && distance >= 16 && room >= 16) {
    // Both 16-byte spans stay inside the output and do not overlap; the bytes written
    // past length are overwritten by the tokens that follow.
    std::memcpy(dst, src, 8);
    std::memcpy(dst + 8, src + 8, 8);
  } else if (length <= kShortCopy && distance >= 8 && room >= length + 8) {
    // A match is never longer than its distance, so 8 bytes at a time read only bytes
    // already written.
    CopyShort(dst, src, static_cast<size_t>(length));
  } else {
    std::memcpy(dst, src, static_cast<size_t>(length));
  }
}

}  // namespace

bool PackedBlockOutputSize(const uint8_t* block, size_t length, int64_t max_output, int32_t* size) {
  if (!block || length < static_cast<size_t>(kPackedBlockHeadSize)) return false;
  if (LoadLittleEndian32(block) != kPackedBlockMagic) return false;
  const auto declared = static_cast<int32_t>(LoadLittleEndian32(block + 4));
  const int64_t limit = std::min(max_output, kPackedBlockMaxOutput);
  if (declared < 0 || declared > limit) return false;
  *size = declared;
  return true;
}

bool DecodePackedBlockInto(const uint8_t* block, size_t length, uint8_t* out, size_t out_size) {
  if (!block || length < static_cast<size_t>(kPackedBlockHeadSize)) return false;
  BitReader bits(block, length);
  uint8_t* op = out;
  uint8_t* const end = out + out_size;
  while (op < end) {
    // A flag read at the very end reads as 0 and the literal count after it fails, so
    // an exhausted stream simply fails here.
    if (bits.left() < 2) return false;
    const uint64_t flags = bits.Peek();
    const auto room = static_cast<uint64_t>(end - op);
    uint32_t a, b;
    if ((flags & 1) == 0) {
      bits.Skip(1);
      if (!bits.ReadNum(kLiteralCountShape, &a)) return false;
      const uint64_t count = uint64_t{a} + kMinLiteralRun;
      if (count > room || bits.left() < count * 8) return false;
      bits.CopyBytes(op, static_cast<size_t>(count), static_cast<size_t>(room));
      op += count;
    } else if ((flags & 2) == 0) {
      bits.Skip(2);
      if (!bits.ReadNum(kMatchLengthShape, &a) || !bits.ReadNum(kMatchDistanceShape, &b)) {
        return false;
      }
      const uint64_t match_length = uint64_t{a} + kMinMatchLength;
      const uint64_t distance = uint64_t{b} + kMinMatchDistance;
      const auto produced = static_cast<uint64_t>(op - out);
      if (distance > produced || match_length > distance || match_length > room) return false;
      CopyMatch(op, distance, match_length, static_cast<size_t>(room));
      op += match_length;
    } else {
      bits.Skip(2);
      if (bits.left() < 8) return false;
      const auto value = static_cast<uint8_t>(bits.Peek());
      bits.Skip(8);
      if (!bits.ReadNum(kByteRunCountShape, &a)) return false;
      const uint64_t count = uint64_t{a} + kMinByteRun;
      if (count > room) return false;
      std::memset(op, value, static_cast<size_t>(count));
      op += count;
    }
  }
  return true;
}

bool DecodePackedBlockFrom(const uint8_t* block, size_t length, int64_t max_output, String* out) {
  int32_t size = 0;
  if (!PackedBlockOutputSize(block, length, max_output, &size)) return false;
  // The output is sized once, at its final size: the decoder writes every byte of it.
  out->SetLengthForOverwrite(size);
  return DecodePackedBlockInto(block, length, reinterpret_cast<uint8_t*>(out->data()),
                               static_cast<size_t>(size));
}

bool DecodePackedBlock(String& buffer, int64_t max_output) {
  // The input stays untouched until the whole block has decoded.
  String decoded;
  if (!DecodePackedBlockFrom(buffer.bytes(), static_cast<size_t>(buffer.length()), max_output,
                             &decoded))
    return false;
  buffer = std::move(decoded);
  return true;
}

}  // namespace tess
