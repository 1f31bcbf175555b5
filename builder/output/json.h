// The builder's JSON documents. Objects keep their keys in the order they were added,
// so one report always gives the same bytes; documents are written with two-space
// indents, and bytes that are not UTF-8 come out as U+FFFD instead of failing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tess::builder {

using Json = nlohmann::ordered_json;

// The whole document, ending with a line break.
std::string JsonDocument(const Json& value);
// One value on one line (for the text reports).
std::string JsonValue(const Json& value);

}  // namespace tess::builder
