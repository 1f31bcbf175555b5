#include <windows.h>

#include "system/user_language.h"

namespace tess {

uint16_t UserUiLanguage() { return GetUserDefaultUILanguage(); }

}  // namespace tess
