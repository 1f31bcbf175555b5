#include <windows.h>
#include <shellapi.h>

#include "core/wide_text.h"
#include "ui/final_notice.h"

namespace tess {

void RunFinalNoticeUi::ViewLog(const String& log_path) {
  std::wstring path = ToWideText(log_path);
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return;
  // No program is registered for the file: Notepad shows any text.
  std::wstring arguments = L"\"" + path + L"\"";
  ShellExecuteW(nullptr, L"open", L"notepad.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace tess
