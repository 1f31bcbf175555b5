// The unhandled-exception filter: captures the record and runs the crash routine.
#include <windows.h>

#include "crash/crash_handler.h"

namespace tess {
namespace {

CrashRoutine g_routine = nullptr;
volatile LONG g_routine_running = 0;
constexpr int kMaxExcludedThreads = 4;
volatile LONG g_excluded_count = 0;
DWORD g_excluded_threads[kMaxExcludedThreads] = {};

bool IsExcludedThread(DWORD id) {
  LONG count = g_excluded_count;
  for (LONG i = 0; i < count && i < kMaxExcludedThreads; ++i) {
    if (g_excluded_threads[i] == id) return true;
  }
  return false;
}

CrashRecord CaptureRecord(const EXCEPTION_POINTERS* pointers) {
  CrashRecord record;
  const EXCEPTION_RECORD* e = pointers->ExceptionRecord;
  record.code = e->ExceptionCode;
  record.address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e->ExceptionAddress));
  record.continuable = (e->ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0;
  if (e->ExceptionCode == kAccessViolation) {
    record.access_kind_known = e->NumberParameters >= 1;
    record.access_was_write = record.access_kind_known && e->ExceptionInformation[0] != 0;
    record.access_address_known = e->NumberParameters >= 2;
    if (record.access_address_known) {
      record.access_address = static_cast<uint32_t>(e->ExceptionInformation[1]);
    }
  }
  const CONTEXT* c = pointers->ContextRecord;
  CrashRegisters& r = record.registers;
  r.EFlags = c->EFlags;
  r.EAX = c->Eax;
  r.EBX = c->Ebx;
  r.ECX = c->Ecx;
  r.EDX = c->Edx;
  r.EDI = c->Edi;
  r.ESI = c->Esi;
  r.EIP = c->Eip;
  r.EBP = c->Ebp;
  r.ESP = c->Esp;
  r.CS = c->SegCs;
  r.DS = c->SegDs;
  r.ES = c->SegEs;
  r.FS = c->SegFs;
  r.GS = c->SegGs;
  r.SS = c->SegSs;
  return record;
}

struct RoutineCall {
  CrashRecord record;
  EXCEPTION_POINTERS* pointers;
  bool sent = false;
};

DWORD WINAPI RunRoutineThread(void* parameter) {
  RoutineCall* call = static_cast<RoutineCall*>(parameter);
  call->sent = g_routine(call->record, call->pointers);
  return 0;
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (IsPassedOnException(code)) return EXCEPTION_CONTINUE_SEARCH;
  if (IsExcludedThread(GetCurrentThreadId())) return EXCEPTION_EXECUTE_HANDLER;
  if (!g_routine) return EXCEPTION_CONTINUE_SEARCH;
  if (InterlockedCompareExchange(&g_routine_running, 1, 0) != 0) {
    // A crash while the report of the first one is being made: the process state is
    // beyond trusting, so it ends here, without a second dialog.
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
  }
  RoutineCall call{CaptureRecord(pointers), pointers};
  call.record.thread_id = GetCurrentThreadId();
  // The routine runs on a thread of its own with a fresh stack while this one waits:
  // after a stack overflow the faulting stack has no room left, and an exception
  // inside the routine then reaches this filter again as a new unhandled exception
  // (which the running mark turns into the end of the process) instead of being
  // dispatched inside the filter.
  HANDLE thread = CreateThread(nullptr, 1 << 20, RunRoutineThread, &call, 0, nullptr);
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  } else {
    RunRoutineThread(&call);
  }
  InterlockedExchange(&g_routine_running, 0);
  return call.sent ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallCrashHandler(CrashRoutine routine) {
  g_routine = routine;
  SetUnhandledExceptionFilter(CrashFilter);
}

void ExcludeThreadFromCrashReports(uint32_t thread_id) {
  LONG slot = InterlockedIncrement(&g_excluded_count) - 1;
  if (slot < kMaxExcludedThreads) g_excluded_threads[slot] = thread_id;
}

}  // namespace tess
