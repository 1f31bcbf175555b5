// Firewall exceptions from the package's firewall text.
//
// The text holds one line per exception, four fields separated by ";": a port number
// (digits only) or a program path (path variables allowed, relative to the
// installation directory), the name shown in the firewall's list, protocol flags for a
// port (bit 0 TCP, bit 1 UDP) and a keep flag ("1...": the exception stays after
// removal). Lines that were applied and are not kept go to the uninstall data file.
#pragma once

#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "package/firewall_lines.h"
#include "system/file_layer.h"
#include "system/firewall.h"

namespace tess {

struct FirewallJob {
  FirewallJob(FirewallService& service, FileSystem& file_system)
      : firewall(service), fs(file_system) {}
  FirewallService& firewall;
  FileSystem& fs;
  String install_dir;
  std::function<void(String&)> expand;
  // Out: the log lines, and the lines (without line ends) saved for removal.
  String log;
  Array<String> saved_lines;
};

// Applies every line. A line without exactly four fields stops the run as a corrupt
// installer.
void AddFirewallExceptions(FirewallJob& job, const String& text);

// Removes the exceptions of the saved lines; lines without four fields and every
// failure are passed over.
void RemoveFirewallExceptions(FirewallService& firewall, const Array<String>& lines,
                              const String& install_dir,
                              const std::function<void(String&)>& expand);

}  // namespace tess
