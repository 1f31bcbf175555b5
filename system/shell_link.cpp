/*
 * Normalises the file name and the working folder of a shortcut.
 */
#include "system/shell_link.h"

namespace tess {

String LinkFilePath(const String& path) {
  if (path.EndsWithNoCase(".lnk")) return path;
  return path + ".LNK";
}

String LinkWorkingFolder(const String& folder) {
  String text = folder;
  text.Trim();
  text.RemoveTrailing('\\');
  // "C:\" has just become "C:", which would mean the drive's current folder, so the backslash
  // returns.
  if (text.length() == 2 && text[1] == ':') text.Append('\\');
  return text;
}

}  // namespace tess
