// Edits of an installer's archive data for tess-mutate: each breaks exactly one check of
// file installation, keeps the archive's length and puts every checksum around the edit
// right, so that no earlier check (archive length, archive checksum) fails instead.
#pragma once

#include <cstdint>
#include <string>

#include "builder/reader/installer_reader.h"

namespace tess {

// True for the fields MutateArchive handles.
bool IsArchiveMutation(const std::string& field);

// Applies the edit `field` (with its value, or null) to the installer bytes f, whose
// archive starts at archive_start and whose header's ArchiveChecksum lies at
// archive_checksum_field. Ends the program with exit code 2 when the installer cannot
// take the edit.
void MutateArchive(std::string& f, const builder::InstallerReport& report, int64_t archive_start,
                   int64_t archive_checksum_field, const std::string& field, const char* value);

}  // namespace tess
