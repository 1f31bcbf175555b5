#include "core/memory.h"

#include <cstdlib>
#include <new>

namespace tess {

void* ReallocateBlock(void* block, size_t size) {
  for (;;) {
    void* p = std::realloc(block, size == 0 ? 1 : size);
    if (p) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void FreeBlock(void* block) { std::free(block); }

}  // namespace tess
