// Whether a file name or a destination path can exist on a Windows file system as it
// is written. The engine writes what the package says; a name that Windows refuses,
// alters (a trailing dot is dropped) or reads differently (a colon opens a stream, NUL
// is a device, "..\" climbs) would put the file elsewhere or nowhere, so the builder
// refuses such names before it writes an installer.
#pragma once

#include <string>
#include <string_view>

namespace tess::builder {

// A file record's name as it is stored, code page 1252 or "|" and UTF-8: relative to its
// destination folder, sub-folders allowed (separated by "\" or "/"). A name is measured
// as the file system measures it, in UTF-16 units. Returns what is wrong with it, or ""
// when Windows can hold it below the folder.
std::string RelativeNameProblem(std::string_view name);

// A destination path (a record's target once it names a folder): absolute paths, a
// leading drive, "..\" and %Variables% are allowed; device names, the characters
// < > " | ? * and control characters, and a colon other than the drive's are not.
// Returns what is wrong with it, or "".
std::string DestinationPathProblem(std::string_view path);

}  // namespace tess::builder
