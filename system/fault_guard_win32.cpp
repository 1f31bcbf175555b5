// The guard is a structured-exception frame of its own on the thread's frame list: a
// fault that no frame inside the step handles reaches it before the process's
// unhandled-exception filter, and it jumps back to where the step was called.
#include <windows.h>

#include "system/fault_guard.h"

namespace tess {

#if defined(__i386__)

namespace {

struct GuardFrame {
  EXCEPTION_REGISTRATION_RECORD record;  // first: the handler gets its address
  void* resume[5];                       // __builtin_setjmp's buffer
};

// The head of the thread's frame list, the first word of its thread block.
EXCEPTION_REGISTRATION_RECORD* FrameList() {
  EXCEPTION_REGISTRATION_RECORD* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
void SetFrameList(EXCEPTION_REGISTRATION_RECORD* head) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// Faults and errors end the step; warnings and information (a breakpoint, a debugger's
// notice) are left to the frames further out.
bool EndsTheStep(DWORD code) {
  return (code & 0xC0000000u) == 0xC0000000u || code == EXCEPTION_DATATYPE_MISALIGNMENT;
}

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT*,
                                           void*) {
  if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
    return ExceptionContinueSearch;
  }
  if (!EndsTheStep(exception->ExceptionCode)) return ExceptionContinueSearch;
  GuardFrame* guard = static_cast<GuardFrame*>(frame);
  // The frames inside the step and the dispatcher's own are dropped with the stack
  // they live on.
  SetFrameList(guard->record.Next);
  __builtin_longjmp(guard->resume, 1);
}

}  // namespace

bool RunGuarded(void (*step)(void* argument), void* argument) {
  GuardFrame guard;
  guard.record.Next = FrameList();
  guard.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(GuardHandler);
  bool completed = false;
  if (__builtin_setjmp(guard.resume) == 0) {
    SetFrameList(&guard.record);
    step(argument);
    completed = true;
  }
  SetFrameList(guard.record.Next);
  return completed;
}

#else

bool RunGuarded(void (*step)(void* argument), void* argument) {
  step(argument);
  return true;
}

#endif

}  // namespace tess
