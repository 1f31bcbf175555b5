#include "builder/encode/lzma_encoder.h"

#include <LzmaEnc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/output/build_error.h"

namespace tess::builder {
namespace {

// The encoder's allocator and streams are C structs whose first member is the function
// table; the extra members after it are what the callbacks work on.
void* Allocate(void*, size_t size) { return size ? std::malloc(size) : nullptr; }
void Release(void*, void* address) { std::free(address); }
ISzAlloc g_alloc = {Allocate, Release};

// Input from memory, one slice per call; counts what the encoder took.
constexpr size_t kReadSlice = 1 << 20;

struct MemoryInput {
  ISeqInStream vt;
  std::span<const uint8_t> data;
  size_t at = 0;
  std::atomic<int64_t>* done = nullptr;
};

SRes ReadInput(void* p, void* buffer, size_t* size) {
  MemoryInput* in = static_cast<MemoryInput*>(p);
  const size_t n = std::min({*size, kReadSlice, in->data.size() - in->at});
  std::memcpy(buffer, in->data.data() + in->at, n);
  in->at += n;
  *size = n;
  if (in->done) in->done->fetch_add(static_cast<int64_t>(n));
  return SZ_OK;
}

struct VectorOutput {
  ISeqOutStream vt;
  std::vector<uint8_t>* out = nullptr;
};

size_t WriteOutput(void* p, const void* buffer, size_t size) {
  VectorOutput* o = static_cast<VectorOutput*>(p);
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  o->out->insert(o->out->end(), bytes, bytes + size);
  return size;
}

std::string Failure(SRes code) {
  switch (code) {
    case SZ_ERROR_MEM:
      return "the LZMA encoder ran out of memory";
    case SZ_ERROR_PARAM:
      return "the LZMA encoder refused its settings";
    default:
      return "the LZMA encoder failed (code " + std::to_string(code) + ")";
  }
}

}  // namespace

void EncodeRawLzma(std::span<const uint8_t> input, const LzmaEncoderSettings& settings,
                   uint8_t properties[5], std::vector<uint8_t>* stream,
                   std::atomic<int64_t>* done) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = 9;
  props.dictSize = settings.dictionary;
  props.lc = settings.lc;
  props.lp = settings.lp;
  props.pb = settings.pb;
  props.algo = 1;  // the optimising parser
  props.fb = settings.nice_length;
  props.btMode = 1;  // binary-tree match finder, 4-byte hashes
  props.numHashBytes = 4;
  props.mc = settings.match_depth;
  props.writeEndMark = 1;  // the decoder learns the group's end from the stream
  props.numThreads = 1;    // groups run in parallel; each encoder stays single-threaded

  CLzmaEncHandle encoder = LzmaEnc_Create(&g_alloc);
  if (!encoder) throw BuildError(Failure(SZ_ERROR_MEM));
  SizeT props_size = 5;
  SRes code = LzmaEnc_SetProps(encoder, &props);
  if (code == SZ_OK) code = LzmaEnc_WriteProperties(encoder, properties, &props_size);
  if (code == SZ_OK && props_size != 5) code = SZ_ERROR_PARAM;
  if (code == SZ_OK) {
    MemoryInput in{{ReadInput}, input, 0, done};
    VectorOutput out{{WriteOutput}, stream};
    stream->clear();
    stream->reserve(input.size() / 4 + 4096);
    code = LzmaEnc_Encode(encoder, &out.vt, &in.vt, nullptr, &g_alloc, &g_alloc);
  }
  LzmaEnc_Destroy(encoder, &g_alloc, &g_alloc);
  if (code != SZ_OK) throw BuildError(Failure(code));
}

}  // namespace tess::builder
