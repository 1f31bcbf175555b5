// The process facts of a crash report, each from its own system source; the debug
// and process-status libraries come from the system folder only.
#include <windows.h>
// tlhelp32 after windows.h
#include <tlhelp32.h>

#include "core/memory.h"
#include "crash/crash_facts.h"
#include "system/dll_loading.h"
#include "system/os_info.h"

namespace tess {
namespace {

// A module that did not load and a missing export both come back as null, so callers need just one
// check per pointer.
template <typename F>
F Lookup(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Looks the functions up at run time, so a system without these exports yields false instead of
// failing to start the program. An empty list also counts as false, which sends GatherCrashFacts
// on to ModulesFromProcessStatus.
bool ModulesFromToolHelp(Array<CrashModule>& out) {
  using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
  using Walk = BOOL(WINAPI*)(HANDLE, tagMODULEENTRY32*);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto snapshot = Lookup<Snapshot>(kernel, "CreateToolhelp32Snapshot");
  auto first = Lookup<Walk>(kernel, "Module32First");
  auto next = Lookup<Walk>(kernel, "Module32Next");
  if (!snapshot || !first || !next) return false;
  HANDLE snap = snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snap == INVALID_HANDLE_VALUE) return false;
  tagMODULEENTRY32 entry = {};
  // Module32First refuses an entry whose dwSize is not set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = first(snap, &entry); more; more = next(snap, &entry)) {
    CrashModule m;
    m.base = Address(entry.modBaseAddr);
    m.size = entry.modBaseSize;
    m.path = entry.szExePath;
    m.name = entry.szModule;
    out.Add(std::move(m));
  }
  CloseHandle(snap);
  return !out.empty();
}

bool ModulesFromProcessStatus(Array<CrashModule>& out) {
  // Matches the layout of the library's MODULEINFO. GetModuleInformation fills it by size, so the
  // order and types of the fields must stay as they are.
  struct ModuleInfo {
    void* base;
    DWORD size;
    void* entry;
  };
  using Enum = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
  using Name = DWORD(WINAPI*)(HANDLE, HMODULE, char*, DWORD);
  using Info = BOOL(WINAPI*)(HANDLE, HMODULE, ModuleInfo*, DWORD);
  HMODULE psapi = LoadSystemLibrary(L"psapi.dll");
  auto enum_modules = Lookup<Enum>(psapi, "EnumProcessModules");
  auto file_name = Lookup<Name>(psapi, "GetModuleFileNameExA");
  auto base_name = Lookup<Name>(psapi, "GetModuleBaseNameA");
  auto info = Lookup<Info>(psapi, "GetModuleInformation");
  if (!enum_modules || !file_name || !base_name || !info) return false;
  HANDLE process = GetCurrentProcess();
  HMODULE modules[512];
  DWORD needed = 0;
  if (!enum_modules(process, modules, sizeof(modules), &needed)) return false;
  // The library reports the bytes needed for the whole list, even when the array was too small.
  // With 4-byte handles and 600 modules, needed is 2400 and count 600, of which just the first 512
  // were written, hence the cap.
  DWORD count = needed / sizeof(HMODULE);
  if (count > 512) count = 512;
  for (DWORD i = 0; i < count; ++i) {
    ModuleInfo mi = {};
    // Zeroed buffers make a failed name lookup read as an empty string, so the module is still
    // listed with its address range.
    char path[MAX_PATH] = {}, name[MAX_PATH] = {};
    if (!info(process, modules[i], &mi, sizeof(mi))) continue;
    file_name(process, modules[i], path, MAX_PATH);
    base_name(process, modules[i], name, MAX_PATH);
    CrashModule m;
    m.base = Address(mi.base);
    m.size = mi.size;
    m.path = path;
    m.name = name;
    out.Add(std::move(m));
  }
  return !out.empty();
}

// Joins the two halves into one count of 100-nanosecond units. A high part of 1 and a low part of
// 0 give 4294967296 units, about 429 seconds.
int64_t FileTimeUnits(const FILETIME& t) {
  return (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

void AddProcessTimes(CrashFacts& facts) {
  using Times = BOOL(WINAPI*)(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);
  auto times = Lookup<Times>(GetModuleHandleW(L"kernel32.dll"), "GetProcessTimes");
  FILETIME created, exited, kernel, user, now;
  // Returning here leaves times_known false, and the report then omits its time line.
  if (!times || !times(GetCurrentProcess(), &created, &exited, &kernel, &user)) return;
  GetSystemTimeAsFileTime(&now);
  facts.times_known = true;
  // Creation time and current time are both UTC points, so their difference is the age; 10000000
  // units make a second. The kernel and user values are already durations and are divided by 10000
  // to get milliseconds.
  facts.age_seconds = (FileTimeUnits(now) - FileTimeUnits(created)) / 10000000;
  facts.kernel_milliseconds = FileTimeUnits(kernel) / 10000;
  facts.user_milliseconds = FileTimeUnits(user) / 10000;
}

String InternetExplorerVersion() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return String();
  }
  char value[128] = {};
  // One byte less than the zeroed buffer is offered, so a terminating zero remains even if the
  // registry value was stored without one.
  DWORD size = sizeof(value) - 1, type = 0;
  LONG result =
      RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_SZ ? String(value) : String();
}

// Reads the process's own memory through the system call because a bad frame pointer then gives
// false, where a plain dereference would raise a new exception during the report. The 8 bytes fill
// two 32-bit words.
bool ReadFrameWords(uint32_t address, uint32_t* words) {
  SIZE_T read = 0;
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(uintptr_t{address}),
                           words, 8, &read) &&
         read == 8;
}

// Symbol names through the debug-help library, when it has them.
class SymbolNames {
 public:
  // A null from_address_ is the one sign that symbols cannot be had, whether the library, an
  // export or the initialization failed. TRUE makes SymInitialize take in the modules already
  // loaded in the process.
  SymbolNames() {
    using Init = BOOL(WINAPI*)(HANDLE, const char*, BOOL);
    HMODULE dbghelp = LoadSystemLibrary(L"dbghelp.dll");
    auto init = Lookup<Init>(dbghelp, "SymInitialize");
    from_address_ = Lookup<FromAddress>(dbghelp, "SymFromAddr");
    if (!init || !from_address_ || !init(GetCurrentProcess(), nullptr, TRUE))
      from_address_ = nullptr;
  }

  String NameAt(uint32_t address) {
    if (!from_address_) return String();
    constexpr DWORD kMaxName = 2000;
    // The name is written from the record's last member onward into the extra room behind it. The
    // alignment is needed for the record's 64-bit members.
    alignas(8) char buffer[sizeof(SymbolInfo) + kMaxName];
    auto* info = reinterpret_cast<SymbolInfo*>(buffer);
    ZeroMemory(buffer, sizeof(buffer));
    // The library expects the size of the bare record here; the room for the name is told
    // separately in MaxNameLen.
    info->SizeOfStruct = sizeof(SymbolInfo);
    info->MaxNameLen = kMaxName;
    DWORD64 displacement = 0;
    if (!from_address_(GetCurrentProcess(), address, &displacement, info)) return String();
    // Capping the length keeps the copy inside the buffer, whatever length the library reports.
    return String(info->Name,
                  static_cast<int32_t>(info->NameLen < kMaxName ? info->NameLen : kMaxName));
  }

 private:
  // The debug-help library's symbol record, declared here so that no header of it is
  // needed.
  struct SymbolInfo {
    ULONG SizeOfStruct;
    ULONG TypeIndex;
    ULONG64 Reserved[2];
    ULONG Index;
    ULONG Size;
    ULONG64 ModBase;
    ULONG Flags;
    ULONG64 Value;
    ULONG64 Address;
    ULONG Register;
    ULONG Scope;
    ULONG Tag;
    ULONG NameLen;
    ULONG MaxNameLen;
    CHAR Name[1];
  };
  using FromAddress = BOOL(WINAPI*)(HANDLE, DWORD64, DWORD64*, SymbolInfo*);
  FromAddress from_address_ = nullptr;
};

}  // namespace

CrashFacts GatherCrashFacts(const CrashRecord& record, uint32_t main_thread_id) {
  CrashFacts facts;
  if (!ModulesFromToolHelp(facts.modules)) {
    facts.modules.Clear();
    ModulesFromProcessStatus(facts.modules);
  }
  facts.thread_id = record.thread_id;
  facts.main_thread_id = main_thread_id;
  AddProcessTimes(facts);
  facts.os_name = OsName(0);
  facts.ie_version = InternetExplorerVersion();
  char language[128] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, language, sizeof(language))) {
    facts.language_name = language;
  }
  facts.locale_id = GetUserDefaultLCID();
  facts.ansi_code_page = GetACP();
  facts.memory_exhausted = MemoryExhausted();

  HMODULE own = GetModuleHandleW(nullptr);
  facts.own_base = Address(own);
  // If the program's own module is not in the list, own_size stays 0 and the report treats no
  // address as lying in its own file.
  for (int32_t i = 0; i < facts.modules.size(); ++i) {
    if (facts.modules[i].base == facts.own_base) facts.own_size = facts.modules[i].size;
  }
  // The walk starts from the captured registers, not from the current ones, because the crash
  // routine can run on another thread. The faulting thread must still exist then, so that its
  // stack can be read.
  facts.stack = WalkStack(record.registers.EBP, record.registers.EIP, ReadFrameWords);
  // One object serves all frames, so the library is initialized once.
  SymbolNames symbols;
  for (int32_t i = 0; i < facts.stack.size(); ++i) {
    facts.stack[i].symbol = symbols.NameAt(facts.stack[i].instruction_pointer);
  }
  return facts;
}

}  // namespace tess
