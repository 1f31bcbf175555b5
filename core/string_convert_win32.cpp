// Code-page conversion through the system's MultiByteToWideChar and WideCharToMultiByte.
#include <windows.h>

#include "core/string_convert.h"

namespace tess {
namespace {

// Code pages other than kCodePageDefault pass through with their number unchanged.
UINT SystemCodePage(int code_page) {
  return code_page == kCodePageDefault ? CP_ACP : static_cast<UINT>(code_page);
}

}  // namespace

bool ConvertToWide(const char* bytes, int32_t length, int code_page, String& result) {
  const UINT cp = SystemCodePage(code_page);
  // Some code pages (UTF-8 among them) reject MB_PRECOMPOSED: then without flags.
  DWORD flags = MB_PRECOMPOSED;
  // A null buffer of size 0 makes this a measuring call; the flags that work here are used again
  // for the real conversion.
  int n = MultiByteToWideChar(cp, flags, bytes, length, nullptr, 0);
  if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    n = MultiByteToWideChar(cp, flags, bytes, length, nullptr, 0);
  }
  // n counts units of two bytes, hence half the limit; it also keeps 2 * n in range. Zero means
  // failure, as the input is not empty.
  if (n <= 0 || n > String::kMaxLength / 2) return false;
  result.SetLength(2 * n);
  n = MultiByteToWideChar(cp, flags, bytes, length, reinterpret_cast<LPWSTR>(result.data()), n);
  if (n <= 0) return false;
  result.SetLength(2 * n);
  return true;
}

bool ConvertFromWide(const char16_t* units, int32_t count, int code_page, const char* default_char,
                     String& result) {
  const UINT cp = SystemCodePage(code_page);
  // UTF-7 and UTF-8 take neither flags nor a default character.
  const bool utf = code_page == kCodePageUtf7 || code_page == kCodePageUtf8;
  // Without this flag the system may put a similar-looking character in place of one the code page
  // lacks, instead of the default character.
  DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = utf ? nullptr : default_char;
  auto source = reinterpret_cast<LPCWCH>(units);
  int n = WideCharToMultiByte(cp, flags, source, count, nullptr, 0, fallback, nullptr);
  // Only a complaint about the flags earns a second try; another error ends in the n <= 0 test
  // below.
  if (n == 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    n = WideCharToMultiByte(cp, flags, source, count, nullptr, 0, fallback, nullptr);
  }
  // Here n counts bytes, so the whole limit applies.
  if (n <= 0 || n > String::kMaxLength) return false;
  result.SetLength(n);
  n = WideCharToMultiByte(cp, flags, source, count, result.data(), n, fallback, nullptr);
  if (n <= 0) return false;
  result.SetLength(n);
  return true;
}

}  // namespace tess
