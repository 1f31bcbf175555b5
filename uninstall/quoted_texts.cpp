/*
 * Peels quoted items off the front of a list, one per call, so that a caller can loop until false.
 */
#include "uninstall/quoted_texts.h"

namespace tess {

bool TakeQuotedText(String& list, String* text) {
  text->Clear();
  const int32_t open = list.FindByte('"');
  if (open < 0) {
    list.Clear();
    return false;
  }
  int32_t i = open + 1;
  for (; i < list.length(); ++i) {
    if (list[i] != '"') {
      text->Append(list[i]);
    } else if (i + 1 < list.length() && list[i + 1] == '"') {
      text->Append('"');
      ++i;
    } else {
      break;
    }
  }
  // No closing quote was found: the rest of the list is dropped, though *text keeps the partial
  // item.
  if (i >= list.length()) {
    list.Clear();
    return false;
  }
  // From "a""b" "c" this call yields a"b and leaves the space and "c" for the next.
  list.Delete(0, i + 1);
  return true;
}

}  // namespace tess
