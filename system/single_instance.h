// The machine-wide lock that lets one engine run at a time pass the single-instance
// check, whichever product it installs.
#pragma once

namespace tess {

enum class SingleInstanceResult { kObtained, kHeldElsewhere, kNoHandle };

// Creates or opens the named mutex and tries to take it without waiting. An obtained
// mutex is held until the process ends (the handle is kept in *handle).
SingleInstanceResult AcquireSingleInstanceLock(void** handle);

}  // namespace tess
