#include <windows.h>

#include "core/wide_text.h"
#include "system/event_log.h"

namespace tess {

void ReportToApplicationLog(const String& text) {
  const std::wstring source = ToWideText(kEventLogSource);
  HANDLE log = RegisterEventSourceW(nullptr, source.c_str());
  if (!log) return;
  const std::wstring wide = ShownWideText(text);
  const wchar_t* strings[1] = {wide.c_str()};
  ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, kEventRunStopped, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

}  // namespace tess
