// The boxes and pages at the end of an installation, over the run's message boxes.
#pragma once

#include "install/install_log_finish.h"

namespace tess {

struct InstallContext;

class RunFinalNoticeUi : public FinalNoticeUi {
 public:
  explicit RunFinalNoticeUi(InstallContext& context) : context_(context) {}
  bool AskFailureQuestion(const String& text) override;
  void ShowCompletionBox() override;
  bool ShowSummaryPage() override;
  void ViewLog(const String& log_path) override;

 private:
  InstallContext& context_;
};

}  // namespace tess
