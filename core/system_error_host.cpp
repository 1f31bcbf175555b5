// A small stand-in for the system's message table, so that host tests see real texts.
#include <cerrno>

#include "core/system_error.h"

namespace tess {
namespace {

struct KnownError {
  uint32_t code;
  const char* text;
};

// The wording of the Windows message table, with its line break, for the codes the
// engine meets most.
constexpr KnownError kKnownErrors[] = {
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {5, "Access is denied.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {80, "The file exists.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
};

}  // namespace

String SystemMessageText(uint32_t code) {
  for (const KnownError& e : kKnownErrors) {
    if (e.code == code) return String(e.text);
  }
  return String();
}

String LastSystemErrorText() {
  switch (errno) {
    case 0:
      return SystemErrorText(0);
    case ENOENT:
      return SystemErrorText(2);
    case ENOTDIR:
      return SystemErrorText(3);
    case EACCES:
    case EPERM:
      return SystemErrorText(5);
    case ENOMEM:
      return SystemErrorText(8);
    case EEXIST:
      return SystemErrorText(80);
    case ENOSPC:
      return SystemErrorText(112);
    default:
      return String();
  }
}

}  // namespace tess
