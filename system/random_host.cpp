/*
 * Fills the buffer from /dev/urandom; a short read fails just like a missing device.
 */
#include <cstdio>

#include "system/random.h"

namespace tess {

bool RandomBytes(void* buffer, size_t count) {
  FILE* source = std::fopen("/dev/urandom", "rb");
  if (!source) return false;
  const bool ok = std::fread(buffer, 1, count, source) == count;
  std::fclose(source);
  return ok;
}

}  // namespace tess
