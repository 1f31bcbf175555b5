// Lets a test run code up to a fatal stop and read the stop's text.
//
// A fatal stop never returns: in the engine it ends the process. A test needs control
// back, with the state that the stopped code left. Where the build has exceptions (the
// native build), the stop throws an exception that FatalTextOf catches; the code on the
// way cleans up as an exception leaves it. The Windows build, like the engine, has no
// exceptions: there the stop jumps straight back into FatalTextOf, and what the stopped
// code held stays as it was at the stop, as in a real stop.
#pragma once

#include <string>

#include "core/fatal.h"
#include "core/string.h"

#ifdef __cpp_exceptions
namespace tess::testing::detail {

struct FatalStopped {
  std::string text;
};

[[noreturn]] inline void LeaveByException(const String& text) { throw FatalStopped{text.str()}; }

}  // namespace tess::testing::detail
#else
#include <csetjmp>

namespace tess::testing::detail {

inline std::jmp_buf* g_return_point = nullptr;
inline std::string g_stop_text;

[[noreturn]] inline void LeaveByJump(const String& text) {
  g_stop_text = text.str();
  std::longjmp(*g_return_point, 1);
}

}  // namespace tess::testing::detail
#endif

namespace tess::testing {

// The text of the fatal stop that f causes, or "(no stop)". The fatal state is clear
// before f runs and after it.
template <typename F>
std::string FatalTextOf(F&& f) {
  ResetFatalStateForTesting();
  std::string text = "(no stop)";
#ifdef __cpp_exceptions
  SetFatalCallback(detail::LeaveByException);
  try {
    f();
  } catch (const detail::FatalStopped& stop) {
    text = stop.text;
  }
#else
  std::jmp_buf return_point;
  std::jmp_buf* const outer = detail::g_return_point;
  detail::g_return_point = &return_point;
  SetFatalCallback(detail::LeaveByJump);
  if (setjmp(return_point) == 0) {
    f();
  } else {
    text = detail::g_stop_text;
  }
  detail::g_return_point = outer;
#endif
  SetFatalCallback(nullptr);
  ResetFatalStateForTesting();
  return text;
}

}  // namespace tess::testing
