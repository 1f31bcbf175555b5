// Code-page conversion through the system's MultiByteToWideChar and WideCharToMultiByte.
#include <windows.h>

#include <cstring>

#include "core/string.h"

namespace tess {
namespace {

UINT SystemCodePage(int code_page) {
  return code_page == kCodePageDefault ? CP_ACP : static_cast<UINT>(code_page);
}

}  // namespace

bool String::ToWide(const char* bytes, int32_t length, int code_page, String& out) {
  if (bytes && (length == kAll || length < 0)) length = static_cast<int32_t>(std::strlen(bytes));
  String result;  // bytes may lie in out
  if (!bytes || length <= 0) {
    out = std::move(result);
    return true;
  }
  const UINT cp = SystemCodePage(code_page);
  // Some code pages (UTF-8 among them) reject MB_PRECOMPOSED: then without flags.
  DWORD flags = MB_PRECOMPOSED;
  int n = MultiByteToWideChar(cp, flags, bytes, length, nullptr, 0);
  if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    n = MultiByteToWideChar(cp, flags, bytes, length, nullptr, 0);
  }
  if (n > 0 && n <= kMaxLength / 2) {
    result.SetLength(2 * n);
    n = MultiByteToWideChar(cp, flags, bytes, length, reinterpret_cast<LPWSTR>(result.data()), n);
  } else {
    n = 0;
  }
  if (n <= 0) {
    out.Clear();
    return false;
  }
  result.SetLength(2 * n);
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
  if (!units || count <= 0) {
    out = std::move(result);
    return true;
  }
  if (code_page == kCodePageUtf16) {
    result.Assign(reinterpret_cast<const char*>(units), 2 * count);
    out = std::move(result);
    return true;
  }
  const UINT cp = SystemCodePage(code_page);
  // UTF-7 and UTF-8 take neither flags nor a default character.
  const bool utf = code_page == kCodePageUtf7 || code_page == kCodePageUtf8;
  DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = utf ? nullptr : default_char;
  auto source = reinterpret_cast<LPCWCH>(units);
  int n = WideCharToMultiByte(cp, flags, source, count, nullptr, 0, fallback, nullptr);
  if (n == 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    n = WideCharToMultiByte(cp, flags, source, count, nullptr, 0, fallback, nullptr);
  }
  if (n > 0 && n <= kMaxLength) {
    result.SetLength(n);
    n = WideCharToMultiByte(cp, flags, source, count, result.data(), n, fallback, nullptr);
  } else {
    n = 0;
  }
  if (n <= 0) {
    out.Clear();
    return false;
  }
  result.SetLength(n);
  out = std::move(result);
  return true;
}

}  // namespace tess
