#include "system/os_info.h"

namespace tess {

namespace {

// Portable code built for Linux still asks for OS facts: it gets a fixed 64-bit
// Windows 10 workstation.
class HostOsInfoSource : public OsInfoSource {
 public:
  OsInfo Read() override {
    OsInfo os;
    os.major = 10;
    os.minor = 0;
    os.build = 19045;
    os.platform_id = kPlatformNt;
    os.product_type = kProductWorkstation;
    os.product_info = 48;
    os.is_64bit = true;
    return os;
  }
};

}  // namespace

OsInfoSource& SystemOsInfoSource() {
  static HostOsInfoSource source;
  return source;
}

bool DisableFsRedirection(void** old_value) {
  if (old_value) *old_value = nullptr;
  return false;
}

bool RevertFsRedirection(void*) { return false; }

}  // namespace tess
