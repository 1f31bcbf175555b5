// The lists of double-quoted texts that the Uninstall key keeps ("ProductFonts",
// "SharedFiles"): each item in double quotes, a doubled quote standing for one.
#pragma once

#include "core/string.h"

namespace tess {

// Takes the first quoted text from the front of `list` (and what precedes it); false
// when there is none left.
bool TakeQuotedText(String& list, String* text);

}  // namespace tess
