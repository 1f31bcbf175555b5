// Memory exhaustion: the allocator behind String buffers, the handler that every failed
// allocation of the process calls, and the release handlers that free what they can.
//
// No caller sees a failed allocation. A failed attempt first asks the registered
// release handlers to free memory and retries; when nothing can be freed (or after 100
// attempts of one allocation, or 50,000 release passes in the process) the "Out Of
// Memory" report with a stack dump goes to the fatal path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/string.h"

namespace tess {

// Reallocates block (null for a new one) to size bytes.
void* ReallocateBlock(void* block, size_t size);
void FreeBlock(void* block);

// An object that holds memory it can give back when the process runs out. It registers
// itself while it lives. Release() must not register or unregister other handlers.
class ReleaseHandler {
 public:
  // Frees what it can; returns whether it freed anything.
  virtual bool Release() = 0;

 protected:
  ReleaseHandler();
  ~ReleaseHandler();
  ReleaseHandler(const ReleaseHandler&) = delete;
  ReleaseHandler& operator=(const ReleaseHandler&) = delete;
};

void RegisterReleaseHandler(ReleaseHandler* handler);
void UnregisterReleaseHandler(ReleaseHandler* handler);
int32_t ReleaseHandlerCount();

// The advice line of the report: "Make sure the hard drive is not full." unless set.
const char* OutOfMemoryAdvice();
void SetOutOfMemoryAdvice(const char* advice);

// Installs OutOfMemoryHandler as the process's new-handler. Call it before any other
// code of the engine runs.
void InstallOutOfMemoryHandler();

// Runs one release pass for a failed allocation of size bytes. Returns true when a
// handler freed something and the allocation should be retried; otherwise shows the
// report through the fatal path and does not return. A release handler must not
// allocate: a failure during the pass ends the process at once.
bool OutOfMemoryHandler(size_t size);

// Shows the report for a request of size bytes that cannot be served (nothing more to
// free, or longer than any block can be) through the fatal path.
[[noreturn]] void OutOfMemoryStop(size_t size);

// The report for a failed allocation of size bytes, given the 80 stack words to show
// (at most 2052 bytes).
String OutOfMemoryReport(size_t size, const uint32_t* words, int count);
constexpr int kOutOfMemoryStackWords = 80;
constexpr uint32_t kStackMarker1 = 0x11223344;
constexpr uint32_t kStackMarker2 = 0x55667788;

// Fills words with the count 32-bit values read from `from` upward on the current
// thread's stack; words beyond the stack's end read as 0.
void ReadStackWords(const void* from, uint32_t* words, int count);

// Set by the first release pass of the process.
bool MemoryExhausted();

// Test support: the function that String blocks are (re)allocated with, and a reset of
// the pass counter and the exhausted flag. The allocator's blocks must be ones that
// std::realloc and std::free accept.
using BlockAllocator = void* (*)(void* block, size_t size);
void SetBlockAllocatorForTesting(BlockAllocator allocator);  // null: the C library's
void ResetOutOfMemoryStateForTesting();
int32_t ReleasePassCount();

}  // namespace tess
