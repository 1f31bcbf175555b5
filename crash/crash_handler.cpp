/*
 * Keeps one process-wide hook and passes it each named point; without a hook, nothing happens.
 */
#include "crash/crash_handler.h"

namespace tess {
namespace {

ForcedCrashHook g_forced_crash_hook = nullptr;

}  // namespace

void SetForcedCrashHook(ForcedCrashHook hook) { g_forced_crash_hook = hook; }

void ForcedCrashPoint(const char* point) {
  if (g_forced_crash_hook) g_forced_crash_hook(point);
}

}  // namespace tess
