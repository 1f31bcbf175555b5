// ErrorReport: the failures of a run that the user must see at the end.
//
// Each failing step adds one entry, as a rule a description, the path or key
// concerned, the system's error text and a blank line. The report is shown by the
// final notice and ends the installation log as its failure summary; a report that is
// not empty at the end means the run had failures.
#pragma once

#include "core/string.h"

namespace tess {

class ErrorReport {
 public:
  const String& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // Appends a finished entry as it stands (the caller supplies its line ends).
  void Append(const String& entry) { text_.Append(entry); }

  // The shared entry for a path that could not be created or written:
  // "<description> <path>\r\n<error text>\r\n\r\n". The description is the current
  // language's failure text and the error text that of the system's last error; both
  // are inserted as plain text, never used as a format.
  void AddFailure(const String& description, const String& path, const String& error_text);

  void Clear() { text_.Clear(); }

 private:
  String text_;
};

// The entry AddFailure appends, for callers that route it elsewhere as well.
String FormatFailureEntry(const String& description, const String& path, const String& error_text);

}  // namespace tess
