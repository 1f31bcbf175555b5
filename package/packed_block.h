// PackedBlock: the compressed form of the setup description and of archive chunks.
//
// Layout (little-endian): u32 magic, i32 output size, then a bit stream read from the
// least significant bit of each byte upward. The stream is a sequence of tokens:
//   0              literal run:    n = Num(2, 2), then n + 1 bytes of 8 bits each
//   1 0            back-reference: L = Num(2, 1), D = Num(12, 2); copies L + 4 bytes
//                                  from D + 4 bytes back (never overlapping: L + 4 <= D + 4)
//   1 1            byte run:       an 8-bit value, c = Num(1, 1); c + 3 copies
// Num(base, step) is a unary prefix of 1 bits ended by a 0 bit, each 1 adding step to a
// width that starts at base, followed by a field of min(width, 32) bits.
//
// The decoder treats every block as untrusted: the declared output size is checked
// against the caller's limit before anything is allocated, and every token is checked
// against the room left in the output, in 64-bit arithmetic, before it writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tess {

class String;

constexpr uint32_t kPackedBlockMagic = 0x9EC72BA1;
constexpr int32_t kPackedBlockHeadSize = 8;

// The largest output any caller may ask for: a String holds at most this many bytes
// with its spare capacity and terminator.
constexpr int64_t kPackedBlockMaxOutput = 0x7FFFF000;

// Width rules of the three token fields.
struct NumShape {
  uint32_t base;
  uint32_t step;
};
constexpr NumShape kLiteralCountShape{2, 2};
constexpr NumShape kMatchLengthShape{2, 1};
constexpr NumShape kMatchDistanceShape{12, 2};
constexpr NumShape kByteRunCountShape{1, 1};

constexpr uint32_t kMinLiteralRun = 1;
constexpr uint32_t kMinMatchLength = 4;
constexpr uint32_t kMinMatchDistance = 4;
constexpr uint32_t kMinByteRun = 3;

// Reads the head of a block: true when the block has the magic and an output size in
// 0..max_output (clamped to kPackedBlockMaxOutput); the size is stored in *size.
bool PackedBlockOutputSize(const uint8_t* block, size_t length, int64_t max_output, int32_t* size);

// Decodes a block whose head announced out_size bytes into out (exactly out_size bytes
// of room). True only when the stream produces exactly out_size bytes; on failure the
// bytes in out are partial output and must not be used.
bool DecodePackedBlockInto(const uint8_t* block, size_t length, uint8_t* out, size_t out_size);

// Decodes the block held in buffer in place. On success the buffer holds the decoded
// bytes; on failure it is left as it was. Blocks that announce more than max_output
// bytes fail before anything is allocated.
bool DecodePackedBlock(String& buffer, int64_t max_output);
// Decodes the block at block (length bytes, left untouched) into out, whose buffer is
// used again when it has room, so that a reader decoding block after block need not
// allocate for each. Fails like DecodePackedBlock; out's bytes are then unusable.
bool DecodePackedBlockFrom(const uint8_t* block, size_t length, int64_t max_output, String* out);

}  // namespace tess
