// The C++ library's own failure calls, for the engine executable only.
//
// The library's headers report a container grown past its limit, a bad index, an empty
// function call or a failed thread start through these calls, which in the library
// throw exceptions of its own classes. The library defines them all in one object, which
// links in every one of its exception classes and two complete instantiations of its
// string class: about 80 KB of an engine that needs none of it. The engine is built
// without exceptions, so these end the run instead: a request too large to allocate at
// the out-of-memory stop, every other one (a broken assumption of the engine) with the
// abort that an uncaught exception ended in before.
#include <bits/functexcept.h>

#include <cstdlib>

#include "core/memory.h"

namespace std {

void __throw_bad_alloc() { tess::OutOfMemoryStop(0); }
void __throw_bad_array_new_length() { tess::OutOfMemoryStop(0); }
void __throw_length_error(const char*) { tess::OutOfMemoryStop(0); }
void __throw_bad_function_call() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_system_error(int) { std::abort(); }

}  // namespace std
