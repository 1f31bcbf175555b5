// Phases 1 to 3: the package, the description and the uninstaller image.
#include "core/fatal.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "engine/setup_hooks.h"
#include "package/language_table.h"
#include "package/own_package.h"
#include "package/setup_data.h"
#include "system/file_layer.h"
#include "system/path_variables.h"
#include "system/registry.h"
#include "ui/installer_window.h"

namespace tess {
namespace {

String CurrentMessage(const InstallContext& context, int number) {
  // Looking a message up replaces its placeholders in the stored text once.
  return const_cast<InstallContext&>(context).setup.Languages.LookupMessage(number);
}

}  // namespace

void PhaseReadPackage(InstallContext& context) {
  context.fs = &SystemFileSystem();
  // The package is read from the running module's real file: the path on the command
  // line may name another file (an unquoted path with a blank).
  ReadOwnPackage(*context.fs, context.module_path, &context.package);
}

void PhaseReadSetupData(InstallContext& context) {
  SetupData& setup = context.setup;
  // Messages and the translated corrupt text are available as soon as the language
  // table has been read, also when a later check of the description fails.
  context.messages = CurrentMessage;
  UseLanguageTableForCorruptText(&setup.Languages);
  setup.Languages.SetPlaceholderExpander([&context](String& text) {
    PathContext path_context;
    path_context.product_name = context.setup.ProductName;
    path_context.product_description = context.setup.ProductDescription;
    path_context.version = context.setup.DisplayVersion;
    path_context.install_dir = context.install_dir;
    ExpandTextPlaceholders(text, DefaultSystemFacts(), path_context);
  });

  SetupReadOptions options;
  options.description_checksum = context.package.header.DescriptionChecksum;
  options.product_name_override = context.command_line.product_name;
  EngineSetupHooks hooks(context, DefaultSystemFacts());
  const String& description = context.package.description;
  int code = ReadSetupData(reinterpret_cast<const uint8_t*>(description.c_str()),
                           description.length(), options, hooks, setup);
  if (code != 0) ReportCorrupt(code);
  // From here on every end, a fatal stop included, speaks the package's set of codes.
  context.conventional_exit_codes = setup.Extensions.ConventionalExitCodes();
  TakeWindowSettings(setup, context.window);
  RefreshInstallerWindow(context);

  context.automatic_mode = ResolveAutomaticMode(setup.RunMode, context.command_line.automatic);
  context.product_name = setup.ProductName;
  // A per-user product's shortcuts go to the user's own start menu and desktop.
  context.per_user = setup.PerUser;
  if (context.per_user) setup.ShortcutMode = 0;
  context.install_dir = context.command_line.install_dir.empty() ? setup.DefaultInstallDir
                                                                 : context.command_line.install_dir;
  SyncPathContext(context);
  SetRegistryProductName(context.product_name);
}

void PhaseMakeEngineImage(InstallContext& context) {
  MakeEngineImage(context.package, context.setup.ProductFlags, context.setup.ProductFlags2,
                  context.setup.ArchiveInFile != 0, &context.engine_image);
}

}  // namespace tess
