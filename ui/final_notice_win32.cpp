#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include "core/wide_text.h"
#include "system/processes.h"
#include "ui/final_notice.h"

namespace tess {

void RunFinalNoticeUi::ViewLog(const String& log_path) {
  std::wstring path = ToWideText(log_path);
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return;
  // No program is registered for the file: Notepad, from the system folder, shows any
  // text.
  RunProcess("\"" + SystemProgram("notepad.exe") + "\" \"" + log_path + "\"", 0, String());
}

}  // namespace tess
