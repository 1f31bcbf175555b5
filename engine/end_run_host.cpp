// The native build has no windows: a run ends with the exit code alone.
#include <cstdio>
#include <cstdlib>

#include "core/string.h"
#include "engine/end_run.h"

namespace tess {

void EndRun(int exit_code) { std::exit(exit_code); }

void FatalErrorBox(const String& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  EndRun(kExitFatal);
}

}  // namespace tess
