// The removal of an installed product: the record it works from, the seams to the
// user interface and the system, and one function per step.
//
// `LoadRemoval` fills a `Removal` from the product's Uninstall key and its
// "Uninstall.DAT"; `RemoveProduct` then runs the steps in their fixed order. Each step
// lives in its own source (remove_*.cpp) and reads and writes only the Removal, so the
// steps are tested over MemoryRegistry and the host file system; what needs Windows
// (windows of other programs, fonts, COM, the installer service, the firewall, device
// setup, batches) goes through RemovalSystem. The integrations are undone by the same
// helpers of install/ that made them.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "install/error_report.h"
#include "install/uninstall_data_file.h"
#include "install/uninstall_data_file_reader.h"
#include "install/uninstall_key.h"
#include "install/uninstall_list.h"
#include "system/file_layer.h"
#include "system/firewall.h"
#include "system/path_variables.h"
#include "system/registry.h"

namespace tess {

// Boxes, status and progress of the uninstaller.
class RemovalUi {
 public:
  virtual ~RemovalUi() = default;
  // A message box of the given type (the system's MB_ values); returns the button.
  virtual int Box(const String& text, const String& caption, unsigned type) = 0;
  virtual void ShowProgress() = 0;
  virtual void CloseProgress() = 0;
  virtual void SetStatus(const String& text) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void ShowFile(const String& path) = 0;
  // Waits while keeping the windows responsive.
  virtual void PacingDelay(uint32_t milliseconds) = 0;
};

// A top-level window of another program, for the program sweeps.
struct ProgramWindow {
  uintptr_t handle = 0;
  String class_name;
  String title;
  bool own_process = false;
};

// The system calls of the removal that the file layer and the registry do not cover.
class RemovalSystem {
 public:
  virtual ~RemovalSystem() = default;
  virtual Vector<ProgramWindow> TopLevelWindows() = 0;
  virtual bool WindowExists(uintptr_t handle) = 0;
  // Restores, shows and brings the window forward, then posts WM_CLOSE (or WM_QUIT).
  virtual void CloseProgramWindow(uintptr_t handle, bool quit) = 0;

  virtual void NotifyAssociationsChanged() = 0;
  virtual void NotifyFolderChanged(const String& folder) = 0;
  virtual void RemoveFontFile(const String& file_name) = 0;
  virtual void BroadcastFontChange() = 0;
  // DllUnregisterServer of a COM server; regsvr32 /u for a 64-bit installation.
  virtual void UnregisterComServer(const String& path, bool is_64bit) = 0;
  virtual void UnregisterTypeLibrary(const String& path) = 0;
  // The installer service's removal of a package; the service's result code.
  virtual uint32_t RemoveMsiPackage(const String& package_path, int32_t ui_level) = 0;
  // The system's firewall, whose exceptions the installation opened.
  virtual FirewallService& Firewall() = 0;
  // Device setup; false when the system has no INF removal.
  virtual bool UninstallInf(const String& inf_file_name, bool* available) = 0;
  // Runs an uninstall batch text in the working directory; `option` is the package's
  // batch option bit.
  virtual void RunBatch(const String& text, const String& working_dir, bool option) = 0;
  virtual void RestartSystem() = 0;
};

// The removal's record and state for one run.
struct Removal {
  Removal(FileSystem& file_system, RegistryBackend& registry_backend, SystemFacts& system_facts,
          RemovalUi& user_interface, RemovalSystem& system_calls)
      : fs(file_system),
        registry(registry_backend),
        facts(system_facts),
        ui(user_interface),
        system(system_calls),
        key(registry_backend) {}

  FileSystem& fs;
  RegistryBackend& registry;
  SystemFacts& facts;
  RemovalUi& ui;
  RemovalSystem& system;

  // --- From the Uninstall key (read by LoadRemoval)
  String product_name;
  String display_name;
  String install_dir;
  uint64_t product_flags = 0;
  uint32_t product_flags2 = 0;
  bool automatic_mode = false;
  // The record is the current user's (HKCU, /currentuser); set before LoadRemoval.
  bool per_user = false;
  bool is_64bit = false;
  String display_version;
  String uninstall_subdir;
  String uninstall_folder;
  String product_fonts;
  uint8_t shortcut_mode = 0;
  String notify_url;
  // The uninstaller that "UninstallString" names: the only file self-deletion touches.
  String registered_uninstaller;
  // Whether the installation created its directory: 1 yes, 0 no, -1 not recorded.
  int32_t install_dir_created = -1;
  // The installation's package chose the conventional exit codes.
  bool conventional_exit_codes = false;
  UninstallWindowSettings window;
  String background_bitmap_path;  // empty when the record has no bitmap
  // The product's key, open for the steps.
  RegistryKey key;
  uint32_t key_rights = kRightsReadWrite;

  // --- From "Uninstall.DAT"
  UninstallDatContents dat;

  // --- What the run produces
  PathContext path_context;
  ErrorReport report;
  UninstallList left;      // what could not be removed, for the rewrite
  Array<String> msi_left;  // MSI lines whose removal failed
  // Lower-case paths of those packages: their files stay for the next run's removal.
  Vector<String> kept_packages;
  Vector<String> deleted_files;  // lower-case paths
  Array<String> folders;         // the body's folder lines, without "~"
  bool cancelled = false;        // a program-closing request was cancelled
  bool reboot_required = false;  // a removal step needs the system restarted
  // The pending reboot-time operations to prune of deleted files (none: not pruned).
  class PendingOperationsStore* pending = nullptr;
  // What the guards kept although the record named it, one log line each.
  Array<String> refusals;

  bool Flag(int bit) const { return (product_flags >> bit) & 1; }
  bool Flag2(int bit) const { return (product_flags2 >> bit) & 1; }
  // A message saved in the record; empty when it is not there.
  String Message(int32_t number) const;
  // The message with "%s" style conversions filled by untrusted-format rules.
  String MessageWith(int32_t number, const String& argument) const;
  // A status line with the pacing delay's fresh start.
  void Status(int32_t message, int percent);
  // Notes that a guard kept `what` (a path, key or value) and why.
  void Refuse(const String& what, const String& why);
  // Rights for the product's own keys: read and write, in the installation's view.
  uint32_t ProductKeyRights() const { return kRightsReadWrite | (is_64bit ? kViewKey64 : 0); }
  uint32_t ViewBits() const { return is_64bit ? kViewKey64 : 0; }
};

// --- Loading (uninstall_record.cpp)

// Why a record could not be loaded; the text is the box the user sees.
struct LoadResult {
  bool ok = false;
  String message;
  bool fatal = false;  // the run must stop with the fatal message
};
// What loading needs from the running engine.
struct LoadHooks {
  // Turns file-system redirection off for a 64-bit installation; false on failure.
  std::function<bool()> disable_redirection;
  // Creates the uninstaller's window with the settings just read.
  std::function<void(const Removal& removal)> create_window;
  // The defaults of the title and background colours (the system's colours).
  uint32_t window_text_color = 0;
  uint32_t window_color = 0xFFFFFF;
};
// Fills removal from the product's key and "Uninstall.DAT". `display_override` is the
// /n: name (used in the first messages); `automatic` the /a switch.
LoadResult LoadRemoval(Removal& removal, const String& product_name, const String& display_override,
                       bool automatic, const LoadHooks& hooks = LoadHooks());

// --- The steps, in the order RemoveProduct runs them

// The first entry for a window in a sweep with this phase mask; null when none.
const AutoCloseEntry* MatchAutoClose(const Array<AutoCloseEntry>& entries, uint8_t mask,
                                     const ProgramWindow& window);
// Closes the programs of the AutoClose list whose phase holds the mask; false when the
// user cancelled a request to close one (the run then ends with exit code 1).
bool CloseListedPrograms(Removal& removal, uint8_t mask);
void RunFirstUninstallBatch(Removal& removal);
void RemoveAssociations(Removal& removal);  // step A
void RemoveFonts(Removal& removal);         // step B
void RemoveSharedFiles(Removal& removal);   // step C
void RemoveMsiPackages(Removal& removal);   // step D
void RemoveFiles(Removal& removal);         // step E
void RemoveDeletedFilesFromPending(Removal& removal);
void RunUninstallDeletions(Removal& removal);
void RemoveFolders(Removal& removal);  // step F
// The start-menu programs folder of the installation's shortcuts.
String StartMenuProgramsFolder(Removal& removal);
void RemoveStartMenuFolder(Removal& removal);
void RemoveRegistryLines(Removal& removal);  // step G
void RemoveRegistryItems(Removal& removal);  // step I, run before step H
void RemoveProductKey(Removal& removal);     // step H
// The keys the installation created, after steps G to I: only empty ones, in the
// installation's view, never one the guards protect.
void RemoveCreatedKeys(Removal& removal);
void RemoveFirewallLines(Removal& removal);  // step J
void RemoveInfLines(Removal& removal);       // step K
// Whether the installation directory may go with its contents (ProductFlags bit 10):
// only a directory the installation created, never a shell folder or a root, and only
// when nothing failed before.
bool InstallDirTreeRemovable(Removal& removal);
void RemoveInstallDirTree(Removal& removal);
// Rewrites "Uninstall.DAT" with what is left; a failure goes to the report.
void RewriteUninstallDat(Removal& removal);
// The file the refusals of a run go to: "<product> removal.log" in the temporary folder.
String RemovalLogPath(Removal& removal);
// Writes the run's refusals to that file (nothing when there were none).
void WriteRemovalLog(Removal& removal);

// The whole removal in its order; true when everything was removed.
bool RemoveProduct(Removal& removal);

}  // namespace tess
