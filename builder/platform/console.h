// The builder's console: its arguments and its output streams. On Windows the
// arguments come from the UTF-16 command line (the ANSI argv loses characters outside
// the code page) and the streams carry the same bytes as on Linux: UTF-8, "\n" line
// ends, shown as UTF-8 by a console.
#pragma once

#include <string>
#include <vector>

namespace tess::builder {

// The command line's arguments as UTF-8, the program first.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Puts stdout and stderr into the mode that writes the builder's bytes unchanged, and
// a console on them into UTF-8 for the life of the process.
void PrepareConsoleStreams();

// Whether stderr is a console or terminal that shows the progress bar (a pipe, a file
// or the null device is not).
bool StderrIsConsole();

}  // namespace tess::builder
