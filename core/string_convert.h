// The per-system half of String::ToWide and String::FromWide. string_convert.cpp settles
// the arguments (a length to measure, an empty input, UTF-16 passed through) the same way
// everywhere; these convert what is left: a non-empty input into result, false for a
// code page the system cannot convert or a failed conversion.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

bool ConvertToWide(const char* bytes, int32_t length, int code_page, String& result);
bool ConvertFromWide(const char16_t* units, int32_t count, int code_page, const char* default_char,
                     String& result);

}  // namespace tess
