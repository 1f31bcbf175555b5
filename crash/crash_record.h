// What the exception filter captures before the report is built: the exception and
// the processor state of the faulting thread, as plain data.
#pragma once

#include <cstdint>

namespace tess {

inline constexpr uint32_t kAccessViolation = 0xC0000005;
inline constexpr uint32_t kBreakpoint = 0x80000003;
inline constexpr uint32_t kSingleStep = 0x80000004;
inline constexpr uint32_t kNoncontinuable = 0xC0000025;
inline constexpr uint32_t kStackOverflow = 0xC00000FD;
inline constexpr uint32_t kCppException = 0xE06D7363;

struct CrashRegisters {
  uint32_t EFlags = 0, EAX = 0, EBX = 0, ECX = 0, EDX = 0, EDI = 0, ESI = 0, EIP = 0, EBP = 0,
           ESP = 0, CS = 0, DS = 0, ES = 0, FS = 0, GS = 0, SS = 0;
};

struct CrashRecord {
  uint32_t code = 0;
  uint32_t address = 0;
  bool continuable = true;
  // Access violations: whether the access was a write (known with at least one
  // exception parameter) and the address accessed (known with at least two).
  bool access_kind_known = false;
  bool access_was_write = false;
  bool access_address_known = false;
  uint32_t access_address = 0;
  CrashRegisters registers;
  uint32_t thread_id = 0;  // the faulting thread
};

// The report's name for an exception code; "" for codes without one.
const char* ExceptionName(uint32_t code);

// Exceptions the filter hands on at once: debugger events, a second exception during
// unwinding and the compiler's own C++ exceptions.
bool IsPassedOnException(uint32_t code);

}  // namespace tess
