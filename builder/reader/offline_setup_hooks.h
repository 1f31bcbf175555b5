// Hooks for reading a description without a system: no window, no redirection, and
// fixed folders standing for those the engine would ask the system for.
#pragma once

#include "package/setup_data.h"

namespace tess::builder {

class OfflineSetupHooks : public SetupDataHooks {
 public:
  void CreateInstallerWindow(const SetupData&) override {}
  bool IsServer2003OrLaterNotXp() override { return true; }
  bool DisableFsRedirection() override { return true; }
  String WindowsDirectory() override { return "C:\\Windows"; }
  String ProgramFilesFolder() override { return "C:\\Program Files"; }
  String CommonAppDataFolder() override { return "C:\\ProgramData"; }
  String CommonFilesFolder() override { return "C:\\Program Files\\Common Files"; }
  void ExpandPathVariables(String&, const SetupData&) override {}
  void ExpandTextPlaceholders(String&, const SetupData&) override {}
  // A path with a drive or a UNC path stays; any other is joined to base.
  String ResolvePath(const String& path, const String& base) override {
    if (path.length() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'))) return path;
    return base.EndsWith('\\') ? base + path : base + "\\" + path;
  }
};

}  // namespace tess::builder
