// Turns a fatal stop into an exception that a test can catch and read.
#pragma once

#include <string>

#include "core/fatal.h"
#include "core/string.h"

namespace tess::testing {

struct FatalStopped {
  std::string text;
};

// While it lives, every fatal stop throws FatalStopped with the stop's text.
class FatalCatcher {
 public:
  FatalCatcher() {
    ResetFatalStateForTesting();
    SetFatalCallback([](const String& text) { throw FatalStopped{text.str()}; });
  }
  ~FatalCatcher() {
    SetFatalCallback(nullptr);
    ResetFatalStateForTesting();
  }
  FatalCatcher(const FatalCatcher&) = delete;
  FatalCatcher& operator=(const FatalCatcher&) = delete;
};

// The text of the fatal stop that f causes, or "(no stop)".
template <typename F>
std::string FatalTextOf(F&& f) {
  FatalCatcher catcher;
  try {
    f();
  } catch (const FatalStopped& stop) {
    return stop.text;
  }
  return "(no stop)";
}

}  // namespace tess::testing
