// The engine's side of reading the description: the actions that touch the system at
// their point in the stream.
#pragma once

#include "package/setup_data.h"
#include "system/path_variables.h"

namespace tess {

struct InstallContext;

class EngineSetupHooks : public SetupDataHooks {
 public:
  EngineSetupHooks(InstallContext& context, SystemFacts& facts)
      : context_(context), facts_(facts) {}

  void CreateInstallerWindow(const SetupData& so_far) override;
  bool IsServer2003OrLaterNotXp() override;
  bool DisableFsRedirection() override;
  String WindowsDirectory() override;
  String ProgramFilesFolder() override;
  String CommonAppDataFolder() override;
  String CommonFilesFolder() override;
  String UserProgramsFolder() override;
  bool InstallsPerUser(uint32_t product_flags2) override;
  void ExpandPathVariables(String& text, const SetupData& so_far) override;
  void ExpandTextPlaceholders(String& text, const SetupData& so_far) override;
  String ResolvePath(const String& path, const String& base) override;

 private:
  PathContext ContextSoFar(const SetupData& so_far) const;

  InstallContext& context_;
  SystemFacts& facts_;
};

}  // namespace tess
