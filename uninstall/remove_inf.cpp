// Step K: the driver INF files the installation put into the system.
#include "system/path.h"
#include "uninstall/removal.h"

namespace tess {

void RemoveInfLines(Removal& r) {
  for (const String& line : r.dat.inf_lines) {
    ClearFileAttributes(r.fs, line, kAttrReadOnly);
    bool available = true;
    r.system.UninstallInf(FileNamePart(line), &available);
    if (!available) return;
  }
}

}  // namespace tess
