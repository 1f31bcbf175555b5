// Step D: the Windows Installer packages installed with the product.
#include "core/system_error.h"
#include "package/csv_record.h"
#include "system/path.h"
#include "uninstall/removal.h"

namespace tess {
namespace {

// The installer service's "success, restart needed" and "success, restart started".
constexpr uint32_t kMsiRebootRequired = 3010;
constexpr uint32_t kMsiRebootInitiated = 1641;

}  // namespace

void RemoveMsiPackages(Removal& r) {
  for (const String& line : r.dat.msi_lines) {
    Array<String> fields = ReadCsvRecord(line, ',');
    if (fields.size() != 2) continue;
    const String& package = fields[0];
    const uint32_t result = r.system.RemoveMsiPackage(package, fields[1].ToInt());
    if (result == 0) continue;
    if (result == kMsiRebootRequired || result == kMsiRebootInitiated) {
      r.reboot_required = true;
      continue;
    }
    r.report.Append(String::Format("Failed to uninstall %s, code %d: %s\r\n",
                                   FileNamePart(package).c_str(), static_cast<int>(result),
                                   SystemErrorText(result).c_str()));
    r.msi_left.Add(line);
    r.kept_packages.Add(package.Lowered());
  }
}

}  // namespace tess
