/*
 * Builds the grant and the descriptor text purely as data, for other code to apply.
 */
#include "system/security.h"

namespace tess {

RightsGrant UserFolderGrant(const String& user_sid) {
  return {user_sid, kModifyRights, kInheritToFilesAndFolders};
}

String UninstallDataSecurity(const String& user_sid) {
  // "D:P" makes the list protected from inheritance; the last entry's rights come out as 0x1200a9.
  return "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user_sid + ")" +
         String::Format("(A;OICI;0x%x;;;BU)", kReadAndExecuteRights);
}

}  // namespace tess
