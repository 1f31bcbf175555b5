// Decodes arbitrary bytes as a packed block, both in place and into an exact buffer,
// and checks that the two forms agree and that a failure leaves the input untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/string.h"
#include "package/packed_block.h"

namespace {
// Large enough for every shape of stream, small enough that a block announcing a huge
// output does not spend the run on allocating it.
constexpr int64_t kFuzzMaxOutput = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  tess::String buffer(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  const bool ok = tess::DecodePackedBlock(buffer, kFuzzMaxOutput);
  if (!ok && (static_cast<size_t>(buffer.length()) != size ||
              (size > 0 && std::memcmp(buffer.data(), data, size) != 0))) {
    std::abort();  // a failed decode changed the caller's buffer
  }

  int32_t out_size = -1;
  if (!tess::PackedBlockOutputSize(data, size, kFuzzMaxOutput, &out_size)) {
    if (ok) std::abort();
    return 0;
  }
  std::vector<uint8_t> out(static_cast<size_t>(out_size));
  const bool ok_into = tess::DecodePackedBlockInto(data, size, out.data(), out.size());
  if (ok_into != ok) std::abort();
  if (ok && (buffer.length() != out_size ||
             (out_size > 0 && std::memcmp(buffer.data(), out.data(), out.size()) != 0))) {
    std::abort();
  }
  return 0;
}
