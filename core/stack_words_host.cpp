#include <pthread.h>

#include <cstdint>

#include "core/memory.h"

namespace tess {

// Reads the caller's stack beyond the bounds of its own objects on purpose, so the
// address sanitizer must not check these loads.
__attribute__((no_sanitize_address)) void ReadStackWords(const void* from, uint32_t* words,
                                                         int count) {
  uintptr_t end = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0) {
      end = reinterpret_cast<uintptr_t>(base) + size;
    }
    pthread_attr_destroy(&attr);
  }
  auto address = reinterpret_cast<uintptr_t>(from);
  for (int i = 0; i < count; ++i, address += 4) {
    words[i] = address + 4 <= end ? *reinterpret_cast<const volatile uint32_t*>(address) : 0;
  }
}

}  // namespace tess
