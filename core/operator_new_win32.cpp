// The engine's operator new and delete.
//
// The library's own operator new throws std::bad_alloc when the new-handler gives up,
// which would link the exception runtime into an engine built without exceptions. These
// ask the new-handler (the out-of-memory handler once the engine has installed it) until
// the block is there, and go to the out-of-memory stop when there is no handler. A build
// with exceptions (the builder for Windows) keeps the library's.
#ifndef __cpp_exceptions

#include <cstdlib>
#include <new>

#include "core/memory.h"

namespace {

// Null only when there is no handler and the caller can take a null block.
void* AllocateAskingTheHandler(std::size_t size, bool null_allowed) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = std::malloc(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) {
      if (null_allowed) return nullptr;
      tess::OutOfMemoryStop(size);
    }
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return AllocateAskingTheHandler(size, false); }
void* operator new[](std::size_t size) { return AllocateAskingTheHandler(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateAskingTheHandler(size, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateAskingTheHandler(size, true);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

#endif  // __cpp_exceptions
