// The user's UI language, for a package that starts in it.
#pragma once

#include <cstdint>

namespace tess {

// The Windows language id of the user's UI language (0x0407 for German); 0 where the
// system gives none.
uint16_t UserUiLanguage();

}  // namespace tess
