// The texts of a project that the installer parses only when it runs (firewall lines,
// registry items, the date values of conditional deletions), read here with the
// installer's own readers, so that a text the installer would stop on as corrupt, or
// pass over as illegal, is refused when the package is built rather than halfway
// through an installation. Each returns "" for a sound text, else what is wrong.
#pragma once

#include <cstdint>
#include <string>

#include "core/string.h"

namespace tess::builder {

std::string FirewallTextProblem(const String& text);
std::string RegistryItemsProblem(const String& text);
std::string DeletionValueProblem(uint8_t condition, const String& value);

}  // namespace tess::builder
