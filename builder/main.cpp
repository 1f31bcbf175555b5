// tessellon: the package builder's command line (builder/command_line.h).
#include <iostream>

#include "builder/command_line.h"

int main(int argc, char** argv) {
  return tess::builder::RunCommandLine(argc, argv, std::cout, std::cerr);
}
