// The allocator behind String buffers. It never returns failure: memory exhaustion
// runs the release handlers and, when nothing can be freed, ends in the fatal path.
#pragma once

#include <cstddef>

namespace tess {

// Reallocates block (null for a new one) to size bytes.
void* ReallocateBlock(void* block, size_t size);
void FreeBlock(void* block);

}  // namespace tess
