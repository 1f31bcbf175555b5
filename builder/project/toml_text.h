// Parsing a TOML text of the project (the project file, a message catalogue) into a
// table, with every failure a ProjectError that names the file and the line.
#pragma once

#include <toml++/toml.h>

#include <filesystem>
#include <string_view>

namespace tess::builder {

// The most parts a dotted key may have ("a.b.c" has 3). Project keys have a few; the
// TOML library recurses once per part and overflows the stack on keys of some ten
// thousand parts, so longer keys are refused before it sees them.
inline constexpr int kMaxKeyParts = 64;

// The line (from 1) of the first dotted key, table header or dotted run outside strings
// and comments with more than kMaxKeyParts parts; 0 when there is none.
int OverDeepKeyLine(std::string_view text);

// Parses text, named `file` in messages. Throws ProjectError.
toml::table ParseProjectToml(std::string_view text, const std::filesystem::path& file);

}  // namespace tess::builder
