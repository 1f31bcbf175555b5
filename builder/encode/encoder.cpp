#include "builder/encode/encoder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace tess {

std::vector<uint8_t> EncodePackedBlock(std::span<const uint8_t> data, CompressionLevel level) {
  return level == CompressionLevel::kBest ? encoder::EncodeBest(data) : encoder::EncodeFast(data);
}

std::vector<std::vector<uint8_t>> EncodeBlocksInParallel(
    const std::vector<std::span<const uint8_t>>& blocks, CompressionLevel level, unsigned threads) {
  std::vector<std::vector<uint8_t>> results(blocks.size());
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, blocks.size()));

  // Workers take the next block index from a shared counter and store each result in
  // its own slot, so the order of completion cannot change the output.
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> errors(blocks.size());
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < blocks.size();) {
      try {
        results[i] = EncodePackedBlock(blocks[i], level);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
  }
  // The first failing block in input order is reported, whatever thread met it first.
  for (auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  return results;
}

}  // namespace tess
