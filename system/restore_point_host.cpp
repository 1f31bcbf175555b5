/*
 * Stands in where System Restore does not exist: starting fails with a fixed reason and no commit
 * succeeds.
 */
#include "system/restore_point.h"

namespace tess {

bool StartRestorePoint(const String&, String* error) {
  *error = "System Restore is not present.";
  return false;
}

bool CommitRestorePoint() { return false; }

}  // namespace tess
