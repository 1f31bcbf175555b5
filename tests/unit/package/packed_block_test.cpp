#include "package/packed_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/string.h"

namespace tess {
namespace {

// Writes a block bit by bit, independently of the builder's encoder, so that streams
// the encoder would never produce (non-minimal prefixes, corrupt lengths) can be made.
class Stream {
 public:
  // The head is the magic and the announced output size, 32 bits each. The size is not checked
  // against the tokens that follow, so a test can announce too much, too little or a negative
  // number.
  explicit Stream(int32_t size, uint32_t magic = kPackedBlockMagic) {
    Bits(magic, 32);
    Bits(static_cast<uint32_t>(size), 32);
  }
  // Appends the lowest bit first: Bits(1, 2) writes 1 and then 0, the start of a match token, and
  // Bits(3, 2) writes 1, 1, the start of a byte run.
  Stream& Bits(uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) bits_.push_back((value >> i) & 1);
    return *this;
  }
  // A Num with `ones` prefix bits (kShortest: as few as the value needs).
  static constexpr unsigned kShortest = ~0u;
  // Writes `ones` set bits, a clear bit, then the value in base + ones * step bits. With a base of
  // 2 and a step of 3, the value 9 does not fit in 2 bits but fits in 5, so the shortest form is
  // 1, 0 and then 9 in five bits.
  Stream& Num(NumShape shape, uint32_t value, unsigned ones) {
    if (ones == kShortest) {
      ones = 0;
      // The test against 32 comes first because shifting a 32-bit value by 32 or more is
      // undefined.
      while (shape.base + ones * shape.step < 32 &&
             (value >> (shape.base + ones * shape.step)) != 0) {
        ++ones;
      }
    }
    for (unsigned i = 0; i < ones; ++i) bits_.push_back(true);
    bits_.push_back(false);
    // A long prefix can ask for more than 32 bits; the field is then 32 bits wide, as the case
    // with the 36-bit distance expects of the decoder.
    const unsigned width = std::min<unsigned>(shape.base + ones * shape.step, 32);
    return Bits(value, width);
  }
  // The count is stored less one, so bytes must not be empty: size() - 1 would wrap to the largest
  // count.
  Stream& Literals(const std::string& bytes, unsigned ones = kShortest) {
    Bits(0, 1).Num(kLiteralCountShape, static_cast<uint32_t>(bytes.size() - 1), ones);
    for (unsigned char c : bytes) Bits(c, 8);
    return *this;
  }
  // Both fields are stored less 4: Match(0, 0) copies 4 bytes from 4 back, and Match(1, 16) copies
  // 5 bytes from 20 back.
  Stream& Match(uint32_t length_field, uint32_t distance_field, unsigned length_ones = kShortest,
                unsigned distance_ones = kShortest) {
    return Bits(1, 2)
        .Num(kMatchLengthShape, length_field, length_ones)
        .Num(kMatchDistanceShape, distance_field, distance_ones);
  }
  // The count is stored less 3, so a field of 0 repeats the byte three times and 2048 gives 2051.
  Stream& Run(uint8_t value, uint32_t count_field, unsigned ones = kShortest) {
    return Bits(3, 2).Bits(value, 8).Num(kByteRunCountShape, count_field, ones);
  }
  // The block, cut to `drop_bits` fewer bits than written (rounded up to whole bytes).
  std::string Block(size_t drop_bits = 0) const {
    // drop_bits must not exceed the bits written, or the unsigned subtraction wraps. Unused bits
    // of the last byte stay zero.
    const size_t n = bits_.size() - drop_bits;
    std::string out((n + 7) / 8, '\0');
    for (size_t i = 0; i < n; ++i) {
      // Bit 9, for example, lands in byte 1 with the value 2, which matches the lowest-first order
      // of Bits.
      if (bits_[i]) out[i / 8] = static_cast<char>(out[i / 8] | (1 << (i % 8)));
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};

// The buffer is returned after a failure too, so that a caller can check that it was left
// unchanged.
std::string Decode(const std::string& block, bool* ok, int64_t max_output = kPackedBlockMaxOutput) {
  String buffer(block);
  *ok = DecodePackedBlock(buffer, max_output);
  return buffer.str();
}

struct Case {
  const char* name;
  std::function<std::string()> block;
  bool ok;
  std::string expected;  // decoded bytes when ok
};

TEST(PackedBlockDecoder, EdgeCases) {
  const std::string abcd = "abcd";
  const std::string long_literals(100, 'q');
  // The three wrapping cases use the largest field: 4294967295 plus 1, 4 or 3 becomes 0, 3 or 2 in
  // 32 bits. Such small counts would fit the announced size, so the decoder must notice the
  // overflow itself.
  const Case cases[] = {
      {"head only, size 0", [] { return Stream(0).Block(); }, true, ""},
      {"head only, size 1", [] { return Stream(1).Block(); }, false, ""},
      {"shorter than the head", [] { return Stream(0).Block().substr(0, 7); }, false, ""},
      {"negative size", [] { return Stream(-1).Literals("a").Block(); }, false, ""},
      {"byte-swapped magic",
       [] { return Stream(1, __builtin_bswap32(kPackedBlockMagic)).Literals("a").Block(); }, false,
       ""},
      {"literal run", [] { return Stream(3).Literals("abc").Block(); }, true, "abc"},
      {"literal count with a longer prefix than needed",
       [] { return Stream(3).Literals("abc", 3).Block(); }, true, "abc"},
      {"byte run of the shortest length", [] { return Stream(3).Run('x', 0).Block(); }, true,
       "xxx"},
      {"byte run with a two-bit count", [] { return Stream(6).Run('x', 3, 1).Block(); }, true,
       "xxxxxx"},
      {"long byte run", [] { return Stream(2051).Run(0, 2048, 11).Block(); }, true,
       std::string(2051, '\0')},
      {"long literal run at an odd bit offset",
       [&] { return Stream(103).Run('r', 0).Literals(long_literals).Block(); }, true,
       "rrr" + long_literals},
      {"distance equal to the output copies from the first byte",
       [] { return Stream(8).Literals("abcd").Match(0, 0).Block(); }, true, "abcdabcd"},
      {"distance one beyond the output",
       [] { return Stream(8).Literals("abcd").Match(0, 1).Block(); }, false, ""},
      {"length 5 at distance 4 would overlap",
       [] { return Stream(11).Literals("abcdef").Match(1, 0).Block(); }, false, ""},
      {"length 5 at distance 5", [] { return Stream(10).Literals("abcde").Match(1, 1).Block(); },
       true, "abcdeabcde"},
      {"a 36-bit distance width reads 32 bits, then the stream goes on",
       [] { return Stream(9).Literals("abcd").Match(0, 0, 0, 12).Literals("z").Block(); }, true,
       "abcdabcdz"},
      {"a token that overshoots the size", [] { return Stream(3).Literals("abcd").Block(); }, false,
       ""},
      {"a match that overshoots the size",
       [] { return Stream(7).Literals("abcd").Match(0, 0).Block(); }, false, ""},
      {"literal count of 2^32 - 1 wraps to 0 in 32 bits",
       [] { return Stream(4).Literals("ab").Bits(0, 1).Num(kLiteralCountShape, ~0u, 15).Block(); },
       false, ""},
      {"match length of 2^32 - 1 wraps in 32 bits",
       [] { return Stream(8).Literals("abcd").Match(~0u, 0, 30).Block(); }, false, ""},
      {"byte run count of 2^32 - 1 wraps in 32 bits",
       [] { return Stream(5).Run('x', ~0u, 31).Block(); }, false, ""},
      {"literal bytes cut short", [] { return Stream(4).Literals("abcd").Block(8); }, false, ""},
      {"stream ends before the size is reached", [] { return Stream(5).Literals("abcd").Block(); },
       false, ""},
      {"stream ends inside a distance",
       [] { return Stream(8).Literals("abcd").Match(0, 0).Block(10); }, false, ""},
      {"bits after the last byte are ignored",
       [] { return Stream(3).Run('x', 0).Bits(0xFFFFFFFF, 32).Block(); }, true, "xxx"},
      {"a prefix of ones to the end of the stream",
       [] { return Stream(4).Literals("ab").Bits(0, 1).Bits(0xFFFFFF, 24).Block(); }, false, ""},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const std::string block = c.block();
    const std::string result = Decode(block, &ok);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(result, c.expected) << c.name;
    } else {
      EXPECT_EQ(result, block) << c.name << ": a failed decode must leave the buffer as it was";
    }
  }
}

TEST(PackedBlockDecoder, OutputLimitIsCheckedBeforeAllocating) {
  // A corrupt head that announces 2 GiB fails at once, with or without a caller limit.
  bool ok = true;
  Decode(Stream(0x7FFFFFFF).Run('x', 0).Block(), &ok);
  EXPECT_FALSE(ok);
  Decode(Stream(0x7FFFFFFF).Run('x', 0).Block(), &ok, INT64_MAX);
  EXPECT_FALSE(ok);

  // This block announces 6 bytes: a limit of 5 refuses it and 6 accepts it, so the limit is
  // inclusive.
  const std::string block = Stream(6).Run('x', 3, 1).Block();
  Decode(block, &ok, 5);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Decode(block, &ok, 6), "xxxxxx");
  EXPECT_TRUE(ok);
}

TEST(PackedBlockDecoder, DecodingIntoABufferUsedAgainKeepsItsStorage) {
  // A reader decodes chunk after chunk into one buffer: its storage is kept and the old
  // bytes there are overwritten, never shown. (A failed in-place decode leaving its
  // buffer as it was is in the EdgeCases table.)
  const std::string block = Stream(6).Run('x', 3, 1).Block();
  const auto* in = reinterpret_cast<const uint8_t*>(block.data());
  String out;
  out.SetLength(1 << 16);
  std::memset(out.data(), '?', 1 << 16);
  const char* storage = out.data();
  ASSERT_TRUE(DecodePackedBlockFrom(in, block.size(), kPackedBlockMaxOutput, &out));
  EXPECT_EQ(out, "xxxxxx");
  EXPECT_EQ(out.data(), storage);

  // A block that gives fewer bytes than it announces fails into the same buffer.
  const std::string short_block = Stream(7).Run('x', 3, 1).Block();  // gives 6 of 7
  EXPECT_FALSE(DecodePackedBlockFrom(reinterpret_cast<const uint8_t*>(short_block.data()),
                                     short_block.size(), kPackedBlockMaxOutput, &out));
}

TEST(PackedBlockDecoder, ShortCopiesAtEveryAlignmentAndDistanceNearTheEnd) {
  // Literal runs and matches of up to 70 bytes are copied 8 bytes at a time where the
  // output and the block have room for the overshoot, by the library elsewhere. Each
  // case starts with a 1-byte literal run whose prefix sets the bit alignment of what
  // follows (all 8 alignments), and ends the output right after its match or 11 bytes
  // later; the output buffer is exact, so the sanitizer sees any write past it.
  std::string source;
  for (int i = 0; i < 200; ++i) source += static_cast<char>('A' + (i * 7) % 53);
  int cases = 0;
  for (unsigned align = 0; align < 8; ++align) {
    for (size_t literals : {1, 7, 8, 9, 31, 63, 64, 65, 70}) {
      for (uint32_t distance : {8u, 9u, 15u, 16u, 17u, 40u}) {
        for (uint32_t length : {4u, 7u, 8u, 9u, 16u, 17u, 40u}) {
          if (length > distance || distance > literals + 1) continue;
          for (size_t tail : {0, 11}) {
            std::string expected = "#" + source.substr(0, literals);
            const std::string copied = expected.substr(expected.size() - distance, length);
            expected += copied;
            const std::string after = source.substr(100, tail);
            expected += after;
            Stream s(static_cast<int32_t>(expected.size()));
            s.Literals("#", align).Literals(source.substr(0, literals));
            s.Match(length - kMinMatchLength, distance - kMinMatchDistance);
            if (tail) s.Literals(after);
            const std::string block = s.Block();
            std::vector<uint8_t> out(expected.size());
            ASSERT_TRUE(DecodePackedBlockInto(reinterpret_cast<const uint8_t*>(block.data()),
                                              block.size(), out.data(), out.size()))
                << align << " " << literals << " " << distance << " " << length << " " << tail;
            EXPECT_EQ(std::string(out.begin(), out.end()), expected)
                << align << " " << literals << " " << distance << " " << length << " " << tail;
            ++cases;
          }
        }
      }
    }
  }
  EXPECT_GT(cases, 500);
}

TEST(PackedBlockDecoder, IntoExactBufferNeverWritesPastIt) {
  // Short copies are made 16 bytes at a time where there is room; the output buffer is
  // exactly as large as announced, so the sanitizer sees any write past its end.
  Stream s(40);
  // The matches start with 20, 15, 10 and 5 bytes of room left. Only the first has space for a
  // 16-byte copy; the other three must be written without overrunning the buffer.
  s.Literals("abcdefghijklmnop0123");
  for (int i = 0; i < 4; ++i) s.Match(1, 16);  // 5 bytes from 20 back
  const std::string block = s.Block();
  const auto* in = reinterpret_cast<const uint8_t*>(block.data());
  int32_t size = -1;
  ASSERT_TRUE(PackedBlockOutputSize(in, block.size(), kPackedBlockMaxOutput, &size));
  // The size has to be queried first, because DecodePackedBlockInto is given a buffer of exactly
  // the announced length.
  std::vector<uint8_t> out(static_cast<size_t>(size));
  ASSERT_TRUE(DecodePackedBlockInto(in, block.size(), out.data(), out.size()));
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcdefghijklmnop0123abcdefghijklmnop0123");
}

}  // namespace
}  // namespace tess
