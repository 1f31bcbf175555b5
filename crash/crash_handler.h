// The engine's filter for exceptions that escape every handler.
//
// The filter captures the exception into a CrashRecord and calls the crash routine
// that the program registered (the installer's routine writes the report into the
// log and shows the report dialog). A crash inside the routine ends the process with
// exit code 1 at once: there is no second report and no second dialog.
#pragma once

#include <cstdint>

#include "crash/crash_record.h"

namespace tess {

// The routine gets the record and the raw exception pointers (for the stack walk); it
// returns true when a report was sent.
using CrashRoutine = bool (*)(const CrashRecord& record, void* exception_pointers);

// Registers the filter with the system and the routine it calls. On the host build,
// where nothing is filtered, it only keeps the routine.
void InstallCrashHandler(CrashRoutine routine);

// Threads whose exceptions their own handlers end: the filter lets them go without a
// report. At most a few; further ones are ignored.
void ExcludeThreadFromCrashReports(uint32_t thread_id);

// Test builds of the engine can fail on purpose at named points (the phases, and
// "crash handler" inside the crash routine) so that the real filter, report and
// dialog can be exercised. The shipped engine registers no hook, so these calls do
// nothing there.
using ForcedCrashHook = void (*)(const char* point);
void SetForcedCrashHook(ForcedCrashHook hook);
void ForcedCrashPoint(const char* point);

}  // namespace tess
