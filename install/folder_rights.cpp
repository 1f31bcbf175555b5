#include "install/folder_rights.h"

#include "core/system_error.h"
#include "install/install_log.h"
#include "system/file_layer.h"
#include "system/security.h"

namespace tess {
namespace {

constexpr uint32_t kNoUserSid = 1319;

}  // namespace

// A caller's own table needs user_sid and the one call its function uses: the pointers start as
// null and are not tested.
FolderRightsCalls SystemFolderRightsCalls() {
  FolderRightsCalls calls;
  calls.user_sid = CurrentUserSid;
  calls.add_grant = AddRightsGrant;
  calls.set_protected = SetProtectedSecurity;
  return calls;
}

uint32_t GrantFolderRights(FileSystem& fs, InstallLog& log, const String& folder,
                           const FolderRightsCalls& calls) {
  log.AppendString("Granting rights to directory \"" + folder + "\"...");
  // This code stands when the folder is missing, and then no SID is looked up.
  uint32_t code = syserr::kPathNotFound;
  if (FolderExists(fs, folder)) {
    const String sid = calls.user_sid();
    code = sid.empty() ? kNoUserSid : calls.add_grant(folder, UserFolderGrant(sid));
  }
  if (code == 0) {
    log.AppendText("OK\r\n");
  } else {
    log.AppendString(String::Format("FAILED code %d: %s\r\n\r\n", static_cast<int>(code),
                                    SystemErrorText(code).c_str()));
  }
  return code;
}

uint32_t ProtectUninstallDataFolder(InstallLog& log, const String& folder,
                                    const FolderRightsCalls& calls) {
  const uint32_t code = calls.set_protected(folder, UninstallDataSecurity());
  if (code != 0) {
    log.AppendString(
        String::Format("Failed to restrict rights of uninstall data folder \"%s\": %s\r\n",
                       folder.c_str(), SystemErrorText(code).c_str()));
  }
  return code;
}

}  // namespace tess
