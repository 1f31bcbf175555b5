// Texts of the current language for the wide system functions.
#pragma once

#include <windows.h>

#include <string>

#include "core/string.h"

namespace tess {

struct InstallContext;

// The code page of the current language (the system's when the package names none).
UINT LanguageCodePage(const InstallContext& context);
// text converted from the current language's code page to UTF-16; a path in it in the
// marked form ("|" and UTF-8) shows its own letters.
std::wstring LanguageWide(const InstallContext& context, const String& text);
// The same with an explicit code page; an empty result for a failed conversion.
std::wstring WideFromCodePage(const String& text, UINT code_page);

}  // namespace tess
