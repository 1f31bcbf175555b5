/*
 * Grants the lock unconditionally and leaves the caller's handle untouched.
 */
#include "system/single_instance.h"

namespace tess {

SingleInstanceResult AcquireSingleInstanceLock(void**) { return SingleInstanceResult::kObtained; }

}  // namespace tess
