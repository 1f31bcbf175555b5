// Phase 15: what the uninstaller will need: the uninstaller executable, the product's
// Uninstall key, the reboot marker and "Uninstall.DAT".
#include <vector>

#include "core/date_time.h"
#include "core/system_error.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/earlier_record.h"
#include "install/install_files.h"
#include "install/product_registration.h"
#include "install/uninstall_data_file.h"
#include "install/uninstall_key.h"
#include "install/uninstaller_file.h"
#include "package/execution_level.h"
#include "system/path.h"
#include "system/path_variables.h"
#include "system/reboot_ops.h"
#include "system/registry.h"

namespace tess {
namespace {

// Turns what earlier phases gathered in the context into the things an uninstaller works from: its
// executable, the registry key and "Uninstall.DAT". The executable is made before the key, because
// making it can set the restart bit in ProductFlags and the key stores those flags. Both, and the
// data file, depend on uninstall support, while the reboot marker has a bit of its own. Failures
// reported by these steps are added to the error report and the phase goes on.
String UninstallerPath(const InstallContext& context) {
  return JoinPath(UninstallDataFolder(context), context.setup.UninstallerName);
}

// The bytes the product needs on disk: the disk-space check's figure when it ran, else
// the sizes of the package's files.
uint64_t RequiredSpace(const InstallContext& context) {
  // A figure of zero or below counts as not computed and leads to the sum of the package's sizes.
  if (context.required_space > 0) return static_cast<uint64_t>(context.required_space);
  uint64_t total = 0;
  for (int32_t size : context.package.header.ContentSizes) {
    // Sizes are signed, and a negative one cast to 64 bits would become huge. Sizes of 100, -1 and
    // 50 therefore give 150.
    if (size > 0) total += static_cast<uint64_t>(size);
  }
  return total;
}

UninstallWindowSettings WindowSettings(InstallContext& context) {
  SetupData& s = context.setup;
  UninstallWindowSettings w;
  // A blank display title falls back to message 0 in the current language, which is why the
  // context is not const here.
  w.title = s.DisplayTitle.IsBlank() ? s.Languages.LookupMessage(0) : s.DisplayTitle;
  w.title_color = s.TitleColor;
  w.title_size = s.TitleSize;
  w.top_color = s.TopColor;
  w.bottom_color = s.BottomColor;
  w.title_shadow = s.TitleShadow;
  w.title_position = s.TitlePosition;
  w.title_font = s.TitleFont;
  w.taskbar_text = s.TaskbarText;
  w.copyright_text = s.CopyrightText;
  w.copyright_font = s.CopyrightFont;
  w.copyright_size = s.CopyrightSize;
  w.copyright_color = s.CopyrightColor;
  w.copyright_pos = s.CopyrightPos;
  // True only when the option is on and the package really carries a bitmap, so the uninstaller is
  // not told of one that does not exist.
  w.bitmap = s.Flag(15) && !s.BackgroundBitmap.empty();
  w.bitmap_size = s.BitmapSize;
  w.bitmap_tpi = s.BitmapTPI;
  w.stretch_mode = s.StretchMode;
  return w;
}

// Where the engine's manifest names its level: the engine part of the own file is the
// same in the image and in a full copy.
bool FindUninstallerLevelField(InstallContext& context, ManifestLevelField* field) {
  if (context.engine_image.made) {
    const String& image = context.engine_image.bytes;
    return FindManifestLevel(image.bytes(), static_cast<size_t>(image.length()), field);
  }
  ByteSource* file = context.package.file.get();
  const int64_t engine_part = context.package.section.pointer_to_raw_data;
  if (!file || engine_part <= 0 || engine_part > file->Size()) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(engine_part));
  if (!file->ReadAt(0, bytes.data(), engine_part)) return false;
  return FindManifestLevel(bytes.data(), static_cast<size_t>(engine_part), field);
}

void CreateUninstallerFile(InstallContext& context) {
  SetupData& setup = context.setup;
  UninstallerRequest request;
  request.path = UninstallerPath(context);
  request.own_path = context.module_path;
  if (setup.Flag2(5) && context.engine_image.made) request.image = &context.engine_image.bytes;
  request.time = setup.UninstallerTime;
  request.icon = setup.UninstallerIcon;
  request.has_level_field = FindUninstallerLevelField(context, &request.level_field);
  request.level = RemovalLevel(context.per_user);
  UninstallerOutcome outcome = CreateUninstaller(*context.fs, SystemResourceUpdater(), request);
  if (outcome.reboot_required) setup.ProductFlags |= uint64_t{1} << kFlagRebootRequired;
  if (!outcome.log.empty() && context.log) context.log->AppendString(outcome.log);
  if (!outcome.report.empty()) context.error_report.Append(outcome.report);
}

void WriteProductKey(InstallContext& context) {
  const SetupData& setup = context.setup;
  RegistryBackend& registry = DefaultRegistry();
  UninstallKeyFacts f;
  f.product_name = setup.ProductKeyName;
  f.display_name = setup.ProductName;
  f.display_version = setup.DisplayVersion;
  f.publisher = setup.Publisher;
  f.installer_path = context.own_path;
  f.uninstaller_path = UninstallerPath(context);
  f.is_64bit = setup.Bitness == 1;
  f.product_registry = setup.ProductRegistry;
  f.product_start_menu = setup.ProductStartMenu;
  f.shared_path = setup.SharedPath;
  f.product_fonts = context.product_fonts;
  f.product_flags = setup.ProductFlags;
  f.product_flags2 = setup.ProductFlags2;
  f.uninstall_batch1 = setup.UninstallBatch1;
  f.uninstall_batch2 = setup.UninstallBatch2;
  f.shared_files = context.shared_files;
  f.uninstall_subdir = setup.UninstallSubdir;
  f.shortcut_mode = setup.ShortcutMode;
  f.notify_url = setup.NotifyURL;
  f.required_space = RequiredSpace(context);
  f.window = WindowSettings(context);
  f.install_dir = context.install_dir;
  const DateTime today = LocalNow();
  f.install_date = InstallDateText(today.year, today.month, today.day);
  f.install_dir_created =
      context.install_dir_created ||
      EarlierInstallationCreatedDir(registry, f.product_name, context.install_dir,
                                    RegistrationRoot(context.per_user));
  f.conventional_exit_codes = context.conventional_exit_codes;
  f.per_user = context.per_user;
  Array<UninstallData> extra;
  for (const UninstallData& value : setup.UninstallValues) {
    UninstallData expanded = value;
    ExpandPathVariables(expanded.data);
    extra.Add(expanded);
  }
  String report;
  WriteUninstallKey(registry, f, extra, &report);
  WriteInstallDirValue(registry, setup.InstallDirValuePath, context.install_dir);
  if (!report.empty()) context.error_report.Append(report);
}

// An empty "reboot.dat" that the next start of the system removes: its presence tells
// later programs that the system has not restarted since this installation.
void CreateRebootMarker(InstallContext& context) {
  const String path = JoinPath(context.install_dir, "reboot.dat");
  // If the file cannot be written, no deletion is scheduled and nothing is reported.
  if (WriteWholeFile(*context.fs, path, "", 0) != FileError::kSuccess) return;
  DeleteFileWithOptions(*context.fs, path, kDeleteAtReboot);
}

}  // namespace

void PhaseUninstallRegistration(InstallContext& context) {
  SetupData& setup = context.setup;
  SyncPathContext(context);
  // Read before the key is written again: it names where the earlier record lies.
  const EarlierRecord earlier =
      setup.Flag(2) ? ReadEarlierRecord(DefaultRegistry(), *context.fs, setup.ProductKeyName,
                                        context.install_dir, RegistrationRoot(context.per_user))
                    : EarlierRecord();
  if (setup.Flag(2)) {
    CreateUninstallerFile(context);
    WriteProductKey(context);
  }
  if (setup.Flag(53)) CreateRebootMarker(context);
  if (!setup.Flag(2)) return;
  UninstallRecord record;
  record.uninstall_list = context.uninstall_list;
  record.header_title = setup.HeaderTitle;
  record.registry_items = setup.RegistryItems;
  record.association_lines = context.association_lines;
  record.firewall_lines = context.firewall_lines;
  record.inf_lines = context.inf_lines;
  record.msi_lines = context.msi_lines;
  record.registry_lines = context.registry_lines;
  // Entries for the uninstallation carry the uninstall-time phase bit.
  for (const AutoCloseEntry& entry : setup.AutoCloseEntries) {
    if (entry.phase & 0x2) record.auto_close.Add(entry);
  }
  for (const FileDeletion& deletion : setup.FileDeletions) record.deletions.Add(deletion);
  for (const String& line : context.uninstall_lines.association_lines) {
    record.association_lines.Add(line);
  }
  for (const String& line : context.uninstall_lines.firewall_lines) record.firewall_lines.Add(line);
  for (const String& line : context.uninstall_lines.inf_lines) record.inf_lines.Add(line);
  for (const String& line : context.uninstall_lines.msi_lines) record.msi_lines.Add(line);
  for (const String& line : context.uninstall_lines.registry_lines) record.registry_lines.Add(line);
  record.registry_data = context.uninstall_lines.registry_data;
  record.created_folders = context.created_folders;
  record.created_keys = context.created_keys;
  String folder = UninstallDataFolder(context);
  KeepEarlierEntries(record, earlier, JoinPath(folder, kUninstallDatName),
                     UninstallerPath(context));
  MessageText message = [&context](int32_t number) {
    return context.setup.Languages.LookupMessage(number);
  };
  if (!WriteUninstallDat(*context.fs, folder, record, message)) {
    context.error_report.Append(
        String::Format("%s %s\r\n%s\r\n\r\n", setup.Languages.LookupMessage(31).c_str(),
                       JoinPath(folder, "Uninstall.DAT").c_str(), LastSystemErrorText().c_str()));
  }
}

}  // namespace tess
