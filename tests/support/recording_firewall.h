// A firewall that records every call the engine would make on the system's firewall.
#pragma once

#include <string>
#include <vector>

#include "system/firewall.h"

namespace tess::testing {

// Each override appends one line of text, with the arguments if it has some, to calls and returns
// without touching a real firewall, so a test can compare both the calls and their order. A test
// sets connect_result and add_result beforehand to choose what Connect and AddApplication answer.
class RecordingFirewall : public FirewallService {
 public:
  int Connect() override {
    calls.push_back("Connect");
    return connect_result;
  }
  int AddApplication(const String& path, const String& name) override {
    calls.push_back("AddApplication " + path.str() + " | " + name.str());
    return add_result;
  }
  int RemoveApplication(const String& path) override {
    calls.push_back("RemoveApplication " + path.str());
    return 0;
  }
  int OpenPort(int port, int protocol, const String& name) override {
    calls.push_back("OpenPort " + std::to_string(port) + " " + std::to_string(protocol) + " | " +
                    name.str());
    // The call is recorded before port 666 is refused, so failed openings appear in calls too.
    return port == 666 ? kFirewallAddFailed : 0;
  }
  int ClosePort(int port, int protocol) override {
    calls.push_back("ClosePort " + std::to_string(port) + " " + std::to_string(protocol));
    return 0;
  }
  void Disconnect() override { calls.push_back("Disconnect"); }

  std::vector<std::string> calls;
  int connect_result = 0;
  int add_result = 0;
};

}  // namespace tess::testing
