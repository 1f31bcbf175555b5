// The uninstaller's run over the install context: loading, removal, notification and
// self-deletion.
#include "uninstall/uninstaller.h"

#include "core/fatal.h"
#include "engine/install_context.h"
#include "system/os_info.h"
#include "system/private_folder.h"
#include "system/reboot_ops.h"
#include "ui/installer_window.h"
#include "ui/message_box.h"
#include "uninstall/removal_guards.h"
#include "uninstall/self_deletion.h"
#include "uninstall/uninstall_run.h"

namespace tess {
namespace {

// Connects the removal code to the install context. LoadUninstallRecord comes first: it creates
// the run object, lends LoadRemoval two hooks that act on the context, and copies the outcome
// back. RemoveProduct then does the removal and restores file redirection, and the later steps for
// restart, notification and self-deletion read their answers from the same Removal. Entry points
// that need the run object return false or do nothing when it is absent, and the message callback
// here returns an empty string.
String MessageOfRun(const InstallContext& context, int number) {
  return context.uninstall_run ? context.uninstall_run->removal.Message(number) : String();
}

}  // namespace

// Members are initialised in the order the struct declares them. removal receives ui and *system,
// so it has to stay declared last; context.fs must already be set because it is dereferenced here.
UninstallRun::UninstallRun(InstallContext& context)
    : ui(context),
      system(MakeSystemRemoval(context)),
      removal(*context.fs, DefaultRegistry(), DefaultSystemFacts(), ui, *system) {}

String NotifyAddress(const String& url, const String& version) {
  String address = url;
  address.Trim();
  // The scheme is tested before the version goes in, so a text that begins with "%version%" yields
  // an empty string whatever the version holds.
  if (!address.StartsWithNoCase("http://") && !address.StartsWithNoCase("https://")) {
    return String();
  }
  SubstituteVersion(address, version);
  return address;
}

bool LoadUninstallRecord(InstallContext& context, const String& product_name) {
  // An uninstallation reads no package, so nothing has set up the file layer yet.
  if (!context.fs) context.fs = &SystemFileSystem();
  context.uninstall_run = std::make_shared<UninstallRun>(context);
  context.messages = MessageOfRun;
  Removal& removal = context.uninstall_run->removal;
  removal.pending = &SystemPendingOperations();
  LoadHooks hooks;
  hooks.disable_redirection = [&context] {
    if (!DisableFsRedirection(&context.fs_redirection_state)) return false;
    context.setup.FsRedirectionDisabled = true;
    return true;
  };
  hooks.create_window = [&context](const Removal& r) {
    // The uninstaller shows the window the installation showed, from the key's values.
    WindowSettings& w = context.window;
    const UninstallWindowSettings& saved = r.window;
    w.display_title = saved.title;
    w.alternative_title = r.display_name;
    w.title_color = saved.title_color;
    w.title_size = saved.title_size;
    w.top_color = saved.top_color;
    w.bottom_color = saved.bottom_color;
    w.one_color = saved.top_color == saved.bottom_color;
    w.title_shadow = saved.title_shadow;
    w.title_position = saved.title_position;
    if (!saved.title_font.empty()) w.title_font = saved.title_font;
    w.taskbar_text = saved.taskbar_text;
    w.copyright_text = saved.copyright_text;
    if (!saved.copyright_font.empty()) w.copyright_font = saved.copyright_font;
    w.copyright_size = saved.copyright_size;
    w.copyright_color = saved.copyright_color;
    w.copyright_position = saved.copyright_pos;
    w.maximized = r.Flag(40);
    CreateInstallerWindow(context);
  };
  removal.per_user = context.command_line.current_user;
  LoadResult result = LoadRemoval(removal, product_name, context.command_line.product_name,
                                  context.automatic_mode, hooks);
  context.automatic_mode = removal.automatic_mode;
  context.conventional_exit_codes = removal.conventional_exit_codes;
  context.setup.ProductFlags = removal.product_flags;
  context.setup.ProductFlags2 = removal.product_flags2;
  context.install_dir = removal.install_dir;
  context.product_name = removal.display_name;
  if (result.fatal) FatalStop(result.message);
  if (!result.ok) {
    ErrorBox(context, result.message);
    return false;
  }
  context.path_context = removal.path_context;
  SetPathContext(&context.path_context);
  return true;
}

// The inner call picks the overload that takes a Removal and does the actual work; this one adds
// the context's part around it.
bool RemoveProduct(InstallContext& context) {
  if (!context.uninstall_run) return false;
  Removal& removal = context.uninstall_run->removal;
  const bool removed = RemoveProduct(removal);
  // Runs whether or not the removal succeeded. Clearing the flag keeps a second call from
  // reverting twice.
  if (context.setup.FsRedirectionDisabled) {
    RevertFsRedirection(context.fs_redirection_state);
    context.setup.FsRedirectionDisabled = false;
  }
  return removed;
}

bool UninstallCancelled(const InstallContext& context) {
  return context.uninstall_run && context.uninstall_run->removal.cancelled;
}

bool UninstallNeedsRestart(const InstallContext& context) {
  if (!context.uninstall_run) return false;
  const Removal& removal = context.uninstall_run->removal;
  return removal.reboot_required || removal.Flag(45);
}

void RequestNotifyUrl(InstallContext& context) {
  if (!context.uninstall_run) return;
  const Removal& removal = context.uninstall_run->removal;
  // Uses the version from the removed product's record, where the overload below takes the one in
  // context.setup.
  RequestNotifyAddress(context, NotifyAddress(removal.notify_url, removal.display_version));
}

void RequestNotifyUrl(InstallContext& context, const String& address) {
  RequestNotifyAddress(context, NotifyAddress(address, context.setup.DisplayVersion));
}

void RequestNotifyAddress(InstallContext& context, const String& address) {
  // Once notify_thread is set, further requests are dropped, so the first address wins.
  if (address.empty() || context.notify_thread) return;
  StartNotifyRequest(context, address);
}

void StartSelfDeletion(InstallContext& context) {
  if (!context.uninstall_run) return;
  Removal& removal = context.uninstall_run->removal;
  // A record whose uninstaller is a file of the Windows folder names no uninstaller of
  // ours: nothing is deleted.
  const FolderGuard guard(removal.facts);
  if (!removal.registered_uninstaller.empty() &&
      guard.IsProtectedFile(removal.registered_uninstaller)) {
    removal.Refuse(removal.registered_uninstaller, "an uninstaller path in the Windows folder");
    WriteRemovalLog(removal);
    return;
  }
  // The folders the uninstaller leaves empty and those the installations created, but
  // none of the system's (the Windows folder with what is below it included).
  Array<String> folders;
  for (const String& folder :
       FoldersAfterUninstaller(removal.install_dir, removal.uninstall_subdir,
                               removal.dat.created_folders, ShellFoldersOf(removal.facts))) {
    if (!guard.IsProtectedFolder(folder)) folders.Add(folder);
  }
  // Another copy of the engine (a downloaded setup.exe run with /u:) is not the file to
  // delete: the registered uninstaller is not running and goes at once. Should it be in
  // use after all, the batch waits for it.
  if (!IsRegisteredUninstaller(context.module_path, removal.registered_uninstaller) &&
      RemoveUninstallerNow(*context.fs, removal.registered_uninstaller, folders)) {
    return;
  }
  String folder;
  if (CreatePrivateTempFolder(*context.fs, &folder) != 0) return;
  LaunchSelfDeletion(context, folder,
                     ComposeSelfDeletionBatch(removal.registered_uninstaller, folders, folder));
}

}  // namespace tess
