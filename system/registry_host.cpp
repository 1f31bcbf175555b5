/*
 * Provides one in-memory registry, built on first use, as the system registry.
 */
#include "system/memory_registry.h"

namespace tess {

RegistryBackend& SystemRegistry() {
  static MemoryRegistry registry;
  return registry;
}

}  // namespace tess
