#include "system/security.h"

namespace tess {

RightsGrant UserFolderGrant(const String& user_sid) {
  return {user_sid, kModifyRights, kInheritToFilesAndFolders};
}

String UninstallDataSecurity() {
  return String::Format("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x%x;;;BU)",
                        kReadAndExecuteRights);
}

}  // namespace tess
