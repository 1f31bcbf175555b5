#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/containers.h"
#include "core/safe_format.h"
#include "core/string.h"

namespace tess {
namespace {

FatalCallback g_callback = nullptr;
ProcessExit g_exit = nullptr;
CorruptTextProvider g_corrupt_text = nullptr;
bool g_fatal_under_way = false;

[[noreturn]] void EndProcess(int code) {
  if (g_exit) g_exit(code);
  // Reached when no hook is set or the hook returns, which keeps the noreturn promise; _Exit runs
  // no static destructors.
  std::_Exit(code);
}

}  // namespace

const char kCorruptInstallerText[] =
    "This installation program is corrupt.  This is usually caused by a faulty download, but "
    "it can also be caused by a virus on your computer.  The installation cannot "
    "proceed.\r\n\r\nDelete the corrupted installer (to prevent caching), then re-download "
    "it.  If the problem persists, check your system for viruses.\r\n\r\nError code: %d";

void SetFatalCallback(FatalCallback callback) { g_callback = callback; }
void SetProcessExit(ProcessExit exit) { g_exit = exit; }
void SetCorruptTextProvider(CorruptTextProvider provider) { g_corrupt_text = provider; }
bool FatalStopUnderWay() { return g_fatal_under_way; }
void ResetFatalStateForTesting() { g_fatal_under_way = false; }

void EndProcessAtOnce() { EndProcess(1); }

void FatalStop(const String& text) {
  if (g_fatal_under_way) EndProcess(1);
  // Set before the callback runs, so a failure inside it takes the branch above instead of calling
  // it again.
  g_fatal_under_way = true;
  if (g_callback) g_callback(text);
  EndProcess(1);
}

void FatalPrintf(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) buffer[0] = 0;
  FatalStop(String(buffer));
}

void Assert(const char* module, int line) {
  FatalPrintf("Internal Fatal Error\r\nModule: %s\r\nLine: %d", module ? module : "", line);
}

void ReportCorrupt(int code) {
  String format = g_corrupt_text ? g_corrupt_text() : String();
  if (format.empty()) format = kCorruptInstallerText;
  // The format may come from the provider, so it does not go to FatalPrintf, which takes literals.
  String text = FormatUntrusted(format, {code});
  text.Truncate(4095);
  FatalStop(text);
}

void VectorIndexFatal(const char* type_name, int32_t index, int32_t count) {
  // An empty vector reports max_index = -1.
  FatalPrintf("Vector<%s>[%d]\r\nmax_index = %d", type_name, static_cast<int>(index),
              static_cast<int>(count - 1));
}

}  // namespace tess
