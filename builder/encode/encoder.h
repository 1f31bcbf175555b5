// The packed-block encoder of the builder.
//
// Two levels: kFast parses greedily from hash chains; kBest finds matches with a binary
// tree over the whole block and chooses tokens by their exact price in bits. Every
// block is independent, so a list of blocks is encoded on several threads; the output
// depends only on the input bytes and the level, never on timing or thread count.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tess {

enum class CompressionLevel { kFast, kBest };

// Encodes data as one packed block (head included). Throws std::length_error for data
// larger than a packed block can announce.
std::vector<uint8_t> EncodePackedBlock(std::span<const uint8_t> data, CompressionLevel level);

// Encodes each block independently on up to `threads` threads (0: one per core) and
// returns the results in input order. An exception thrown while encoding one block is
// rethrown here after all threads have stopped.
std::vector<std::vector<uint8_t>> EncodeBlocksInParallel(
    const std::vector<std::span<const uint8_t>>& blocks, CompressionLevel level, unsigned threads);

namespace encoder {
std::vector<uint8_t> EncodeFast(std::span<const uint8_t> data);
std::vector<uint8_t> EncodeBest(std::span<const uint8_t> data);
}  // namespace encoder

}  // namespace tess
