// Folder rights for the installing user, logged in the installation log.
//
// The user receives modify rights on the folder and everything in it; neither full
// control nor ownership, so the folder's rights stay the administrators' to change.
// The uninstall data folder inside a folder so opened gets protected rights of its own
// (see UninstallDataSecurity), since an elevated uninstaller later runs from it.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

class FileSystem;
class InstallLog;

// The calls GrantFolderRights makes; the system's by default.
struct FolderRightsCalls {
  String (*user_sid)() = nullptr;
  uint32_t (*add_grant)(const String& path, const struct RightsGrant& grant) = nullptr;
  uint32_t (*set_protected)(const String& path, const String& descriptor) = nullptr;
};
FolderRightsCalls SystemFolderRightsCalls();

// Logs "Granting rights to directory ..." and its result; 3 for a missing folder.
// Returns the result code (0 on success).
uint32_t GrantFolderRights(FileSystem& fs, InstallLog& log, const String& folder,
                           const FolderRightsCalls& calls = SystemFolderRightsCalls());

// Gives the uninstall data folder its protected rights; logs only a failure.
uint32_t ProtectUninstallDataFolder(InstallLog& log, const String& folder,
                                    const FolderRightsCalls& calls = SystemFolderRightsCalls());

}  // namespace tess
