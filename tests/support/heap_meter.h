// Counts the heap a piece of code holds: the most bytes and blocks live at once, above
// what was live when counting began, and the blocks allocated in all. It counts through
// the address sanitizer's allocation hooks, so every allocation of every thread is seen
// (String blocks, containers, worker threads); without the sanitizer it cannot count and
// available() is false.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define TESS_HEAP_METER 1
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#else
#define TESS_HEAP_METER 0
#endif

namespace tess::testing {

struct HeapUse {
  int64_t peak_bytes = 0;   // the most bytes live at once
  int64_t peak_blocks = 0;  // the most blocks live at once
  int64_t allocations = 0;  // blocks allocated in all
};

namespace heap_meter_detail {

struct State {
  std::atomic<bool> on{false};
  std::atomic<int64_t> bytes{0}, blocks{0}, peak_bytes{0}, peak_blocks{0}, allocations{0};
};
// Constant-initialised, so the hooks may run before any constructor has.
inline State state;

inline void Raise(std::atomic<int64_t>& peak, int64_t now) {
  int64_t seen = peak;
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

#if TESS_HEAP_METER
inline void OnMalloc(const volatile void*, size_t size) {
  if (!state.on) return;
  ++state.allocations;
  Raise(state.peak_bytes, state.bytes += static_cast<int64_t>(size));
  Raise(state.peak_blocks, ++state.blocks);
}
// Blocks allocated before counting began lower the count below its start; the peaks
// are unaffected by them.
inline void OnFree(const volatile void* p) {
  if (!state.on || !p) return;
  state.bytes -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
  --state.blocks;
}
#endif

}  // namespace heap_meter_detail

class HeapMeter {
 public:
  static bool available() { return TESS_HEAP_METER != 0; }

  // Counts from here on (one meter at a time).
  HeapMeter() {
    heap_meter_detail::State& s = heap_meter_detail::state;
#if TESS_HEAP_METER
    static const int installed = __sanitizer_install_malloc_and_free_hooks(
        &heap_meter_detail::OnMalloc, &heap_meter_detail::OnFree);
    (void)installed;
#endif
    s.bytes = s.blocks = s.peak_bytes = s.peak_blocks = s.allocations = 0;
    s.on = true;
  }
  ~HeapMeter() { heap_meter_detail::state.on = false; }
  HeapMeter(const HeapMeter&) = delete;
  HeapMeter& operator=(const HeapMeter&) = delete;

  HeapUse use() const {
    const heap_meter_detail::State& s = heap_meter_detail::state;
    return {s.peak_bytes, s.peak_blocks, s.allocations};
  }
};

}  // namespace tess::testing
