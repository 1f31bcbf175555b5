// On the build machine the removal's system calls do nothing; tests bring their own.
#include "engine/install_context.h"
#include "uninstall/uninstall_run.h"

namespace tess {
namespace {

// Stands in for the system with fixed answers, so the removal steps can run through: no windows to
// close, no INF removal, and each package removal reported as done.
class NoSystemRemoval : public RemovalSystem {
 public:
  Vector<ProgramWindow> TopLevelWindows() override { return {}; }
  bool WindowExists(uintptr_t) override { return false; }
  void CloseProgramWindow(uintptr_t, bool) override {}
  void NotifyAssociationsChanged() override {}
  void NotifyFolderChanged(const String&) override {}
  void RemoveFontFile(const String&) override {}
  void BroadcastFontChange() override {}
  void UnregisterComServer(const String&, bool) override {}
  void UnregisterTypeLibrary(const String&) override {}
  // Zero is the installer service's success code, ERROR_SUCCESS.
  uint32_t RemoveMsiPackage(const String&, int32_t) override { return 0; }
  // Unlike its neighbours this one hands out a real object, the same SystemFirewall() that the
  // Windows class returns.
  FirewallService& Firewall() override { return SystemFirewall(); }
  bool UninstallInf(const String&, bool* available) override {
    *available = false;
    // Together with *available being false, this reads as "not supported" and not as a failed
    // removal.
    return false;
  }
  void RunBatch(const String&, const String&, bool) override {}
  void RestartSystem() override {}
};

}  // namespace

std::unique_ptr<RemovalSystem> MakeSystemRemoval(InstallContext&) {
  return std::make_unique<NoSystemRemoval>();
}

// No thread is started, so the context's notify_thread and notify_start_tick stay as they were.
void StartNotifyRequest(InstallContext&, const String&) {}
void LaunchSelfDeletion(InstallContext&, const String&, const String&) {}

}  // namespace tess
