// The uninstaller's run: the removal with its user interface and system seams, kept in
// the install context from loading to self-deletion.
#pragma once

#include <memory>

#include "uninstall/removal.h"

namespace tess {

struct InstallContext;

// Boxes through the run's message boxes; status and progress on the progress page.
class RunRemovalUi : public RemovalUi {
 public:
  explicit RunRemovalUi(InstallContext& context) : context_(context) {}
  int Box(const String& text, const String& caption, unsigned type) override;
  void ShowProgress() override;
  void CloseProgress() override;
  void SetStatus(const String& text) override;
  void SetProgress(int percent) override;
  void ShowFile(const String& path) override;
  void PacingDelay(uint32_t milliseconds) override;

 private:
  InstallContext& context_;
};

// The running system's calls (Win32; on the build machine calls that do nothing).
std::unique_ptr<RemovalSystem> MakeSystemRemoval(InstallContext& context);

struct UninstallRun {
  explicit UninstallRun(InstallContext& context);
  RunRemovalUi ui;
  std::unique_ptr<RemovalSystem> system;
  Removal removal;
};

// The notification address with "%version%" filled in; empty unless it is an http or
// https address.
String NotifyAddress(const String& url, const String& version);
// Requests the address on the run's one worker thread; EndRun waits for it, bounded.
void StartNotifyRequest(InstallContext& context, const String& address);
// Writes and starts the self-deletion batch in a private folder.
void LaunchSelfDeletion(InstallContext& context, const String& batch_folder, const String& batch);

}  // namespace tess
