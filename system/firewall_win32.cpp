// FirewallWin32: exceptions through the Windows Firewall objects (INetFwMgr, its local
// policy and current profile, the authorized-application and open-port lists).
#include <netfw.h>
#include <ole2.h>
#include <windows.h>

#include "core/wide_text.h"
#include "system/firewall.h"

namespace tess {
namespace {

// {304CE942-6E39-40D8-943A-B913C40C9CD4}
constexpr CLSID kClsidManager = {
    0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};
// {EC9846B3-2762-4A6B-A214-6ACB603462D2}
constexpr CLSID kClsidApplication = {
    0xEC9846B3, 0x2762, 0x4A6B, {0xA2, 0x14, 0x6A, 0xCB, 0x60, 0x34, 0x62, 0xD2}};
// {0CA545C6-37AD-4A6C-BF92-9F7610067EF5}
constexpr CLSID kClsidPort = {
    0x0CA545C6, 0x37AD, 0x4A6C, {0xBF, 0x92, 0x9F, 0x76, 0x10, 0x06, 0x7E, 0xF5}};
// {F7898AF5-CAC4-4632-A2EC-DA06E5111AF2}
constexpr IID kIidManager = {
    0xF7898AF5, 0xCAC4, 0x4632, {0xA2, 0xEC, 0xDA, 0x06, 0xE5, 0x11, 0x1A, 0xF2}};
// {B5E64FFA-C2C5-444E-A301-FB5E00018050}
constexpr IID kIidApplication = {
    0xB5E64FFA, 0xC2C5, 0x444E, {0xA3, 0x01, 0xFB, 0x5E, 0x00, 0x01, 0x80, 0x50}};
// {E0483BA0-47FF-4D9C-A6D6-7741D0B195F7}
constexpr IID kIidPort = {
    0xE0483BA0, 0x47FF, 0x4D9C, {0xA6, 0xD6, 0x77, 0x41, 0xD0, 0xB1, 0x95, 0xF7}};

// A COM interface pointer released on scope exit.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() { Reset(); }
  // A copy would hold the same pointer without its own AddRef, and two destructors would then
  // release one reference.
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  // For COM calls that hand back an interface through a T** parameter. The held reference is
  // released first, because the call overwrites the pointer without looking at what it held.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  T* operator->() const { return p_; }
  // Lends the pointer without AddRef, so it is valid only while this object still holds it.
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// A BSTR made from an engine text, freed on scope exit.
class Bstr {
 public:
  explicit Bstr(const String& text) : b_(SysAllocString(ToWideText(text).c_str())) {}
  // SysFreeString accepts null, so a failed allocation needs no test here.
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }

 private:
  BSTR b_;
};

// Connect fills manager_, policy_ and profile_ in that order, each obtained from the one before.
// The other operations test profile_ alone to tell whether there is a connection, and fetch their
// list anew in each call.
class FirewallWin32 : public FirewallService {
 public:
  // Returns at once while a profile is held. After Disconnect only the last step runs again, on
  // the kept policy, so a change of the current profile is noticed then and not earlier. COM must
  // be initialized on the calling thread, or CoCreateInstance fails and the result is
  // kFirewallNoManager.
  int Connect() override {
    if (profile_) return kFirewallOk;
    if (!manager_ && FAILED(CoCreateInstance(kClsidManager, nullptr, CLSCTX_INPROC_SERVER,
                                             kIidManager, manager_.OutVoid()))) {
      manager_.Reset();
      return kFirewallNoManager;
    }
    // When this step fails the manager is kept, so the next Connect resumes here.
    if (!policy_ && FAILED(manager_->get_LocalPolicy(policy_.Out()))) {
      policy_.Reset();
      return kFirewallNoPolicy;
    }
    // A success code with a null profile is treated as a failure too, since a set profile_ is what
    // the other methods take as proof of a connection.
    if (FAILED(policy_->get_CurrentProfile(profile_.Out())) || !profile_) {
      profile_.Reset();
      return kFirewallNoProfile;
    }
    return kFirewallOk;
  }

  // Looks the program up by path before adding it. An enabled entry ends the call with its present
  // name kept, even if `name` differs; a missing or disabled one leads to a new object that is
  // filled and added.
  int AddApplication(const String& program_path, const String& name) override {
    if (!profile_) return kFirewallNotConnected;
    if (program_path.empty() || name.empty()) return kFirewallMissingPathOrName;
    Com<INetFwAuthorizedApplications> list;
    if (FAILED(profile_->get_AuthorizedApplications(list.Out())) || !list) {
      return kFirewallNoApplications;
    }
    Bstr path(program_path);
    Com<INetFwAuthorizedApplication> existing;
    // A failing Item is the normal answer for a program that is not listed, so it leads on to the
    // add and is not reported.
    if (SUCCEEDED(list->Item(path.get(), existing.Out())) && existing) {
      VARIANT_BOOL enabled = VARIANT_FALSE;
      if (FAILED(existing->get_Enabled(&enabled))) return kFirewallApplicationStateUnknown;
      if (enabled != VARIANT_FALSE) return kFirewallOk;
    }
    Com<INetFwAuthorizedApplication> app;
    if (FAILED(CoCreateInstance(kClsidApplication, nullptr, CLSCTX_INPROC_SERVER, kIidApplication,
                                app.OutVoid())) ||
        !app) {
      return kFirewallNoApplicationObject;
    }
    if (FAILED(app->put_ProcessImageFileName(path.get()))) return kFirewallSetPathFailed;
    Bstr shown(name);
    if (FAILED(app->put_Name(shown.get()))) return kFirewallSetNameFailed;
    // The path and name have to be set by now, as this is where the list takes in the entry.
    if (FAILED(list->Add(app.get()))) return kFirewallAddFailed;
    return kFirewallOk;
  }

  int RemoveApplication(const String& program_path) override {
    if (!profile_) return kFirewallNotConnected;
    if (program_path.empty()) return kFirewallMissingPathOrName;
    Com<INetFwAuthorizedApplications> list;
    if (FAILED(profile_->get_AuthorizedApplications(list.Out())) || !list) {
      return kFirewallNoApplications;
    }
    Bstr path(program_path);
    Com<INetFwAuthorizedApplication> existing;
    if (FAILED(list->Item(path.get(), existing.Out())) || !existing) return kFirewallOk;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(existing->get_Enabled(&enabled))) return kFirewallApplicationStateUnknown;
    // A disabled entry stays in the list and counts as removed; Remove is reached for an enabled
    // one only.
    if (enabled == VARIANT_FALSE) return kFirewallOk;
    if (FAILED(list->Remove(path.get()))) return kFirewallRemoveFailed;
    return kFirewallOk;
  }

  // Same steps as AddApplication, but with no test of the arguments here: a port the firewall
  // object refuses comes back as kFirewallSetPortFailed, after the lookup.
  int OpenPort(int port, int protocol, const String& name) override {
    if (!profile_) return kFirewallNotConnected;
    Com<INetFwOpenPorts> list;
    if (FAILED(profile_->get_GloballyOpenPorts(list.Out())) || !list) return kFirewallNoPorts;
    // kFirewallTcp (6) and kFirewallUdp (17) have the values of the matching NET_FW_IP_PROTOCOL
    // constants, so a cast is enough.
    const NET_FW_IP_PROTOCOL ip = static_cast<NET_FW_IP_PROTOCOL>(protocol);
    Com<INetFwOpenPort> existing;
    // Entries are found by port and protocol together: an enabled TCP 80 does not satisfy a
    // request for UDP 80.
    if (SUCCEEDED(list->Item(port, ip, existing.Out())) && existing) {
      VARIANT_BOOL enabled = VARIANT_FALSE;
      if (FAILED(existing->get_Enabled(&enabled))) return kFirewallPortStateUnknown;
      if (enabled != VARIANT_FALSE) return kFirewallOk;
    }
    Com<INetFwOpenPort> entry;
    if (FAILED(CoCreateInstance(kClsidPort, nullptr, CLSCTX_INPROC_SERVER, kIidPort,
                                entry.OutVoid())) ||
        !entry) {
      return kFirewallNoPortObject;
    }
    if (FAILED(entry->put_Port(port))) return kFirewallSetPortFailed;
    if (FAILED(entry->put_Protocol(ip))) return kFirewallSetProtocolFailed;
    Bstr shown(name);
    if (FAILED(entry->put_Name(shown.get()))) return kFirewallSetNameFailed;
    if (FAILED(list->Add(entry.get()))) return kFirewallAddFailed;
    return kFirewallOk;
  }

  int ClosePort(int port, int protocol) override {
    if (!profile_) return kFirewallNotConnected;
    Com<INetFwOpenPorts> list;
    if (FAILED(profile_->get_GloballyOpenPorts(list.Out())) || !list) return kFirewallNoPorts;
    const NET_FW_IP_PROTOCOL ip = static_cast<NET_FW_IP_PROTOCOL>(protocol);
    Com<INetFwOpenPort> existing;
    // Any failure of the lookup is read as "no such entry", which is already the wanted state.
    if (FAILED(list->Item(port, ip, existing.Out())) || !existing) return kFirewallOk;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(existing->get_Enabled(&enabled))) return kFirewallPortStateUnknown;
    if (enabled == VARIANT_FALSE) return kFirewallOk;
    if (FAILED(list->Remove(port, ip))) return kFirewallRemoveFailed;
    return kFirewallOk;
  }

  // Keeps manager_ and policy_ for a later Connect. Until that call the other operations return
  // kFirewallNotConnected.
  void Disconnect() override { profile_.Reset(); }

 private:
  Com<INetFwMgr> manager_;
  Com<INetFwPolicy> policy_;
  Com<INetFwProfile> profile_;
};

}  // namespace

// The object is made on the first call; COM is not touched before Connect.
FirewallService& SystemFirewall() {
  // Never destroyed: its objects must not be released after OLE has shut down.
  static FirewallWin32* firewall = new FirewallWin32;
  return *firewall;
}

}  // namespace tess
