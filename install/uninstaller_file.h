// The product's uninstaller executable: the engine image (or a copy of the running
// engine) at the uninstaller path, with the package's uninstaller icon.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "package/execution_level.h"
#include "package/setup_data.h"
#include "system/file_layer.h"

namespace tess {

// An ICO file split into its images and the icon-group directory that names them as
// resources 1..n.
struct IconResources {
  Vector<String> images;  // RT_ICON data, resource ids 1..n
  String group;           // RT_GROUP_ICON data
};
// False for a file that is not an icon file (header, count above 1000, an image
// outside the file).
bool ParseIconFile(const String& ico, IconResources* out);

// Replaces the icon resources of an executable file: one begin-update, the images and
// the group, commit only when every update succeeded. The Windows side uses the
// system's resource-update functions; elsewhere it fails.
class ResourceUpdater {
 public:
  virtual ~ResourceUpdater() = default;
  virtual bool ReplaceIcons(const String& path, const IconResources& icons, bool* opened) = 0;
};
ResourceUpdater& SystemResourceUpdater();

struct UninstallerRequest {
  String path;                    // the uninstaller path
  String own_path;                // the running engine's file (copied when no image was made)
  const String* image = nullptr;  // the engine image without the package, when made
  StoredDateTime time;            // the uninstaller's file time, if any
  String icon;                    // ICO bytes; empty: the engine's own icon stays
  // The manifest's level attribute in the engine part of the own file (the same place in
  // the image and in a full copy), and the level the removal needs. Without a field the
  // uninstaller keeps the installer's level.
  bool has_level_field = false;
  ManifestLevelField level_field;
  ExecutionLevel level = ExecutionLevel::kRequireAdministrator;
};

struct UninstallerOutcome {
  bool reboot_required = false;
  String log;     // lines for the install log
  String report;  // text for the error report
};

UninstallerOutcome CreateUninstaller(FileSystem& fs, ResourceUpdater& resources,
                                     const UninstallerRequest& request);

}  // namespace tess
