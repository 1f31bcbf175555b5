/*
 * Converts 8-bit text to UTF-16 for the wide Windows calls. Code-page text is appended through one
 * helper; LanguageWide first splits its text into code-page and UTF-8 pieces and joins the results
 * in the order delivered.
 */
#include "ui/ui_text_win32.h"

#include "core/shown_text.h"
#include "core/wide_text.h"
#include "engine/install_context.h"

namespace tess {
namespace {

void AppendFromCodePage(std::string_view bytes, UINT code_page, std::wstring& wide) {
  const int length = static_cast<int>(bytes.size());
  // This first call only counts units. With an explicit length no closing 0 is added, and an empty
  // or failed piece leaves wide as it was.
  const int n = MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  if (n <= 0) return;
  const size_t at = wide.size();
  wide.resize(at + static_cast<size_t>(n));
  MultiByteToWideChar(code_page, 0, bytes.data(), length, wide.data() + at, n);
}

}  // namespace

UINT LanguageCodePage(const InstallContext& context) {
  return context.code_page > 0 ? context.code_page : CP_ACP;
}

std::wstring WideFromCodePage(const String& text, UINT code_page) {
  std::wstring wide;
  AppendFromCodePage(text.view(), code_page, wide);
  return wide;
}

std::wstring LanguageWide(const InstallContext& context, const String& text) {
  const UINT code_page = LanguageCodePage(context);
  std::wstring wide;
  ForEachShownPiece(text.view(), [&](std::string_view piece, bool utf8) {
    if (utf8) {
      // ToWideText gets the marked form, "|" before the UTF-8.
      wide += ToWideText(String("|") + String(piece));
    } else {
      AppendFromCodePage(piece, code_page, wide);
    }
  });
  return wide;
}

}  // namespace tess
