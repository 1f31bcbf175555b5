#include "engine/setup_hooks.h"

#include "engine/install_context.h"
#include "package/language_table.h"
#include "system/os_info.h"
#include "system/path.h"
#include "ui/installer_window.h"

namespace tess {

// Combines the current installation directory with the product fields of a description that may be
// only partly read, so an expansion sees just the values so_far holds at that moment.
PathContext EngineSetupHooks::ContextSoFar(const SetupData& so_far) const {
  PathContext path_context;
  path_context.install_dir = context_.install_dir;
  path_context.product_name = so_far.ProductName;
  path_context.product_description = so_far.ProductDescription;
  path_context.version = so_far.DisplayVersion;
  return path_context;
}

void EngineSetupHooks::CreateInstallerWindow(const SetupData& so_far) {
  // The rest of the look follows once the whole description has been read.
  TakeEarlyWindowSettings(so_far, context_.window);
  tess::CreateInstallerWindow(context_);
}

// The tess:: prefix is required: without it the name would find this method and call itself
// without end.
bool EngineSetupHooks::IsServer2003OrLaterNotXp() { return tess::IsServer2003OrLaterNotXp(); }

bool EngineSetupHooks::DisableFsRedirection() {
  return tess::DisableFsRedirection(&context_.fs_redirection_state);
}

String EngineSetupHooks::WindowsDirectory() { return facts_.WindowsDirectory(); }

String EngineSetupHooks::ProgramFilesFolder() {
  PathContext empty;
  return PathVariables(facts_, empty).ProgramsDir();
}

String EngineSetupHooks::CommonAppDataFolder() {
  PathContext empty;
  return PathVariables(facts_, empty).AppDataAllDir();
}

String EngineSetupHooks::CommonFilesFolder() {
  PathContext empty;
  return PathVariables(facts_, empty).CommonDir();
}

String EngineSetupHooks::UserProgramsFolder() {
  PathContext empty;
  return PathVariables(facts_, empty).UserProgramsDir();
}

bool EngineSetupHooks::InstallsPerUser(uint32_t product_flags2) {
  const InstallScope scope = ScopeOfPackage(product_flags2);
  if (scope == InstallScope::kAsk) return !context_.command_line.all_users;
  return scope == InstallScope::kUser;
}

void EngineSetupHooks::ExpandPathVariables(String& text, const SetupData& so_far) {
  PathContext path_context = ContextSoFar(so_far);
  tess::ExpandPathVariables(text, facts_, path_context);
}

void EngineSetupHooks::ExpandTextPlaceholders(String& text, const SetupData& so_far) {
  PathContext path_context = ContextSoFar(so_far);
  tess::ExpandTextPlaceholders(text, facts_, path_context);
}

String EngineSetupHooks::ResolvePath(const String& path, const String& base) {
  // The tess function changes its argument in place, so it works on a copy.
  String resolved = path;
  tess::ResolvePath(resolved, base);
  return resolved;
}

}  // namespace tess
