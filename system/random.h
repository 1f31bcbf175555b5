// Unpredictable bytes from the operating system, for names no other program can guess.
#pragma once

#include <cstddef>

namespace tess {

// False when the system gives none.
bool RandomBytes(void* buffer, size_t count);

}  // namespace tess
