// A folder tree as Windows shows it to a program: every file's attributes, size and
// times, for tests that check what an installation left behind.
#pragma once

#include <string>

namespace tess::driver {

// The files below `folder`, recursively, as a JSON array of objects {path (relative,
// with backslashes), attributes, size, write_time, creation_time}; times in 100 ns
// units since 1601 (UTC), as FILETIME counts them. Empty when the folder cannot be
// listed (error then says why).
std::string ListFileTree(const std::wstring& folder, std::string* error);

}  // namespace tess::driver
