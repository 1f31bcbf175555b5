// Edits of an installer's decoded description for tess-mutate: the description is
// changed, packed and scrambled again under its new checksum and put into a package
// section built anew on the engine, so that only the description's own checks can fail.
// The header fields and the archive data stay as they were.
#pragma once

#include <string>

#include "builder/reader/installer_reader.h"

namespace tess {

// True for the fields MutateDescription handles.
bool IsDescriptionMutation(const std::string& field);

// Replaces the installer bytes f by the installer with the edited description (the
// edit `field` with its value, or null). Ends the program with exit code 2 when the
// installer cannot take the edit.
void MutateDescription(std::string& f, const builder::InstallerReport& report,
                       const std::string& field, const char* value);

}  // namespace tess
