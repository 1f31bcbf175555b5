#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "builder/platform/console.h"

namespace tess::builder {
namespace {

UINT g_original_output_cp = 0;

void RestoreOutputCodePage() {
  if (g_original_output_cp) SetConsoleOutputCP(g_original_output_cp);
}

std::string Utf8FromWide(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareConsoleStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE)) {
    g_original_output_cp = GetConsoleOutputCP();
    if (g_original_output_cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(RestoreOutputCodePage);
    } else {
      g_original_output_cp = 0;
    }
  }
}

bool StderrIsConsole() { return IsConsole(STD_ERROR_HANDLE); }

}  // namespace tess::builder
