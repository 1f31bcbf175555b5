#include "system/private_folder.h"

namespace tess {

String PrivateFolderSecurity(const String& user_sid) {
  // Protected (nothing inherited), full access for the system, the administrators and
  // the user, passed on to everything created inside.
  return "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user_sid + ")";
}

}  // namespace tess
