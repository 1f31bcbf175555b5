// The system firewall: program and port exceptions of the current profile.
//
// `FirewallService` is the seam: FirewallWin32 (system/firewall_win32.cpp) speaks to the
// Windows Firewall objects; host tests use a fake that records the calls. Every
// operation returns one of the result codes below (0 is success; an exception that
// already exists and is enabled counts as added, one that does not exist as removed).
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

enum FirewallResult : int {
  kFirewallOk = 0,
  kFirewallNotConnected = 1,
  kFirewallNoManager = 2,
  kFirewallNoPolicy = 3,
  kFirewallNoProfile = 4,
  kFirewallMissingPathOrName = 7,
  kFirewallNoApplications = 8,
  kFirewallApplicationStateUnknown = 9,
  kFirewallNoApplicationObject = 10,
  kFirewallSetPathFailed = 11,
  kFirewallSetNameFailed = 12,
  kFirewallAddFailed = 13,  // also a program file that does not exist
  kFirewallRemoveFailed = 14,
  kFirewallNoPorts = 15,
  kFirewallPortStateUnknown = 16,
  kFirewallNoPortObject = 18,
  kFirewallSetPortFailed = 19,
  kFirewallSetProtocolFailed = 20,
  kFirewallFault = 27,
};

enum FirewallProtocol : int { kFirewallTcp = 6, kFirewallUdp = 17 };

class FirewallService {
 public:
  virtual ~FirewallService() = default;
  // Connects to the current profile (the manager and policy are made once per process).
  virtual int Connect() = 0;
  virtual int AddApplication(const String& program_path, const String& name) = 0;
  virtual int RemoveApplication(const String& program_path) = 0;
  virtual int OpenPort(int port, int protocol, const String& name) = 0;
  virtual int ClosePort(int port, int protocol) = 0;
  // Releases the profile; safe without a connection.
  virtual void Disconnect() = 0;
};

// The system's firewall: the Windows Firewall objects on Windows; on the host a
// service whose manager cannot be created.
FirewallService& SystemFirewall();

}  // namespace tess
