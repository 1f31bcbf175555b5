#include "install/firewall_exceptions.h"

#include <tuple>

#include "core/fatal.h"
#include "system/path.h"

namespace tess {
namespace {

// An empty field is not a number, so it is handled as a program path, as is "80a".
bool AllDigits(const String& text) {
  if (text.empty()) return false;
  for (int32_t i = 0; i < text.length(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

String ProgramPath(const String& target, const String& install_dir,
                   const std::function<void(String&)>& expand) {
  String path = target;
  if (expand) expand(path);
  ResolvePath(path, install_dir);
  return path;
}

}  // namespace

void AddFirewallExceptions(FirewallJob& job, const String& text) {
  if (text.empty()) return;
  const int connected = job.firewall.Connect();
  if (connected != kFirewallOk) {
    job.log.AppendFormat("Failed to connect to the firewall service: code %d\r\n", connected);
    return;
  }
  for (const String& line : FirewallLines(text)) {
    String body = line;
    while (body.EndsWith('\n') || body.EndsWith('\r')) body.Truncate(body.length() - 1);
    Array<String> fields = FirewallLineFields(body);
    if (fields.Count() != 4) ReportCorrupt(kCorruptFirewallLine);
    int outcome = kFirewallOk;
    if (AllDigits(fields[0])) {
      const int port = fields[0].ToInt();
      const int flags = fields[2].ToInt();
      for (const auto& [bit, protocol, label] :
           {std::tuple{1, kFirewallTcp, "TCP"}, std::tuple{2, kFirewallUdp, "UDP"}}) {
        if (!(flags & bit)) continue;
        outcome = job.firewall.OpenPort(port, protocol, fields[1]);
        if (outcome == kFirewallOk) {
          job.log.AppendFormat("Added firewall exception: %s port %d\r\n", label, port);
        } else {
          job.log.AppendFormat("Failed to open firewall port %d, code %d\r\n", port, outcome);
        }
      }
    } else {
      const String path = ProgramPath(fields[0], job.install_dir, job.expand);
      if (!FileExists(job.fs, path)) {
        job.log.AppendFormat("Failed to add firewall exception for \"%s\": file does not exist\r\n",
                             path.c_str());
        outcome = kFirewallAddFailed;
      } else {
        outcome = job.firewall.AddApplication(path, fields[1]);
        if (outcome == kFirewallOk) {
          job.log.Append("Added firewall exception: " + path + "\r\n");
        } else {
          job.log.AppendFormat("Failed to add firewall exception for \"%s\", code %d\r\n",
                               path.c_str(), outcome);
        }
      }
    }
    if (outcome == kFirewallOk && !fields[3].StartsWith('1')) job.saved_lines.Add(body);
  }
  job.firewall.Disconnect();
}

void RemoveFirewallExceptions(FirewallService& firewall, const Array<String>& lines,
                              const String& install_dir,
                              const std::function<void(String&)>& expand) {
  if (lines.empty() || firewall.Connect() != kFirewallOk) return;
  for (const String& line : lines) {
    String body = line;
    while (body.EndsWith('\n') || body.EndsWith('\r')) body.Truncate(body.length() - 1);
    Array<String> fields = body.Split(';');
    if (fields.Count() != 4) continue;
    if (AllDigits(fields[0])) {
      const int port = fields[0].ToInt();
      const int flags = fields[2].ToInt();
      if (flags & 1) firewall.ClosePort(port, kFirewallTcp);
      if (flags & 2) firewall.ClosePort(port, kFirewallUdp);
    } else {
      // The saved line holds the target before expansion, so its path is worked out again. There
      // is no test for the file, since the program may already be gone.
      firewall.RemoveApplication(ProgramPath(fields[0], install_dir, expand));
    }
  }
  firewall.Disconnect();
}

}  // namespace tess
