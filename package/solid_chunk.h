// Solid chunks: the record stream coded as one LZMA stream per solid group, continuing
// from chunk to chunk of its group, so that the coder's window spans files and chunks.
//
// The stored bytes of such a chunk (little-endian):
//   u32 magic kSolidChunkMagic (a packed block has another magic, so an engine that
//       knows only packed blocks reports a solid chunk as one that does not decode)
//   i32 output size: the bytes this chunk's part of the stream decodes to
//   u8  group: the solid group, counting from 0; a group's chunks lie together, in order
//   u8  flags: kSolidFirst, the group's first chunk (the 5 property bytes follow);
//       kSolidLast, its last chunk (the stream's end mark lies in it)
//   [5 property bytes: lc/lp/pb, dictionary size]
//   the stream's next bytes
// Decoding a chunk consumes every one of its stream bytes and must give exactly the
// output size; the end mark must come at the end of the group's last chunk and nowhere
// else. The decoder holds one dictionary per group, at most kMaxSolidDictionary bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"

namespace tess {

constexpr uint32_t kSolidChunkMagic = 0x5A4C9EC7;
constexpr int32_t kSolidChunkHeadSize = 10;
constexpr int32_t kSolidPropertiesSize = 5;
constexpr uint8_t kSolidFirst = 1;
constexpr uint8_t kSolidLast = 2;
constexpr int32_t kMaxSolidGroups = 64;
constexpr uint32_t kMaxSolidDictionary = 64u << 20;

struct SolidChunkHead {
  int32_t output_size = 0;
  int32_t group = 0;
  uint8_t flags = 0;
  bool first() const { return (flags & kSolidFirst) != 0; }
  bool last() const { return (flags & kSolidLast) != 0; }
};

// True when the stored bytes begin with a solid chunk head (magic, no unknown flags, a
// group below kMaxSolidGroups, a non-negative size, room for the property bytes).
bool ParseSolidChunkHead(const uint8_t* stored, int64_t length, SolidChunkHead* head);

// The order rule of solid chunks, decided from their heads: a group starts with its
// first chunk right after the previous group's last one (group 0 first), continues
// without a first flag, and a packed or plain chunk may come only between groups.
class SolidOrder {
 public:
  // Whether a chunk with this head (null: not a solid chunk) may come next; notes it.
  bool Accept(const SolidChunkHead* head);
  // True while a group has started and its last chunk has not come.
  bool open() const { return open_; }

 private:
  int32_t group_ = -1;
  bool open_ = false;
};

// Decodes the chunks of one solid group in order, keeping the stream's state and
// dictionary from one chunk to the next.
class SolidGroupDecoder {
 public:
  SolidGroupDecoder();
  ~SolidGroupDecoder();
  SolidGroupDecoder(const SolidGroupDecoder&) = delete;
  SolidGroupDecoder& operator=(const SolidGroupDecoder&) = delete;

  // Decodes the chunk held in block in place (its head already accepted by SolidOrder).
  // False when it does not decode: a size above max_output, bad properties, a dictionary
  // above kMaxSolidDictionary, a stream error, an output of another size, stream bytes
  // left over, or an end mark in the wrong place. After a failure the decoder is spent.
  bool Decode(String& block, int64_t max_output);
  // Decodes the chunk's stored bytes at stored (left untouched) into out, whose buffer is
  // used again when it has room; fails like Decode.
  bool DecodeFrom(const uint8_t* stored, int32_t length, int64_t max_output, String* out);
  // True once the group's last chunk has decoded (the end mark came).
  bool ended() const;

  // Decodes the stream bytes of a chunk, appending what they give to out, for a builder
  // that needs to learn the output size of a chunk it cuts. props: the group's first
  // call only. False on a stream error; *ended tells whether the end mark was decoded.
  bool DecodeOpen(const uint8_t* props, const uint8_t* stream, int64_t length, String* out,
                  bool* ended);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tess
