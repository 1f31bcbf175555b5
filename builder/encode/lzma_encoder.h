// One raw LZMA stream with its end mark, from the LZMA encoder compiled into the
// builder from its C sources. Every platform compiles the same code, so the builder on
// Linux and on Windows write the same bytes for the same input and settings.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace tess::builder {

struct LzmaEncoderSettings {
  uint32_t dictionary = 16u << 20;
  int lc = 3, lp = 0, pb = 2;
  int nice_length = 273;  // 5..273
  uint32_t match_depth = 512;
};

// Encodes input into *stream and writes the 5 property bytes the decoder starts from.
// Adds every input byte taken by the encoder to *done as it goes (progress from
// another thread). Throws BuildError when the encoder fails (memory, settings).
void EncodeRawLzma(std::span<const uint8_t> input, const LzmaEncoderSettings& settings,
                   uint8_t properties[5], std::vector<uint8_t>* stream, std::atomic<int64_t>* done);

}  // namespace tess::builder
