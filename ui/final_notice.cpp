/*
 * Puts the closing questions and notices to the user in the current language's texts. The summary
 * page returns only the view-log choice; its other choices stay in context_.summary.
 */
#include "ui/final_notice.h"

#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/wizard_pages.h"

namespace tess {

bool RunFinalNoticeUi::AskFailureQuestion(const String& text) {
  return AskYesNo(context_, text, context_.setup.Languages.LookupMessage(41));
}

void RunFinalNoticeUi::ShowCompletionBox() {
  MessageBoxLocal(context_, nullptr, context_.setup.Languages.LookupMessage(42),
                  context_.setup.Languages.LookupMessage(43), kBoxTypeOk | kBoxIconInformation);
}

bool RunFinalNoticeUi::ShowSummaryPage() {
  tess::ShowSummaryPage(context_);
  return context_.summary.view_log;
}

}  // namespace tess
