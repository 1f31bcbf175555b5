// The C++ library's own failure calls, for the engine executable only.
//
// The library reports a container grown past its limit, a bad index, an empty function
// call or a failed thread start by throwing exceptions of its own classes. The engine
// catches none of them, so each of those throws ends in std::terminate. The library
// defines all these calls in one object, which links in every one of its exception
// classes and two complete instantiations of its string class: about 80 KB of an
// engine that needs none of it. These definitions take their place and throw the one
// exception the engine already uses, std::bad_alloc, which is caught and not caught in
// exactly the same places, so every run ends as it did.
#include <bits/functexcept.h>

#include <new>

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_alloc(); }
void __throw_bad_function_call() { throw bad_alloc(); }
void __throw_length_error(const char*) { throw bad_alloc(); }
void __throw_logic_error(const char*) { throw bad_alloc(); }
void __throw_out_of_range_fmt(const char*, ...) { throw bad_alloc(); }
void __throw_system_error(int) { throw bad_alloc(); }

}  // namespace std
