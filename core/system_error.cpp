#include "core/system_error.h"

namespace tess {

// Defined per platform: the system's own text for a code, untrimmed.
String SystemMessageText(uint32_t code);

String SystemErrorText(uint32_t code) {
  // These three never ask the system: 86 would otherwise read "The specified network
  // password is not correct." and 1124 has no useful text.
  if (code == 0) return String();
  if (code == 1124) return String("Unknown");
  if (code == 86) return String("Incorrect password.");
  String text = SystemMessageText(code);
  text.Trim();
  return text;
}

}  // namespace tess
