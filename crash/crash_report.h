// The crash report: the text that goes into the installation log and the report
// dialog, built from the captured record and the facts gathered about the process.
// Building it is a pure function, so every line is tested on the host; gathering the
// facts is the Windows side's job (crash_facts_win32.cpp).
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "crash/crash_record.h"

namespace tess {

// Fixed settings of the report; the vendor values come from the package.
struct ReportSettings {
  String application_name = "Tessellon Setup";
  String application_version;
  String edition = "Standard Edition";
  String vendor_name;
  String sender_address;  // empty: the report cannot be sent
  String extra_header = "X-Quillmark-Internal: 2";
  String endpoint;  // empty: the report cannot be sent

  bool CanSend() const { return !sender_address.empty() && !endpoint.empty(); }
};

struct CrashModule {
  uint32_t base = 0;
  uint32_t size = 0;
  String path;  // full path
  String name;  // file name
  bool Contains(uint32_t address) const { return address - base < size; }
};

struct CrashFrame {
  uint32_t frame_pointer = 0;
  uint32_t instruction_pointer = 0;
  String symbol;  // empty when none was resolved
};

struct CrashFacts {
  Array<CrashModule> modules;  // empty when no module list could be had
  uint32_t thread_id = 0;
  uint32_t main_thread_id = 0;
  bool times_known = false;
  int64_t age_seconds = 0;
  int64_t kernel_milliseconds = 0;
  int64_t user_milliseconds = 0;
  String os_name;
  String ie_version;
  String language_name;
  uint32_t locale_id = 0;
  uint32_t ansi_code_page = 0;
  bool memory_exhausted = false;
  Array<CrashFrame> stack;
  // The engine's own module range: a symbol the debug-help library finds there is the
  // nearest export of a stripped image, not a name worth showing.
  uint32_t own_base = 0;
  uint32_t own_size = 0;
};

String BuildCrashReport(const CrashRecord& record, const CrashFacts& facts,
                        const ReportSettings& settings);

// "N seconds" up to 99 seconds, then minutes, hours and days as durations are written.
String FormatProcessAge(int64_t seconds);

// Walks the frame-pointer chain from ebp/eip: at most 128 frames; it stops at an
// instruction pointer of 0, a frame pointer that is not a multiple of 4, or a frame
// whose two words cannot be read. read_frame(address, words) reads the 8 bytes at
// address, or returns false.
Array<CrashFrame> WalkStack(uint32_t ebp, uint32_t eip,
                            const std::function<bool(uint32_t, uint32_t*)>& read_frame);

}  // namespace tess
