// Path arithmetic and validation: pure functions over path texts.
//
// A path text that begins with "|" holds UTF-8; every result keeps that marker, and a
// combination of a marked and an unmarked text converts the unmarked part from the ANSI
// code page to UTF-8 and marks the result. Separators are backslashes; ":" after a drive
// letter also separates ("C:a.txt"). Case rules fold ASCII letters only.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

// Options of ValidateFileName.
enum ValidateOptions : uint32_t {
  kValidateAllowStar = 0x1,       // "*" is allowed
  kValidateAllowWildcards = 0x2,  // "*" and "?" are allowed
  kValidateTrim = 0x4,            // blanks around the text are removed first
};

// Whether a user-typed path is acceptable as a file or folder name.
bool ValidateFileName(const String& path, uint32_t options = 0);
// After leading blanks and an optional "|": "\\\\..." or a letter, ":" and "\\".
bool IsAbsolutePath(const String& path);
// Equal without regard to ASCII case once all trailing backslashes are removed.
bool SamePathIgnoringCase(const String& a, const String& b);

// Position of the separator that ends the folder part: the last "\\" before the first
// ";" (a ";" list counts as one path), else the first ":" before it; -1 when none.
// Positions count in the text as given (a "|" marker included).
int32_t PathSeparatorPosition(const String& path);
// The folder that holds path; a drive root stays a root ("C:\\a" gives "C:\\", "C:a"
// gives "C:"); empty when there is no separator.
String ParentFolder(const String& path);
// The text after the last "\\", else after the first ":", else the whole text.
String FileNamePart(const String& path);
// Position of the last "\\" or "/", -1 when there is none. For paths that may use
// either separator, such as a module's path or a command's program; a ":" or a "|"
// marker is text like any other.
int32_t LastSlashPosition(const String& path);
// The text after the last "\\" or "/", else the whole text.
String LastPathComponent(const String& path);
// Splits the folder part off a pattern line and returns it: the text up to the
// last separator; the line keeps the rest. A root keeps its backslash ("C:\\") and a
// drive prefix keeps its colon ("C:"). No separator: empty, the line is unchanged.
String SplitDirectoryPart(String& line);
// folder + "\\" + name without doubled or missing separators (see the implementation).
String JoinPath(const String& folder, const String& name);
// Resolves a relative path against an absolute base. False (path unchanged) when either
// is empty, when path is already absolute or UNC, or when base is neither absolute nor
// begins with "\\".
bool ResolvePath(String& path, const String& base);
// The drive letter of "X:..." (upper case), else 0.
char DriveLetterOf(const String& path);

// The text with the "|" marker and its UTF-8 content, converting an unmarked ANSI text.
String ToMarkedUtf8(const String& path);
// The text without the marker (for "|" texts, UTF-8; otherwise unchanged ANSI).
inline String WithoutMarker(const String& path) {
  return path.StartsWith('|') ? path.Mid(1) : path;
}

}  // namespace tess
