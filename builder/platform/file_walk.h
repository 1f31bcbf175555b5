// The builder's walk over a folder of files and its reading of file times. On Windows
// both go through the wide system calls with the "\\?\" form of the path, so that
// files deeper than 260 characters are found and dated like any other (the C
// library's stat, which std::filesystem uses there, stops at that length).
#pragma once

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tess::builder {

// Every regular file below folder, sub-folders included (links to folders are not
// followed), as folder / relative path, in no particular order. Sets ec when a folder
// cannot be listed.
std::vector<std::filesystem::path> RegularFilesBelow(const std::filesystem::path& folder,
                                                     std::error_code& ec);

// A file's modification time in UTC, to the second (rounded down). Sets ec on failure.
std::chrono::sys_seconds ModificationSeconds(const std::filesystem::path& file,
                                             std::error_code& ec);

}  // namespace tess::builder
