#include <windows.h>

#include "system/single_instance.h"

namespace tess {

SingleInstanceResult AcquireSingleInstanceLock(void** handle) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Tessellon TBX");
  if (!mutex) return SingleInstanceResult::kNoHandle;
  *handle = mutex;
  DWORD wait = WaitForSingleObject(mutex, 0);
  // An abandoned mutex is obtained too: its previous owner has ended.
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return SingleInstanceResult::kObtained;
  return SingleInstanceResult::kHeldElsewhere;
}

}  // namespace tess
