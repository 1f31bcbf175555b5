// Gathering what the report says about the process (Windows only).
#pragma once

#include "crash/crash_record.h"
#include "crash/crash_report.h"

namespace tess {

// Modules, times, system and locale facts and the stack walk with symbols. Every fact
// that cannot be had is left out. main_thread_id is the thread that started the run.
CrashFacts GatherCrashFacts(const CrashRecord& record, uint32_t main_thread_id);

}  // namespace tess
