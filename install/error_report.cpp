/*
 * Builds the shared entry by appending its parts in turn, so a percent sign in a path stays as it
 * is and the closing blank line separates entries.
 */
#include "install/error_report.h"

namespace tess {

String FormatFailureEntry(const String& description, const String& path, const String& error_text) {
  String entry = description;
  entry.Append(' ');
  entry.Append(path);
  entry.Append("\r\n");
  entry.Append(error_text);
  entry.Append("\r\n\r\n");
  return entry;
}

void ErrorReport::AddFailure(const String& description, const String& path,
                             const String& error_text) {
  text_.Append(FormatFailureEntry(description, path, error_text));
}

}  // namespace tess
