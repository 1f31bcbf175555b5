#include <windows.h>

#include "engine/install_context.h"
#include "ui/message_box.h"

namespace tess {
namespace {

std::wstring Widen(const String& text, UINT code_page) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(code_page, 0, text.c_str(), text.length(), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(code_page, 0, text.c_str(), text.length(), wide.data(), n);
  return wide;
}

}  // namespace

int MessageBoxLocal(const InstallContext& context, void* owner, const String& text,
                    const String& caption, unsigned type) {
  HWND window = static_cast<HWND>(owner);
  if (!window) window = static_cast<HWND>(context.progress_page);
  if (!window) window = static_cast<HWND>(context.installer_window);
  const String& shown_caption = caption.empty() ? context.builder_name : caption;
  // Texts are in the current language's code page; the wide box shows them exactly.
  UINT code_page = context.code_page > 0 ? context.code_page : CP_ACP;
  return MessageBoxW(window, Widen(text, code_page).c_str(),
                     Widen(shown_caption, code_page).c_str(), type);
}

}  // namespace tess
