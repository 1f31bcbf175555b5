// Comma-separated records: the lines of the uninstall data file (programs to close,
// conditional deletions, installer-package lines) and of the package's registry item
// text.
//
// Writing: every double quote of a field is doubled; the field is then enclosed in
// double quotes when it holds a comma, a double quote, TAB, CR, LF, a semicolon or a
// vertical bar, or begins with a space or an apostrophe, or ends with a space. A record
// of one empty field is written as "" so that its line is not empty (readers skip
// empty lines).
//
// Reading: spaces before a field are skipped; a field that begins with a double quote
// runs to its closing quote (a doubled quote inside does not close it), and the
// separator then ends the field. Each field is trimmed of spaces, TAB, CR and LF,
// loses one pair of enclosing quotes, and every doubled quote becomes one. A separator
// at the very end yields one more, empty, field.
#pragma once

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// One field as it is written.
String QuoteCsvField(const String& field);

// The fields joined by "," and ended by CR LF.
String ComposeCsvLine(const Array<String>& fields);

// The fields of one line (without its line end). An empty line gives one empty field.
Array<String> ReadCsvRecord(const String& line, char separator = ',');

}  // namespace tess
