// The version text of a Windows executable, read from its version resource at build
// time, for the file records whose kind compares versions when installed.
#pragma once

#include <string>
#include <string_view>

#include "package/file_record.h"

namespace tess::builder {

// The "FileVersion" string of the PE image's VS_VERSIONINFO (the table of its first
// translation, else its first table), or, without one, the fixed file version as
// "a.b.c.d". Empty when the bytes are not a PE image or carry no version resource.
// Characters outside ASCII become "?".
std::string PeFileVersion(std::string_view image);

// Whether the installer compares versions for files of this kind.
bool KindComparesVersions(FileKind kind);

}  // namespace tess::builder
