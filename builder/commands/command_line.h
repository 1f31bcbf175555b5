// The builder's command line: `tessellon COMMAND [OPTIONS]`. Every subcommand is one
// function in command_line.cpp that declares its options (with their checks, defaults
// and help) and the action they feed; the conventions (help, version, messages, exit
// codes) are the same for all of them.
#pragma once

#include <iosfwd>

namespace tess::builder {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // a failed build, a corrupt installer, an unreadable file
constexpr int kExitUsage = 2;    // the command line itself is wrong

// Runs one command line (argv[0] is the program); returns the exit code. Reports go to
// out, errors and usage messages to err.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tess::builder
