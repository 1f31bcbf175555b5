// OS identification against the running system. Under Wine the test plays several
// Windows versions: it sets Wine's version for this program and starts itself again
// for each, since the version is fixed when a process starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "system/os_info.h"

namespace tess {
namespace {

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool IsWow64() {
  BOOL wow = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow) && wow;
}

std::string ModulePath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

std::string ModuleName() {
  std::string path = ModulePath();
  return path.substr(path.find_last_of('\\') + 1);
}

// The child's half: writes what the engine would log about the system.
TEST(OsInfoChild, DISABLED_WriteFacts) {
  char out[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableA("TESS_OS_FACTS_FILE", out, MAX_PATH), 0u);
  FILE* f = std::fopen(out, "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%s|%u|%d|%d", OsName(0).c_str(), OsFamilyBit(), IsWindows7() ? 1 : 0,
               Is64BitWindows() ? 1 : 0);
  const OsInfo& os = CurrentOsInfo();
  if (GetEnvironmentVariableA("TESS_OS_FACTS_RAW", nullptr, 0)) {
    std::fprintf(f, " raw %u.%u.%u p%u t%u i%u s%x", os.major, os.minor, os.build, os.platform_id,
                 os.product_type, os.product_info, os.suite_mask);
  }
  std::fclose(f);
}

std::string FactsUnderVersion(const char* version) {
  const std::string key = "Software\\Wine\\AppDefaults\\" + ModuleName();
  HKEY h = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                 static_cast<DWORD>(strlen(version) + 1));
  RegCloseKey(h);

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string out = std::string(temp) + "tess_os_facts.txt";
  DeleteFileA(out.c_str());
  SetEnvironmentVariableA("TESS_OS_FACTS_FILE", out.c_str());
  std::string command = "\"" + ModulePath() +
                        "\" --gtest_filter=OsInfoChild.DISABLED_WriteFacts "
                        "--gtest_also_run_disabled_tests";
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  std::string result;
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
      char buffer[512] = {};
      size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, f);
      std::fclose(f);
      result.assign(buffer, n);
    }
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  DeleteFileA(out.c_str());
  return result;
}

TEST(OsInfoWin32, NamesTheWindowsVersionsWinePlays) {
  if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine's per-program version setting";
  const bool x64 = IsWow64();
  const std::string bits = x64 ? " x64" : "";
  const std::string bit = x64 ? "1" : "0";
  // What Wine 8 reports: every workstation edition is number 28, and its "win7" and
  // "win2008r2" settings give each other's product type. The names follow the reported
  // facts, which is what the engine would log on such a system.
  struct Case {
    const char* version;
    std::string facts;  // name|family bit|Windows 7|64-bit
  };
  const Case cases[] = {
      {"winxp", "Windows XP Professional" + bits + " Service Pack 3|256|0|" + bit},
      {"vista", "Windows Vista Ultimate N" + bits + " Service Pack 2|1024|0|" + bit},
      {"win2008r2", "Windows 7 Ultimate N" + bits + " Service Pack 1|4096|1|" + bit},
      {"win7", "Windows Server 2008 R2 Server Standard" + bits + " Service Pack 1|2048|0|" + bit},
      {"win8", "Windows 8 Ultimate N" + bits + "|8192|0|" + bit},
      {"win81", "Windows 8.1 Ultimate N" + bits + "|8192|0|" + bit},
      {"win10", "Windows 10 Ultimate N" + bits + "|32768|0|" + bit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(FactsUnderVersion(c.version), c.facts);
  }
}

TEST(OsInfoWin32, SixtyFourBitFlagAndRedirectionFollowThePrefix) {
  const bool x64 = IsWow64();
  EXPECT_EQ(Is64BitWindows(), x64);
  void* old_value = nullptr;
  EXPECT_EQ(DisableFsRedirection(&old_value), x64);
  if (!x64) return;
  // With redirection off, a file made in System32 lands in the 64-bit folder, which the
  // 32-bit process cannot see there once redirection is back.
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string probe = std::string(windows) + "\\system32\\tess_redirection_probe.txt";
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(RevertFsRedirection(old_value));
  EXPECT_EQ(GetFileAttributesA(probe.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(DisableFsRedirection(&old_value));
  EXPECT_NE(GetFileAttributesA(probe.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(probe.c_str());
  EXPECT_TRUE(RevertFsRedirection(old_value));
}

}  // namespace
}  // namespace tess
