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
  String UserProgramsFolder() override { return "C:\\Users\\User\\AppData\\Local\\Programs"; }
  void ExpandPathVariables(String&, const SetupData&) override {}
  void ExpandTextPlaceholders(String&, const SetupData&) override {}
  // A path with a drive, a UNC path or one that begins with a path variable naming a
  // folder ("%ProgramsDir%\\Acme", which the engine expands on the target machine and
  // variables stay unexpanded here) stays; any other is joined to base.
  String ResolvePath(const String& path, const String& base) override;
};

}  // namespace tess::builder
