#include "system/user_language.h"

namespace tess {

// Tests choose the language through the request itself.
uint16_t UserUiLanguage() { return 0; }

}  // namespace tess
