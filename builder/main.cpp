// tessellon: the package builder's command line (builder/command_line.h).
#include <iostream>
#include <string>
#include <vector>

#include "builder/commands/command_line.h"
#include "builder/platform/console.h"

int main(int argc, char** argv) {
  tess::builder::PrepareConsoleStreams();
  const std::vector<std::string> args = tess::builder::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  // The pointers borrow the strings' own buffers, so args must outlive the call below and must not
  // be changed once this loop has started.
  for (const std::string& a : args) pointers.push_back(a.c_str());
  return tess::builder::RunCommandLine(static_cast<int>(pointers.size()), pointers.data(),
                                       std::cout, std::cerr);
}
