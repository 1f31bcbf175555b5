// The bridge between engine texts and the wide (UTF-16) system functions.
//
// An engine text that begins with "|" holds UTF-8 (a path with characters outside the
// code page); every other text is in the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "core/string.h"

namespace tess {

// The UTF-16 form of text for a wide system call; the "|" mark is not part of it.
std::wstring ToWideText(const String& text);
// The UTF-16 form of a text shown to the user: paths in it in the marked form, alone or
// set into a message, become their own letters; the rest is in the ANSI code page.
std::wstring ShownWideText(const String& text);
// An engine text from a wide one: the ANSI form when it converts back without loss,
// otherwise "|" followed by UTF-8.
String FromWideText(std::wstring_view text);

}  // namespace tess
