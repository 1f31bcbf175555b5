// The rights the installer asks for when it starts: the execution level of the
// engine's manifest, set per package before the package section is added.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "package/execution_level.h"

namespace tess::builder {

// Rewrites the level in the engine's manifest. An engine without a manifest level is
// left as it is when the package wants administrator rights, as every package did
// before the level followed the package; any other level on such an engine is a
// BuildError, since the installer would not run as asked.
void SetManifestLevel(std::string& engine, ExecutionLevel level);

// The level the image's manifest asks for, if it names one.
std::optional<ExecutionLevel> ManifestLevelOf(std::string_view image);

}  // namespace tess::builder
