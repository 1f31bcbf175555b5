// Without a loaded Windows image the package bytes come from the file.
#include <unistd.h>

#include "package/own_package.h"

namespace tess {

String OwnModulePath() {
  char path[1025];
  ssize_t n = readlink("/proc/self/exe", path, 1024);
  if (n <= 0 || n > 1024) return String();
  return String(path, static_cast<int32_t>(n));
}

const uint8_t* LoadedPackageBytes(const PackageSection&) { return nullptr; }

}  // namespace tess
