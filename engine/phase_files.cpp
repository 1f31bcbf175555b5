// Phase 9: the archive data, the conditional deletions and the product's files.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/components.h"
#include "install/conditional_deletions.h"
#include "install/file_destinations.h"
#include "install/install_files.h"
#include "package/own_package.h"
#include "system/os_info.h"
#include "system/path_variables.h"
#include "ui/progress_page.h"

namespace tess {
namespace {

// Fills one FileInstallJob with data, folders and callbacks, then lets a single InstallFiles call
// do the work and call back for archive data, deletions, fonts, installer packages and shared-file
// counts. The callbacks hold references to locals of PhaseFiles, so the job must not outlive that
// function. One ComponentJob is shared by the follow-ups and gathers their log text, uninstall
// lines, fonts and restart request. What it gathered is copied into the context afterwards, where
// the uninstall registration and the completion phase read it.
FileFolders FoldersOf(const InstallContext& context) {
  SystemFacts& facts = DefaultSystemFacts();
  FileFolders folders;
  folders.install_dir = context.install_dir;
  folders.shared_dir = context.setup.SharedPath;
  folders.uninstall_data_dir = UninstallDataFolder(context);
  const String windows = facts.WindowsDirectory();
  folders.system_dir = SystemDirectoryFor(facts.SystemDirectory(), windows, IsNtFamily());
  folders.fonts_dir = FontsDirectoryFor(facts.ShellFolder(kCsidlFonts), windows);
  return folders;
}

}  // namespace

void PhaseFiles(InstallContext& context) {
  SyncPathContext(context);
  FileInstallJob job(*context.fs, context.setup, *context.log, context.error_report,
                     context.uninstall_list, context.file_lists);
  job.open_archive = [&context](ArchiveView* view, const std::function<void()>& between) {
    OpenArchiveData(context.package, context.setup.ArchiveInFile != 0, view, between);
  };
  job.content_sizes = context.package.header.ContentSizes;
  job.folders = FoldersOf(context);
  job.expand = [](String& text) { ExpandPathVariables(text); };
  job.message = [&context](int number) { return context.setup.Languages.LookupMessage(number); };
  // No deletions, no step: the page is not brought up to date for nothing.
  if (!context.setup.FileDeletions.empty()) {
    job.run_deletions = [&context] {
      DeletionServices services;
      services.fs = context.fs;
      services.install_dir = context.install_dir;
      services.expand_path_variables = [](const String& text) {
        String expanded = text;
        ExpandPathVariables(expanded);
        return expanded;
      };
      services.expand_environment = [](const String& text) {
        String expanded;
        return DefaultSystemFacts().ExpandEnvironment(text, &expanded) ? expanded : text;
      };
      services.log = context.log.get();
      services.report = &context.error_report;
      DeletionOutcome outcome = RunFileDeletions(context.setup.FileDeletions, true, services);
      if (outcome.reboot_required) context.setup.ProductFlags |= uint64_t{1} << kFlagRebootRequired;
    };
  }
  RunProgress progress(context);
  job.progress = &progress;
  // Fonts, installer packages and applets follow their file's direct write; their log
  // lines go in right after the file's own.
  ComponentJob components(DefaultRegistry(), SystemComponents(), context.error_report);
  components.nt_family = IsNtFamily();
  components.product_64bit = context.setup.Bitness == 1;
  components.owner_window =
      context.progress_page ? context.progress_page : context.installer_window;
  // A reinstallation keeps the fonts the earlier one listed: a font found up to date is
  // not registered again, and must still be removed with the product.
  if (context.setup.Flag(2)) {
    components.product_fonts =
        EarlierUninstallList(DefaultRegistry(), context.setup.ProductKeyName, "ProductFonts");
  }
  auto flush = [&context, &components] {
    if (context.log) context.log->AppendString(components.log);
    components.log.Clear();
  };
  job.follow_up = [&](FileFollowUp what, const FileRecord& record, const String& destination) {
    switch (what) {
      case FileFollowUp::kRegisterFont:
        RegisterFont(components, record.text, record.name, (record.flags & kKeepOnUninstall) != 0);
        break;
      case FileFollowUp::kInstallPackage:
        InstallMsiPackage(components, destination, record.package_option,
                          (record.flags & kRemoveMsiOnUninstall) != 0);
        break;
      case FileFollowUp::kRegisterApplet:
        RegisterApplet(components, destination, record.text);
        break;
      case FileFollowUp::kBindImage:
        BindImage(components, *context.fs, destination, !IsNtFamily());
        break;
    }
    flush();
  };
  job.after_fonts = [&] {
    if (components.fonts_changed) components.services.BroadcastFontChange();
  };
  job.count_shared_files = [&] {
    if (!context.setup.Flag(2)) return;
    CountSharedFiles(components, context.file_lists.shared_files, context.shared_files);
    flush();
  };
  InstallFiles(job);
  flush();
  for (const String& line : components.registry_lines) context.registry_lines.Add(line);
  for (const String& line : components.registry_data) {
    context.uninstall_lines.registry_data.Add(line);
  }
  for (const String& line : components.msi_lines) context.msi_lines.Add(line);
  context.product_fonts.Append(components.product_fonts);
  if (components.reboot_required) {
    context.setup.ProductFlags |= uint64_t{1} << kFlagRebootRequired;
  }
}

}  // namespace tess
