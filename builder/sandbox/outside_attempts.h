// What an installer run by `tessellon test` tried beyond its prefix, as far as the
// step's log shows it: Wine's traces of the programs it starts (the process channel)
// and of the files it could not open (the file channel's warnings), and the files the
// step found written into the sandbox's own throw-away folders. Only Wine's paths and
// the step's findings show here: a program that reaches Linux without Wine's calls
// (its own system calls, or what a Linux program it started does) leaves no line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess::builder {

struct OutsideAttempt {
  // "program": a Linux program (or one on another drive) started, what = its command
  // line; "refused": a file outside the prefix that could not be opened or made, what
  // = its path and why; "wrote": a file written into the sandbox's /tmp, /run or
  // /dev/shm, gone with the sandbox, what = its path.
  std::string kind;
  std::string what;
  bool operator==(const OutsideAttempt&) const = default;
};

// The attempts in a step's log, each once, in the order they came; control
// characters shown as \xNN.
std::vector<OutsideAttempt> FindOutsideAttempts(std::string_view log);

// Whether a Windows path (as a program gives it, or its NT form) leaves the prefix's
// C: drive: another drive letter, "\\?\unix\..." and "\??\unix\..." (the host's own
// paths), or a network share. Relative paths and devices ("\\.\pipe\x", "CONOUT$")
// stay.
bool LeavesPrefix(const std::string& path);

// A string as Wine's traces print it (L"..." with \\, \", \n and \xNNNN escapes), from
// its opening quote: the text in UTF-8, and where it ends in *end.
std::string WineTraceString(std::string_view line, size_t quote, size_t* end);

}  // namespace tess::builder
