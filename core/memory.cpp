#include "core/memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/containers.h"
#include "core/fatal.h"

namespace tess {
namespace {

constexpr int kAllocationAttempts = 100;
constexpr int32_t kReleasePassLimit = 50000;
// The size the last report names when one allocation has used up its attempts.
constexpr size_t kGaveUpSize = 1234567;
constexpr int kReportLimit = 2052;

BlockAllocator g_allocator = nullptr;
bool g_installed = false;
bool g_exhausted = false;
bool g_in_handler = false;
int32_t g_release_passes = 0;
const char* g_advice = "Make sure the hard drive is not full.";

// Created once and never destroyed, so handlers that outlive static destruction can
// still unregister.
HashSet<ReleaseHandler*>& Handlers() {
  static auto* handlers = new HashSet<ReleaseHandler*>(50);
  return *handlers;
}

void ClearReleaseHandlers() { Handlers().Clear(); }

void NewHandler() { OutOfMemoryHandler(0); }

// Marks the handler as running; an allocation that fails while it runs (in a release
// handler or in the report) is not retried but fails at once.
class HandlerScope {
 public:
  HandlerScope() { g_in_handler = true; }
  ~HandlerScope() { g_in_handler = false; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
};

}  // namespace

void* ReallocateBlock(void* block, size_t size) {
  if (size == 0) size = 1;
  for (int attempt = 0;; ++attempt) {
    void* p = g_allocator ? g_allocator(block, size) : std::realloc(block, size);
    if (p) return p;
    if (attempt == kAllocationAttempts - 1) ClearReleaseHandlers();
    if (!g_installed || !OutOfMemoryHandler(size) || attempt + 1 >= kAllocationAttempts) break;
  }
  // Nothing more can be freed: the list is emptied and the report goes out.
  ClearReleaseHandlers();
  OutOfMemoryStop(kGaveUpSize);
}

// A test allocator hands out blocks of the C library too, so both free the same way.
void FreeBlock(void* block) { std::free(block); }

ReleaseHandler::ReleaseHandler() { RegisterReleaseHandler(this); }
ReleaseHandler::~ReleaseHandler() { UnregisterReleaseHandler(this); }

void RegisterReleaseHandler(ReleaseHandler* handler) {
  if (handler) Handlers().Add(handler);
}
void UnregisterReleaseHandler(ReleaseHandler* handler) { Handlers().Remove(handler); }
int32_t ReleaseHandlerCount() { return Handlers().Count(); }

const char* OutOfMemoryAdvice() { return g_advice; }
void SetOutOfMemoryAdvice(const char* advice) { g_advice = advice ? advice : ""; }

void InstallOutOfMemoryHandler() {
  Handlers();  // the set exists before memory runs out
  g_installed = true;
  std::set_new_handler(NewHandler);
}

bool MemoryExhausted() { return g_exhausted; }
int32_t ReleasePassCount() { return g_release_passes; }

void SetBlockAllocatorForTesting(BlockAllocator allocator) { g_allocator = allocator; }

void ResetOutOfMemoryStateForTesting() {
  g_exhausted = false;
  g_in_handler = false;
  g_release_passes = 0;
}

String OutOfMemoryReport(size_t size, const uint32_t* words, int count) {
  // Bounded formatting into the report's fixed size; a long advice text is cut.
  char report[kReportLimit + 1];
  int used = std::snprintf(
      report, sizeof report,
      "%s.\r\nAdvice: %s\r\nRequested size = %u (0x%08X)\r\n\r\nStack contents:", "Out Of Memory",
      g_advice, static_cast<unsigned>(size), static_cast<unsigned>(size));
  if (used < 0) used = 0;
  for (int i = 0; i < count && used < kReportLimit; ++i) {
    int n = std::snprintf(report + used, sizeof report - static_cast<size_t>(used), "%c%08X",
                          i % 8 == 0 ? '\r' : ' ', static_cast<unsigned>(words[i]));
    if (n < 0) break;
    used += n;
  }
  if (used > kReportLimit) used = kReportLimit;
  return String(report, used);
}

bool OutOfMemoryHandler(size_t size) {
  // An allocation that fails while a pass or the report is under way cannot be served:
  // retrying it would recurse into this handler without end, and there is no memory for
  // another report.
  if (g_in_handler) EndProcessAtOnce();
  {
    HandlerScope scope;
    g_exhausted = true;
    if (++g_release_passes <= kReleasePassLimit) {
      // A handler that could not free anything says so by returning false.
      bool freed = false;
      Handlers().ForEach([&](ReleaseHandler* handler) {
        if (handler->Release()) freed = true;
      });
      if (freed) return true;
    }
  }
  OutOfMemoryStop(size);
}

void OutOfMemoryStop(size_t size) {
  if (g_in_handler) EndProcessAtOnce();
  // The stack words of the report, kept out of the frame they describe.
  static uint32_t stack_words[kOutOfMemoryStackWords];
  String report;
  {
    HandlerScope scope;
    // The markers let a reader find where the dump starts.
    volatile uint32_t markers[2] = {kStackMarker1, kStackMarker2};
    ReadStackWords(const_cast<const uint32_t*>(markers), stack_words, kOutOfMemoryStackWords);
    report = OutOfMemoryReport(size, stack_words, kOutOfMemoryStackWords);
  }
  // Outside the scope: should the error box itself run out of memory, the nested
  // report meets the fatal stop under way and the process ends at once.
  FatalStop(report);
}

}  // namespace tess
