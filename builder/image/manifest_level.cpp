#include "builder/image/manifest_level.h"

#include "builder/output/build_error.h"

namespace tess::builder {

void SetManifestLevel(std::string& engine, ExecutionLevel level) {
  ManifestLevelField field;
  auto* bytes = reinterpret_cast<uint8_t*>(engine.data());
  if (!FindManifestLevel(bytes, engine.size(), &field)) {
    if (level == ExecutionLevel::kRequireAdministrator) return;
    throw BuildError(std::string("the engine has no manifest execution level to set to '") +
                     ExecutionLevelName(level) + "'");
  }
  if (!WriteManifestLevel(bytes, field, level))
    throw BuildError(std::string("the engine's manifest has no room for the execution level '") +
                     ExecutionLevelName(level) + "'");
}

std::optional<ExecutionLevel> ManifestLevelOf(std::string_view image) {
  ManifestLevelField field;
  if (!FindManifestLevel(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &field))
    return std::nullopt;
  return field.level;
}

}  // namespace tess::builder
