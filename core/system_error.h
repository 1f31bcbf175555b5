// The text of a system error code, for logs, reports and messages.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

// 0 gives "", 1124 "Unknown", 86 "Incorrect password."; any other code the system's
// message text trimmed of blanks at both ends, or "" when the system has none.
String SystemErrorText(uint32_t code);

// The text of the calling thread's last system error (GetLastError on Windows; on
// other systems the C library's errno mapped to the nearest Windows code).
String LastSystemErrorText();

}  // namespace tess
