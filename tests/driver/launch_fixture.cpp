// A program that tells who started it: it appends its own path and its command line
// as one UTF-8 line to "launched.txt" in the folder named by the TESS_LAUNCH_LOG
// environment variable (its own folder when unset), then ends with the number its last
// argument gives. Copies of it play both a real program and a planted one.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring folder(MAX_PATH, L'\0');
  DWORD n = GetEnvironmentVariableW(L"TESS_LAUNCH_LOG", folder.data(), MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    folder = own;
    folder.resize(folder.rfind(L'\\'));
  } else {
    folder.resize(n);
  }
  const std::wstring command = GetCommandLineW();
  const std::string line = Utf8(std::wstring(own) + L"|" + command) + "\r\n";
  HANDLE file = CreateFileW((folder + L"\\launched.txt").c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
    CloseHandle(file);
  }
  const wchar_t* last = std::wcsrchr(command.c_str(), L' ');
  return last ? static_cast<int>(std::wcstol(last + 1, nullptr, 10)) : 0;
}
