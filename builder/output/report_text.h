// Texts of the builder's reports (`inspect`, the description dump): package texts shown
// as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tess::builder {

// A package text as UTF-8: code page 1252, or UTF-8 already when it begins with the
// UTF-8 byte-order mark (which is dropped).
std::string PackageTextUtf8(std::string_view text);

// A file record's name or path as UTF-8: one that begins with "|" holds UTF-8 already
// (the file layer's form for names beyond code page 1252), any other is code page 1252.
std::string FileNameUtf8(std::string_view stored);

// A UTF-8 text made safe for a terminal: control characters (C0, DEL and C1, which
// include the escape and the control-sequence introducer) written as "\u001B" as in
// the JSON reports, and bytes that are not UTF-8 as U+FFFD.
std::string TerminalText(std::string_view utf8);

}  // namespace tess::builder
