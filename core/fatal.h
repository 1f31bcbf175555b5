// The fatal-stop path: every unrecoverable failure of a run ends here.
//
// FatalStop shows the text through the registered callback (the engine registers its
// error box, which then ends the run) and ends the process with exit code 1 when the
// callback returns. A second fatal stop while one is under way ends the process at
// once, without a second box.
#pragma once

#include <cstdint>

namespace tess {

class String;

using FatalCallback = void (*)(const String& text);
using ProcessExit = void (*)(int code);
// Returns the current language's text for the corrupt-installer message, or an empty
// String when no language table has been read yet.
using CorruptTextProvider = String (*)();

void SetFatalCallback(FatalCallback callback);
// How the process ends; the default is the C library's immediate exit.
void SetProcessExit(ProcessExit exit);
void SetCorruptTextProvider(CorruptTextProvider provider);

[[noreturn]] void FatalStop(const String& text);
// Formats with a bounded call into 4,096 bytes (the text is cut at 4,095) and stops.
// The format is one of the engine's own literals.
[[noreturn]] void FatalPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A broken internal assumption: stops with "Internal Fatal Error", the source module
// (nv_core, nv_thread, Dud, ...) and the line.
[[noreturn]] void Assert(const char* module, int line);
// Stops with the corrupt-installer text and the code that names the failed check.
[[noreturn]] void ReportCorrupt(int code);

// The built-in English corrupt-installer text (a format with one %d).
extern const char kCorruptInstallerText[];

// Ends the process with exit code 1 at once, without a box: for a failure that leaves
// no memory to show one.
[[noreturn]] void EndProcessAtOnce();

bool FatalStopUnderWay();
// Test support: clears the fatal flag so that one process can run several stops.
void ResetFatalStateForTesting();

}  // namespace tess
