/*
 * Settles the arguments of both conversions and hands any other non-empty input to the platform's
 * ConvertToWide or ConvertFromWide. Each direction builds its answer in a local String and moves
 * it into out last; a failed conversion clears out, while null or empty input succeeds with an
 * empty result.
 */
#include "core/string_convert.h"

#include <cstring>

namespace tess {

bool String::ToWide(const char* bytes, int32_t length, int code_page, String& out) {
  if (bytes && (length == kAll || length < 0)) length = static_cast<int32_t>(std::strlen(bytes));
  String result;  // bytes may lie in out
  if (bytes && length > 0 && !ConvertToWide(bytes, length, code_page, result)) {
    out.Clear();
    return false;
  }
  out = std::move(result);
  return true;
}

bool String::FromWide(const char16_t* units, int32_t count, int code_page, const char* default_char,
                      String& out) {
  if (units && (count == kAll || count < 0)) {
    count = 0;
    while (units[count]) ++count;
  }
  String result;  // units may lie in out
  if (units && count > 0) {
    if (code_page == kCodePageUtf16) {
      // count is in 16-bit units but Assign takes bytes: 3 units copy 6 bytes.
      result.Assign(reinterpret_cast<const char*>(units), 2 * count);
    } else if (!ConvertFromWide(units, count, code_page, default_char, result)) {
      out.Clear();
      return false;
    }
  }
  out = std::move(result);
  return true;
}

}  // namespace tess
