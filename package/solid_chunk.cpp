#include "package/solid_chunk.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

extern "C" {
#include <LzmaDec.h>
}

#include "package/byte_reader.h"
#include "package/packed_block.h"

namespace tess {
namespace {

void* AllocateBytes(void*, size_t size) { return std::malloc(size); }
void FreeBytes(void*, void* address) { std::free(address); }
ISzAlloc g_allocator = {AllocateBytes, FreeBytes};

constexpr uint8_t kKnownFlags = kSolidFirst | kSolidLast;
constexpr int64_t kFirstOutputRoom = 1 << 20;
// lc, lp and pb packed as (pb * 5 + lp) * 9 + lc, each within its range.
constexpr uint8_t kMaxPropertiesByte = 9 * 5 * 5 - 1;

}  // namespace

// The head is filled before its range checks, so it holds the rejected values when a chunk with
// the right magic fails them. A first chunk needs at least 15 bytes: 10 of head and 5 of
// properties.
bool ParseSolidChunkHead(const uint8_t* stored, int64_t length, SolidChunkHead* head) {
  if (!stored || length < kSolidChunkHeadSize || LoadU32(stored) != kSolidChunkMagic) return false;
  head->output_size = static_cast<int32_t>(LoadU32(stored + 4));
  head->group = stored[8];
  head->flags = stored[9];
  if (head->output_size < 0 || head->group >= kMaxSolidGroups || (head->flags & ~kKnownFlags))
    return false;
  return !head->first() || length >= kSolidChunkHeadSize + kSolidPropertiesSize;
}

// As group_ starts at -1, the first group must be 0. Heads (0, first), (0, last), (1, first and
// last) pass; (3, first) after them fails. A refused head changes nothing.
bool SolidOrder::Accept(const SolidChunkHead* head) {
  if (!head) return !open_;
  if (open_) {
    if (head->first() || head->group != group_) return false;
  } else {
    if (!head->first() || head->group != group_ + 1) return false;
    group_ = head->group;
  }
  open_ = !head->last();
  return true;
}

struct SolidGroupDecoder::State {
  CLzmaDec lzma;
  bool allocated = false;
  bool ended = false;
  bool spent = false;

  State() { LzmaDec_Construct(&lzma); }
  ~State() {
    if (allocated) LzmaDec_Free(&lzma, &g_allocator);
  }

  bool Start(const uint8_t* props) {
    // Refusing a second start keeps the dictionary from being replaced midway; its size, at props
    // + 1, is checked before the allocation it drives.
    if (allocated || props[0] > kMaxPropertiesByte || LoadU32(props + 1) > kMaxSolidDictionary)
      return false;
    if (LzmaDec_Allocate(&lzma, props, kSolidPropertiesSize, &g_allocator) != SZ_OK) return false;
    allocated = true;
    LzmaDec_Init(&lzma);
    return true;
  }

  // Decodes all of src into out (room bytes); false on a stream error.
  bool Run(const uint8_t* src, SizeT* src_length, uint8_t* out, SizeT* room) {
    ELzmaStatus status;
    if (LzmaDec_DecodeToBuf(&lzma, out, room, src, src_length, LZMA_FINISH_ANY, &status) != SZ_OK)
      return false;
    if (status == LZMA_STATUS_FINISHED_WITH_MARK) ended = true;
    return true;
  }
};

SolidGroupDecoder::SolidGroupDecoder() : state_(new State) {}
SolidGroupDecoder::~SolidGroupDecoder() = default;

// A failing chunk may still have reached the end mark, so the mark counts only when the chunk
// passed every check.
bool SolidGroupDecoder::ended() const { return state_->ended && !state_->spent; }

bool SolidGroupDecoder::Decode(String& block, int64_t max_output) {
  String out;
  if (!DecodeFrom(block.bytes(), block.length(), max_output, &out)) return false;
  block = std::move(out);
  return true;
}

bool SolidGroupDecoder::DecodeFrom(const uint8_t* stored, int32_t length, int64_t max_output,
                                   String* decoded) {
  SolidChunkHead head;
  State& s = *state_;
  if (s.spent || s.ended || !ParseSolidChunkHead(stored, length, &head) ||
      head.output_size > max_output || head.output_size > kPackedBlockMaxOutput - 1) {
    s.spent = true;
    return false;
  }
  s.spent = true;  // until this chunk has decoded
  int32_t at = kSolidChunkHeadSize;
  if (head.first()) {
    if (!s.Start(stored + at)) return false;
    at += kSolidPropertiesSize;
  } else if (!s.allocated) {
    return false;
  }
  // The output grows as the stream gives it, so a damaged head announcing far more than
  // its bytes hold never drives the allocation; one byte of spare room shows a stream
  // that runs on past the output size.
  const int64_t limit = static_cast<int64_t>(head.output_size) + 1;
  const uint8_t* src = stored + at;
  SizeT src_left = static_cast<SizeT>(length - at);
  // A buffer given to use again is used up to its size at once: its size was earned by
  // an earlier chunk, not by this head.
  String& out = *decoded;
  const int64_t reuse = std::min<int64_t>(limit, std::max(out.capacity() - 2, 0));
  int64_t produced = 0;
  for (;;) {
    const int64_t size =
        std::min(limit, std::max<int64_t>({kFirstOutputRoom, 2 * produced, reuse}));
    out.SetLengthForOverwrite(static_cast<int32_t>(size));
    SizeT in = src_left;
    SizeT given = static_cast<SizeT>(size - produced);
    if (!s.Run(src, &in, reinterpret_cast<uint8_t*>(out.data()) + produced, &given)) return false;
    src += in;
    src_left -= in;
    produced += static_cast<int64_t>(given);
    if (produced < size || size == limit) break;
  }
  if (produced != head.output_size || src_left != 0 || s.ended != head.last()) return false;
  out.SetLengthForOverwrite(head.output_size);
  s.spent = false;
  return true;
}

bool SolidGroupDecoder::DecodeOpen(const uint8_t* props, const uint8_t* stream, int64_t length,
                                   String* out, bool* ended) {
  State& s = *state_;
  if (props && !s.Start(props)) return false;
  if (!s.allocated || s.spent) return false;
  uint8_t buffer[1 << 16];
  for (;;) {
    SizeT src_length = static_cast<SizeT>(length);
    SizeT produced = sizeof buffer;
    if (!s.Run(stream, &src_length, buffer, &produced)) return false;
    out->Append(reinterpret_cast<const char*>(buffer), static_cast<int32_t>(produced));
    stream += src_length;
    length -= static_cast<int64_t>(src_length);
    // A completely filled buffer may leave output pending in the decoder, so the loop goes round
    // again even without input left.
    if (produced < sizeof buffer && (length == 0 || s.ended || produced == 0)) break;
  }
  *ended = s.ended;
  return length == 0;
}

}  // namespace tess
