// The product's shortcuts: desktop (directly or in a desktop folder with its own icon),
// start menu, Startup, any named folder, the uninstaller's shortcuts and the root
// shortcut of a USB drive; then the files that follow them (the installer's background
// bitmap for the uninstaller, the readme and licence texts).
//
// Every link and every folder made for one is entered in the UninstallList unless the
// shortcut is permanent.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "install/error_report.h"
#include "install/uninstall_list.h"
#include "package/setup_data.h"
#include "system/file_layer.h"
#include "system/shell_link.h"

namespace tess {

// ProductFlags and ProductFlags2 bits of this step.
inline constexpr int kFlagUninstallerInStartMenu = 1;
inline constexpr int kFlagSaveBackgroundBitmap = 15;
inline constexpr int kFlagLogShortcuts = 20;
inline constexpr int kFlagUninstallerOnDesktop = 33;
inline constexpr int kFlagUninstallerInDataFolder = 38;
inline constexpr int kFlagWriteReadmeFiles = 46;
inline constexpr int kFlagWriteLicenseFiles = 47;
inline constexpr int kFlagInstallLogShortcut = 59;
inline constexpr int kFlag2NoShortcutsOnRemovable = 11;

inline constexpr int kMessageLinkFailed = 31;
inline constexpr int kMessageUninstallerShortcut = 33;
inline constexpr int kMessageDefaultShortcutName = 38;
inline constexpr int kMessageInstallLogShortcut = 86;

inline constexpr char kBackgroundBitmapName[] = "Installer Background.BMP";
inline constexpr char kDesktopIconName[] = "Desktop Icon.ico";

// The folders shortcuts go to, resolved for the run's shortcut mode.
struct ShortcutFolders {
  String desktop;        // all users' or the current user's desktop
  String programs;       // the programs folder of the start menu
  String startup;        // the Startup folder
  String user_programs;  // the current user's programs folder, for the second link on
                         // Windows 95 and 98 with all-users shortcuts; empty otherwise
  String install_dir;
  String uninstall_data_dir;
};

struct ShortcutJob {
  ShortcutJob(FileSystem& file_system, ShellLinks& shell, const SetupData& setup_data,
              ErrorReport& error_report, UninstallList& uninstall_list)
      : fs(file_system),
        links(shell),
        setup(setup_data),
        errors(error_report),
        uninstall(uninstall_list) {}
  FileSystem& fs;
  ShellLinks& links;
  const SetupData& setup;
  ErrorReport& errors;
  UninstallList& uninstall;

  ShortcutFolders folders;
  String start_menu_folder;        // the product's folder below `programs`, relative
  Vector<ShortcutRecord> records;  // the files' requests, then the package's list
  String uninstaller_path;
  String uninstall_arguments;
  String installation_language;
  bool removable_drive = false;  // the installation drive has removable media
  bool usb_drive = false;        // ... and is a USB drive (root shortcut)

  std::function<String(int message)> message;
  std::function<void(String&)> expand;        // path variables
  std::function<void(String&)> placeholders;  // <product>, <description>, <os>
  std::function<void(const String&)> show;    // the progress dialog's file line

  String log;  // out: the log lines
};

// Creates every shortcut and the files after them.
void CreateShortcuts(ShortcutJob& job);

// Creates one link: ".LNK" is appended to `link_path` (which the caller sees changed)
// unless it ends in ".lnk", the link's folder is made with its parents, and the link is
// saved with the normalised working folder.
bool CreateShortcut(FileSystem& fs, ShellLinks& links, String& link_path,
                    const LinkProperties& link);

}  // namespace tess
