#include <unistd.h>

#include "builder/platform/console.h"

namespace tess::builder {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsoleStreams() {}

bool StderrIsConsole() { return isatty(STDERR_FILENO) != 0; }

}  // namespace tess::builder
