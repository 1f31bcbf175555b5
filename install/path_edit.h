// The installation directory in the machine's PATH ("Path" of the system environment).
//
// The value is a ";" list; the directory is one entry, compared without regard to
// ASCII letter case. Adding appends it once (a second installation finds it and changes
// nothing); removing takes out exactly that entry with the one separator that joined
// it, so every other entry, their order and the value's type (an expandable value
// stays expandable) are kept, and an add followed by a remove gives the value back
// byte for byte.
#pragma once

#include <optional>
#include <string>

#include "core/string.h"
#include "system/registry.h"

namespace tess {

// ProductFlags bit: add the installation directory to PATH (and remove it again).
inline constexpr int kFlagEditPath = 12;

inline constexpr char kEnvironmentKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The edited value, or nothing when it stays as it is. An empty value is never edited.
std::optional<std::u16string> EditPathValue(const std::u16string& value,
                                            const std::u16string& directory, bool add);

// Adds (or removes) the directory in the machine's PATH. Returns the text to report,
// empty when there is nothing to report; failures on this system family are silent.
String EditPath(RegistryBackend& registry, const String& install_dir, bool add);

}  // namespace tess
