/*
 * Checks the text of a crash report, and two helpers for process age and stack frames, with
 * invented facts instead of a real crash. SampleFacts() describes the process and NullWrite() the
 * exception; BuildCrashReport joins them with the settings into one text, which is compared
 * exactly, line breaks included. A second report from nearly empty facts shows which parts drop
 * out. The stack walker gets its memory through a callback, so broken and endless frame chains can
 * be tried without touching real memory.
 */
#include "crash/crash_report.h"

#include <gtest/gtest.h>

#include <map>

namespace tess {
namespace {

// The addresses must agree with one another: own_base and own_size repeat the range of the first
// module, the first stack address falls into that range and the second into the other module. The
// expected report relies on this to name the modules and to leave out the symbol of its own frame.
CrashFacts SampleFacts() {
  CrashFacts f;
  f.modules.Add({0x00400000, 0x00080000, "C:\\bench\\setup.exe", "setup.exe"});
  f.modules.Add({0x7B000000, 0x00100000, "C:\\windows\\system32\\KERNEL32.dll", "KERNEL32.dll"});
  f.thread_id = 32;
  f.main_thread_id = 32;
  f.times_known = true;
  f.age_seconds = 7;
  f.kernel_milliseconds = 20;
  f.user_milliseconds = 1500;
  f.os_name = "Windows 10";
  f.ie_version = "11.0";
  f.language_name = "English (United States)";
  f.locale_id = 0x409;
  f.ansi_code_page = 1252;
  f.own_base = 0x00400000;
  f.own_size = 0x00080000;
  f.stack.Add({0x0012FF00, 0x00401234, "CoInitializeEx"});
  f.stack.Add({0x0012FF40, 0x7B012345, "BaseThreadInitThunk"});
  return f;
}

CrashRecord NullWrite() {
  CrashRecord r;
  r.code = 0xC0000005;
  r.address = 0x00401234;
  // Address 0 is a real value here, so separate flags say whether the kind and the address of the
  // access are known.
  r.access_kind_known = r.access_address_known = true;
  r.access_was_write = true;
  r.access_address = 0;
  // Registers not set here appear as 00000000 in the expected report.
  r.registers.EFlags = 0x246;
  r.registers.EAX = 1;
  r.registers.EIP = 0x00401234;
  r.registers.EBP = 0x0012FF00;
  r.registers.ESP = 0x0012FEF0;
  r.registers.CS = 0x23;
  r.registers.SS = 0x2B;
  return r;
}

TEST(CrashReportTest, AccessViolationReportLineByLine) {
  ReportSettings settings;
  const String report = BuildCrashReport(NullWrite(), SampleFacts(), settings);
  // A module's last address is base + size - 1, so 00400000 with size 00080000 ends at 0047FFFF.
  // 1500 milliseconds are shown as 1.5 seconds, while 20 stay milliseconds. The call stack writes
  // KERNEL32.dll in lower case, though the module list keeps the path as given.
  EXPECT_EQ(report,
            "Exception: Illegal memory access.\r\n"
            "\r\nProduct: Tessellon Setup  Standard Edition\r\n"
            "Exception code: C0000005\r\nAddress: 00401234\r\n"
            "Module: setup.exe\r\n"
            "Read/write: write\r\nMemory address: 00000000\r\n"
            "Thread ID: 32  Main Thread: 32\r\n"
            "Process/kernel/user time: 7 seconds / 20 milliseconds / 1.5 seconds\r\n"
            "OS: Windows 10\r\n"
            "IE: 11.0\r\n"
            "Language: English (United States)\r\n"
            "Locale: 0x409  Codepage: 1252\r\n"
            "\r\nCPU Registers:\r\nFlags: 00000246"
            "\r\n  EAX: 00000001\r\n  EBX: 00000000\r\n  ECX: 00000000\r\n  EDX: 00000000"
            "\r\n  EDI: 00000000\r\n  ESI: 00000000\r\n  EIP: 00401234\r\n  EBP: 0012FF00"
            "\r\n  ESP: 0012FEF0\r\n   CS: 00000023\r\n   DS: 00000000\r\n   ES: 00000000"
            "\r\n   FS: 00000000\r\n   GS: 00000000\r\n   SS: 0000002B"
            "\r\n\r\nModules:\r\n"
            "00400000 0047FFFF C:\\bench\\setup.exe\r\n"
            "7B000000 7B0FFFFF C:\\windows\\system32\\KERNEL32.dll\r\n"
            "\r\nCall Stack:\r\n"
            // The stripped engine's nearest export is no name worth showing.
            "0012FF00 00401234 setup.exe\r\n"
            "0012FF40 7B012345 kernel32.dll BaseThreadInitThunk\r\n");
}

TEST(CrashReportTest, MissingFactsAreLeftOut) {
  CrashFacts facts;  // no modules, no times, no stack
  facts.memory_exhausted = true;
  CrashRecord record;
  record.code = 0x12345678;  // no name
  record.address = 0x10;
  const String report = BuildCrashReport(record, facts, ReportSettings());
  EXPECT_TRUE(report.StartsWith("Exception: \r\n"));
  // This rules out both the line for the faulting module and the "Modules:" heading. The call
  // stack heading, in contrast, stays even without frames.
  EXPECT_FALSE(report.Contains("Module"));
  EXPECT_FALSE(report.Contains("Read/write"));
  EXPECT_FALSE(report.Contains("Process/kernel/user time"));
  EXPECT_TRUE(report.Contains("Codepage: 0\r\nA previous out-of-memory condition occurred.\r\n"));
  EXPECT_TRUE(report.EndsWith("\r\nCall Stack:\r\n"));
}

TEST(CrashReportTest, ProcessAgeSwitchesToDurationsAfter99Seconds) {
  struct Case {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0 seconds"},
      {99, "99 seconds"},
      {100, "1 minute, 40 seconds"},
      {3599, "59 minutes, 59 seconds"},
      {3600, "1 hour, 0 minutes"},
      {86400, "1 day, 0 hours"},
  };
  // From 100 seconds on, two neighbouring units are shown, and the smaller one is kept even when
  // it is zero.
  for (const Case& c : cases) EXPECT_EQ(FormatProcessAge(c.seconds), c.text) << c.seconds;
}

TEST(CrashReportTest, StackWalkStopsWhereTheChainDoes) {
  // Frame pointer -> (next frame pointer, return address).
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> memory = {
      {0x1000, {0x1010, 0x401000}},
      {0x1010, {0x1022, 0x402000}},  // next frame pointer not a multiple of 4
      {0x2000, {0x2010, 0}},         // return address 0
      {0x3000, {0x3FF0, 0x403000}},  // next frame unreadable
  };
  // Acts as the memory read: an address missing from the map fails, otherwise words[0] is the next
  // frame pointer and words[1] the return address.
  auto read = [&](uint32_t address, uint32_t* words) {
    auto it = memory.find(address);
    if (it == memory.end()) return false;
    words[0] = it->second.first;
    words[1] = it->second.second;
    return true;
  };
  struct Case {
    uint32_t ebp, eip;
    int frames;
  } cases[] = {
      {0x1000, 0x400000, 2}, {0x2000, 0x400000, 1}, {0x3000, 0x400000, 2},
      {0x1001, 0x400000, 0}, {0x1000, 0, 0},
  };
  // A frame counts if its pointer is a multiple of 4 and its code address is not 0, even when its
  // own memory cannot be read. So 0x3000 leads to 0x3FF0, which still counts before its read
  // fails, giving 2, while 0x2000 meets return address 0 and gives 1.
  for (const Case& c : cases) {
    EXPECT_EQ(WalkStack(c.ebp, c.eip, read).size(), c.frames) << std::hex << c.ebp;
  }
  // A chain that loops ends after 128 frames.
  auto loop = [](uint32_t address, uint32_t* words) {
    // The frame names itself as the next one, so without a limit the walk would never end.
    words[0] = address;
    words[1] = 0x401000;
    return true;
  };
  EXPECT_EQ(WalkStack(0x1000, 0x401000, loop).size(), 128);
}

}  // namespace
}  // namespace tess
