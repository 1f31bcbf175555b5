// Names as a Windows file system compares them: without letter case, for the whole of
// Unicode, one UTF-16 unit at a time through the file system's upper-case mapping ("Ä"
// and "ä" are one name, so are "Σ" and "σ"; "ß" and "SS" are two).
#pragma once

#include <string>
#include <string_view>

namespace tess::builder {

// The key two names share exactly when Windows takes them for one: the UTF-8 name
// upper-cased unit by unit. Bytes that are not UTF-8 stay as they are.
std::string WindowsNameKey(std::string_view utf8);

// The upper-case unit of one UTF-16 unit of the Basic Multilingual Plane: the system's
// file-system casing on Windows (name_case_win32.cpp), the same mapping generated from
// Unicode elsewhere (name_case_host.cpp, upcase_table.py).
char16_t UpperUnit(char16_t unit);

}  // namespace tess::builder
