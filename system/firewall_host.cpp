#include "system/firewall.h"

namespace tess {
namespace {

// The host has no firewall manager: every connection fails as it does on a system
// without the firewall service.
class NoFirewall : public FirewallService {
 public:
  int Connect() override { return kFirewallNoManager; }
  int AddApplication(const String&, const String&) override { return kFirewallNotConnected; }
  int RemoveApplication(const String&) override { return kFirewallNotConnected; }
  int OpenPort(int, int, const String&) override { return kFirewallNotConnected; }
  int ClosePort(int, int) override { return kFirewallNotConnected; }
  void Disconnect() override {}
};

}  // namespace

FirewallService& SystemFirewall() {
  static NoFirewall firewall;
  return firewall;
}

}  // namespace tess
