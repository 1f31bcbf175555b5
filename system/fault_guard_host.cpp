/*
 * Runs the step directly, so true means only that it returned.
 */
#include "system/fault_guard.h"

namespace tess {

bool RunGuarded(void (*step)(void* argument), void* argument) {
  step(argument);
  return true;
}

}  // namespace tess
