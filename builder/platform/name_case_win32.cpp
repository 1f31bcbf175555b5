// The system's own mapping: LCMapStringEx upper-cases with file-system casing unless
// asked for linguistic casing, as NTFS compares names.
#include <windows.h>

#include "builder/platform/name_case.h"

namespace tess::builder {

char16_t UpperUnit(char16_t unit) {
  wchar_t in = static_cast<wchar_t>(unit), out = in;
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &in, 1, &out, 1, nullptr, nullptr, 0) !=
      1) {
    return unit;
  }
  return static_cast<char16_t>(out);
}

}  // namespace tess::builder
