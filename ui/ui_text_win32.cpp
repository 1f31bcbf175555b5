#include "ui/ui_text_win32.h"

#include "engine/install_context.h"

namespace tess {

UINT LanguageCodePage(const InstallContext& context) {
  return context.code_page > 0 ? context.code_page : CP_ACP;
}

std::wstring WideFromCodePage(const String& text, UINT code_page) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(code_page, 0, text.c_str(), text.length(), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.c_str(), text.length(), wide.data(), n);
  return wide;
}

std::wstring LanguageWide(const InstallContext& context, const String& text) {
  return WideFromCodePage(text, LanguageCodePage(context));
}

}  // namespace tess
