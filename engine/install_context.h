// InstallContext: the one record of a run, from the first start-up step to EndRun.
//
// The entry point, the package reader and every phase read and write it; no phase
// keeps state of its own across phases. The types of its members live in the
// subsystems that own them (package/, install/, system/, ...), which never include
// this header; phases and the user interface take the context.
#pragma once

#include <cstdint>
#include <memory>

#include "core/containers.h"
#include "core/run_end.h"
#include "core/string.h"
#include "engine/command_line.h"
#include "install/error_report.h"
#include "install/install_files.h"
#include "install/install_log.h"
#include "install/previous_installation.h"
#include "install/uninstall_data_file.h"
#include "install/uninstall_list.h"
#include "package/engine_image.h"
#include "package/own_package.h"
#include "package/setup_data.h"
#include "system/path_variables.h"
#include "ui/window_settings.h"

namespace tess {

// Handles are kept as opaque pointers so that portable code and host tests can hold
// the record; the Windows side casts them.
using NativeHandle = void*;

struct UninstallRun;

struct InstallContext {
  // --- Set by the entry point
  NativeHandle module = nullptr;
  String builder_name = "Tessellon Setup";
  NativeHandle small_icon = nullptr;
  NativeHandle large_icon = nullptr;
  CommandLineOptions command_line;
  bool automatic_mode = false;
  bool uninstall_mode = false;
  // The package's (or, for a removal, the installation's) choice of exit codes; known
  // once the description or the Uninstall key has been read.
  bool conventional_exit_codes = false;
  bool start_minimized = false;
  // The program path as the process command line names it (shown and stored); the
  // engine opens its own file by the module's real path, module_path.
  String own_path;
  String module_path;
  // The whole command line the process was started with (program and arguments).
  String own_command_line;
  // The command line after the program's name, as the run read it.
  String command_tail;
  NativeHandle single_instance_mutex = nullptr;

  // --- The run's texts, defaults from the package, overridden by the command line
  String product_name;
  String install_dir;
  // Whether this run created the installation directory (recorded for the removal).
  bool install_dir_created = false;
  // Whether the product is installed for the current user only: its folder in the
  // user's profile, its registration under HKEY_CURRENT_USER, no administrator rights.
  // The package's scope decides, or the user's choice when the package asks.
  bool per_user = false;
  // The folders and registry keys this run made besides the items it lists (the
  // installation directory's parents, the keys above the registry items), which the
  // removal takes away again once they are empty.
  Array<String> created_folders;
  Array<String> created_keys;
  // The disk space the product needs in bytes, as the disk-space check computed it
  // (0: not computed).
  int64_t required_space = 0;
  // What the path variables read from the run (installation directory, product name,
  // versions, folders); kept current by SyncPathContext.
  PathContext path_context;

  // --- The previous installation (set before the destination is decided): what its
  // Uninstall key holds, whether one exists at an existing location, and how its
  // version relates to the package's (known only when the confirmation compared them).
  using Relation = VersionRelation;
  PreviousInstallation previous;
  bool previous_installation_exists = false;
  Relation relation = Relation::kUndetermined;

  // --- The user's choices on the wizard pages: the start-menu folder (the package's
  // until the page changes it) and the summary page's options.
  String start_menu_folder;
  struct SummaryChoices {
    bool launch_program = false;
    bool open_document = false;
    bool open_document2 = false;
    bool view_log = false;
  } summary;

  // --- Windows owned by the run; destroyed by EndRun
  NativeHandle installer_window = nullptr;
  NativeHandle progress_page = nullptr;
  NativeHandle progress_bar = nullptr;
  // The installer window's look: defaults, then the package's settings.
  WindowSettings window;
  // Start of the current progress step (a tick count; 0: none yet).
  uint32_t step_start = 0;

  // --- Languages: the current language's message lookup (empty texts until the
  // language table has been read) and its code page (0: the system's).
  String (*messages)(const InstallContext& context, int number) = nullptr;
  unsigned code_page = 0;
  // The box with caption "Error" and the error icon, for failures that only a box
  // reports (a batch that cannot be written or started); set by the entry point.
  void (*show_error_box)(const InstallContext& context, const String& text) = nullptr;

  // --- Package: the own file and its header, the decoded description, the
  // uninstaller image. ProductFlags and ProductFlags2 live in setup (bits 2 and 14,
  // 1 and 10 change at run time).
  class FileSystem* fs = nullptr;
  // Starts programs and batches (null: the system's).
  class ProcessLauncher* launcher = nullptr;
  OwnPackage package;
  SetupData setup;
  EngineImage engine_image;
  // Previous state of file-system redirection, restored at the end of the run.
  void* fs_redirection_state = nullptr;

  // --- What the run records: the temporary log (created after the last page), the
  // failures the user must see at the end, and what the uninstaller must remove.
  std::unique_ptr<InstallLog> log;
  ErrorReport error_report;
  UninstallList uninstall_list;
  UninstallLines uninstall_lines;
  // What file installation found for the later steps: shortcut requests, shared files,
  // COM servers, type libraries, drivers, the files written directly.
  FileInstallLists file_lists;
  // What the integration steps made, for the uninstall data file (lines without line
  // ends): associations, applied firewall lines, installed driver INF files, installer
  // packages to remove, single registry values to delete.
  Array<String> association_lines;
  Array<String> firewall_lines;
  Array<String> inf_lines;
  Array<String> msi_lines;
  Array<String> registry_lines;
  // For the product's Uninstall key: the fonts to remove ("ProductFonts") and the
  // counted shared files ("SharedFiles", which starts with the previous installation's).
  String product_fonts;
  String shared_files;

  // Closes and deletes the temporary log and removes the engine's own firewall
  // exception; set by the phases that create them.
  void (*end_run_cleanup)(InstallContext& context) = nullptr;
  // Ends the run with an exit code (EndRun); set by the entry point, so that the user
  // interface can end a cancelled run.
  void (*end_run)(int exit_code) = nullptr;

  // --- The uninstaller's run (/u:): the loaded record and the removal's state.
  std::shared_ptr<UninstallRun> uninstall_run;

  // --- Notification request (the only other thread of a run); EndRun waits for it at
  // most until 20 s after it started.
  NativeHandle notify_thread = nullptr;
  uint32_t notify_start_tick = 0;
  bool added_own_firewall_exception = false;
};

// Copies the run's current texts into path_context and makes it the one that path
// variables and placeholders use.
void SyncPathContext(InstallContext& context);

// The uninstall-data folder: the installation directory joined with the package's
// uninstall subfolder (the directory itself when the subfolder name is empty).
String UninstallDataFolder(const InstallContext& context);

// The exit code of a run that ends this way, in the run's set of codes.
inline int ExitCodeOf(const InstallContext& context, RunEnd end) {
  return ExitCodeFor(end, context.uninstall_mode, context.conventional_exit_codes);
}

// The run's record. There is one per process; it is created empty before the first
// start-up step and never re-initialised.
InstallContext& Context();

}  // namespace tess
