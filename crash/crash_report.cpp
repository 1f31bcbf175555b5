/*
 * Turns captured exception data and gathered facts into the report text, and follows saved frame
 * pointers to list the calls. WalkStack comes first in the flow: its frames, with symbols filled
 * in by the caller, become part of the facts that BuildCrashReport prints. No system call is made
 * here; memory is reached through the caller's read_frame. Some missing facts drop their line,
 * while others leave a label with an empty value.
 */
#include "crash/crash_report.h"

#include "core/number_format.h"

namespace tess {
namespace {

constexpr const char* kNl = "\r\n";
constexpr int kMaxFrames = 128;

String Hex(uint32_t value) { return String::Format("%08X", value); }

// Returns the first match, or null when no listed module covers the address; the stack line then
// has no module name.
const CrashModule* ModuleAt(const Array<CrashModule>& modules, uint32_t address) {
  for (int32_t i = 0; i < modules.size(); ++i) {
    if (modules[i].Contains(address)) return &modules[i];
  }
  return nullptr;
}

void AppendRegisters(String& out, const CrashRegisters& r) {
  struct Named {
    const char* label;
    uint32_t value;
  };
  // Each label brings its own line break in front, so the block ends without one and the next
  // section has to begin with a break.
  const Named registers[] = {
      {"\r\n  EAX: ", r.EAX}, {"\r\n  EBX: ", r.EBX}, {"\r\n  ECX: ", r.ECX},
      {"\r\n  EDX: ", r.EDX}, {"\r\n  EDI: ", r.EDI}, {"\r\n  ESI: ", r.ESI},
      {"\r\n  EIP: ", r.EIP}, {"\r\n  EBP: ", r.EBP}, {"\r\n  ESP: ", r.ESP},
      {"\r\n   CS: ", r.CS},  {"\r\n   DS: ", r.DS},  {"\r\n   ES: ", r.ES},
      {"\r\n   FS: ", r.FS},  {"\r\n   GS: ", r.GS},  {"\r\n   SS: ", r.SS},
  };
  out += "\r\nCPU Registers:\r\nFlags: ";
  out += Hex(r.EFlags);
  for (const Named& n : registers) {
    out += n.label;
    out += Hex(n.value);
  }
}

}  // namespace

// 99 gives "99 seconds"; 100 goes to FormatDuration as 100000, since that function takes
// milliseconds.
String FormatProcessAge(int64_t seconds) {
  if (seconds <= 99) return String::Format("%lld seconds", static_cast<long long>(seconds));
  return FormatDuration(seconds * 1000);
}

String BuildCrashReport(const CrashRecord& record, const CrashFacts& facts,
                        const ReportSettings& settings) {
  String out;
  out += "Exception: ";
  out += ExceptionName(record.code);
  out += kNl;
  out += "\r\nProduct: ";
  out += settings.application_name;
  out += " ";
  out += settings.application_version;
  out += " ";
  out += settings.edition;
  out += kNl;
  out += "Exception code: ";
  out += Hex(record.code);
  out += "\r\nAddress: ";
  out += Hex(record.address);
  out += kNl;
  for (int32_t i = 0; i < facts.modules.size(); ++i) {
    if (!facts.modules[i].Contains(record.address)) continue;
    out += "Module: ";
    out += facts.modules[i].name;
    out += kNl;
  }
  // Just this exception code carries an access kind and a target address.
  if (record.code == kAccessViolation) {
    out += "Read/write: ";
    out += record.access_was_write ? "write" : "read";
    out += "\r\nMemory address: ";
    out += Hex(record.access_address);
    out += kNl;
  }
  out.AppendFormat("Thread ID: %u  Main Thread: %u\r\n", facts.thread_id, facts.main_thread_id);
  if (facts.times_known) {
    out += "Process/kernel/user time: ";
    out += FormatProcessAge(facts.age_seconds);
    out += " / ";
    out += FormatDuration(facts.kernel_milliseconds);
    out += " / ";
    out += FormatDuration(facts.user_milliseconds);
    out += kNl;
  }
  out += "OS: ";
  out += facts.os_name;
  out += kNl;
  out += "IE: ";
  out += facts.ie_version;
  out += kNl;
  out += "Language: ";
  out += facts.language_name;
  out += kNl;
  out.AppendFormat("Locale: 0x%X  Codepage: %u\r\n", facts.locale_id, facts.ansi_code_page);
  if (facts.memory_exhausted) out += "A previous out-of-memory condition occurred.\r\n";
  AppendRegisters(out, record.registers);
  if (!facts.modules.empty()) {
    out += "\r\n\r\nModules:\r\n";
    for (int32_t i = 0; i < facts.modules.size(); ++i) {
      const CrashModule& m = facts.modules[i];
      out += Hex(m.base);
      out += " ";
      // Prints the last address inside the module: base 00400000 with size 00010000 ends at
      // 0040FFFF.
      out += Hex(m.base + m.size - 1);
      out += " ";
      out += m.path;
      out += kNl;
    }
  }
  out += "\r\nCall Stack:\r\n";
  for (int32_t i = 0; i < facts.stack.size(); ++i) {
    const CrashFrame& frame = facts.stack[i];
    out += Hex(frame.frame_pointer);
    out += " ";
    out += Hex(frame.instruction_pointer);
    out += " ";
    if (const CrashModule* m = ModuleAt(facts.modules, frame.instruction_pointer)) {
      out += m->name.Lowered();
    }
    // One unsigned comparison tests both ends of the range. With base 0x400000 and size 0x10000,
    // 0x401000 gives 0x1000 and is inside, while 0x3FF000 wraps to 0xFFFFF000 and is outside.
    const bool inside_own_file = frame.instruction_pointer - facts.own_base < facts.own_size;
    // Hides this one name, and just within the program's own range; the same name found in another
    // module is printed.
    if (!frame.symbol.empty() && !(inside_own_file && frame.symbol == "CoInitializeEx")) {
      out += " ";
      out += frame.symbol;
    }
    out += kNl;
  }
  return out;
}

Array<CrashFrame> WalkStack(uint32_t ebp, uint32_t eip,
                            const std::function<bool(uint32_t, uint32_t*)>& read_frame) {
  Array<CrashFrame> frames;
  // The frame limit also ends a damaged chain that loops back on itself. A frame pointer of 0
  // passes the multiple-of-4 test, so it is left to read_frame to stop there.
  while (frames.size() < kMaxFrames && eip != 0 && ebp % 4 == 0) {
    CrashFrame frame;
    frame.frame_pointer = ebp;
    frame.instruction_pointer = eip;
    // Added before the read, so the faulting instruction is listed even when its frame is
    // unreadable.
    frames.Add(frame);
    uint32_t words[2] = {0, 0};
    if (!read_frame(ebp, words)) break;
    // On x86 the frame pointer addresses the caller's saved frame pointer, with the return address
    // 4 bytes above. Words of 0012F040 and 00401234 therefore become the next frame's two values.
    ebp = words[0];
    eip = words[1];
  }
  return frames;
}

}  // namespace tess
