// Texts of the builder's reports (`inspect`, the description dump): package texts shown
// as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tess::builder {

// A package text as UTF-8: code page 1252, or UTF-8 already when it begins with the
// UTF-8 byte-order mark (which is dropped).
std::string PackageTextUtf8(std::string_view text);

}  // namespace tess::builder
