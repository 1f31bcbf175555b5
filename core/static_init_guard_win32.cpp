// The guard of function-local statics, for the engine.
//
// The compiler makes the first use of a function-local static call these, so that two
// threads never initialise one static twice. The library's own versions wait on a
// POSIX mutex and condition, which links the whole winpthread library into the engine;
// these need only interlocked operations. A build with exceptions (the builder for
// Windows) keeps the library's, which also handle an initialiser that throws.
//
// The guard is 64 bits. Its first byte is the "initialised" flag that the compiler's own
// inline test reads; the second 32-bit word holds the id of the thread that initialises
// the static, 0 while none does.
#ifndef __cpp_exceptions

#include <windows.h>

#include "core/fatal.h"

namespace {

bool Initialised(long long* guard) {
  return __atomic_load_n(reinterpret_cast<char*>(guard), __ATOMIC_ACQUIRE) != 0;
}

volatile LONG* Owner(long long* guard) { return reinterpret_cast<volatile LONG*>(guard) + 1; }

}  // namespace

extern "C" {

// 1: the caller initialises the static and then calls __cxa_guard_release; 0: another
// thread has done it already.
int __cxa_guard_acquire(long long* guard) {
  if (Initialised(guard)) return 0;
  const LONG me = static_cast<LONG>(GetCurrentThreadId());
  for (;;) {
    const LONG owner = InterlockedCompareExchange(Owner(guard), me, 0);
    if (owner == 0) {
      // Another thread may have finished between the test above and taking the guard.
      if (Initialised(guard)) {
        InterlockedExchange(Owner(guard), 0);
        return 0;
      }
      return 1;
    }
    // The static's own initialiser reached it again: it can never finish.
    if (owner == me) tess::Assert("static_init", __LINE__);
    // Initialisers are short; let the owner run.
    SwitchToThread();
    if (Initialised(guard)) return 0;
  }
}

void __cxa_guard_release(long long* guard) {
  __atomic_store_n(reinterpret_cast<char*>(guard), 1, __ATOMIC_RELEASE);
  InterlockedExchange(Owner(guard), 0);
}

// Without exceptions an initialiser cannot fail half-way; this is here for the ABI.
void __cxa_guard_abort(long long* guard) { InterlockedExchange(Owner(guard), 0); }

}  // extern "C"

#endif  // __cpp_exceptions
