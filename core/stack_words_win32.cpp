#include <windows.h>

#include <cstdint>

#include "core/memory.h"

namespace tess {

void ReadStackWords(const void* from, uint32_t* words, int count) {
  // The committed part of a thread's stack is one region from the current page up to
  // the stack's base, so nothing beyond that region's end is read.
  uintptr_t end = 0;
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(from, &info, sizeof info) == sizeof info && info.State == MEM_COMMIT) {
    end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
  }
  auto address = reinterpret_cast<uintptr_t>(from);
  for (int i = 0; i < count; ++i, address += 4) {
    words[i] = address + 4 <= end ? *reinterpret_cast<const volatile uint32_t*>(address) : 0;
  }
}

}  // namespace tess
