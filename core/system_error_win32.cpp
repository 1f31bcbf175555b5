/*
 * Fetches a code's message from the system and copies it into a String before the system's buffer
 * is freed.
 */
#include <windows.h>

#include "core/system_error.h"

namespace tess {

String SystemMessageText(uint32_t code) {
  char* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a new pointer in buffer, hence the cast of
  // its address.
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0,
      nullptr);
  String text;
  if (n > 0 && buffer) text.Assign(buffer, static_cast<int32_t>(n));
  if (buffer) LocalFree(buffer);
  return text;
}

String LastSystemErrorText() { return SystemErrorText(GetLastError()); }

}  // namespace tess
