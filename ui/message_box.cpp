/*
 * Builds the engine's boxes on MessageBoxLocal and ends the run from some of them. Captions and
 * button texts are looked up as messages of the current language, so they depend on the context
 * having its message table. The question helpers turn the returned button code into a bool.
 * FatalErrorBox and CancelRun show their box first and then finish in EndRunFromUi, which does not
 * come back to the caller.
 */
#include "ui/message_box.h"

#include <cstdlib>

#include "engine/install_context.h"
#include "ui/page_layout.h"

namespace tess {
namespace {

constexpr int kFlagErrorBoxesWhenAutomatic = 35;

}  // namespace

String ErrorCaption(const InstallContext& context) {
  // PageMessage gives an empty string until the message table can be read, so an early error still
  // gets a caption.
  String caption = PageMessage(context, 21);
  return caption.empty() ? String("Error") : caption;
}

String BoxButtonText(const InstallContext& context, int button) {
  switch (button) {
    case kBoxYes:
      return PageMessage(context, 79);
    case kBoxNo:
      return PageMessage(context, 80);
    case kBoxCancel:
      return PageMessage(context, 49);
    case kBoxRetry:
      return PageMessage(context, 100);
    default:
      return String();
  }
}

int BoxButtonImage(int button) {
  switch (button) {
    case kBoxOk:
    case kBoxYes:
      return kImageForward;
    case kBoxNo:
    case kBoxCancel:
      return kImageCancel;
    case kBoxRetry:
      return kImageRetry;
    default:
      return 0;
  }
}

void ShowInformation(const InstallContext& context, const String& text, const String& caption) {
  MessageBoxLocal(context, nullptr, text, caption, kBoxTypeOk | kBoxIconInformation);
}

// Only the Yes code counts as consent: a result of 0, which the system gives for a box it could
// not create, reads as No.
bool AskYesNo(const InstallContext& context, const String& text, const String& caption) {
  return MessageBoxLocal(context, nullptr, text, caption, kBoxTypeYesNo | kBoxIconQuestion) ==
         kBoxYes;
}

bool AskOkCancel(const InstallContext& context, const String& text, const String& caption) {
  return MessageBoxLocal(context, nullptr, text, caption, kBoxTypeOkCancel | kBoxIconQuestion) ==
         kBoxOk;
}

void ErrorBox(const InstallContext& context, const String& text) {
  if (text.empty()) return;
  if (context.automatic_mode && !context.setup.Flag(kFlagErrorBoxesWhenAutomatic)) return;
  MessageBoxLocal(context, nullptr, text, ErrorCaption(context), kBoxTypeOk | kBoxIconHand);
}

void ErrorBoxFormat(const InstallContext& context, const String& format,
                    std::initializer_list<FormatArg> args) {
  ErrorBox(context, FormatUntrusted(format, args));
}

void EndRunFromUi(const InstallContext& context, int exit_code) {
  if (context.end_run) context.end_run(exit_code);
  // Keeps the noreturn promise when end_run is unset or returns. Objects on the callers' stacks
  // are not destroyed by std::exit.
  std::exit(exit_code);
}

void FatalErrorBox(const InstallContext& context, const String& text) {
  // An empty text skips only the box; the run ends all the same.
  if (!text.empty()) {
    MessageBoxLocal(context, nullptr, text, ErrorCaption(context), kBoxTypeOk | kBoxIconHand);
  }
  EndRunFromUi(context, ExitCodeOf(context, RunEnd::kFatal));
}

void CancelRun(const InstallContext& context) {
  if (!context.automatic_mode) {
    const bool uninstall = context.uninstall_mode;
    MessageBoxLocal(context, nullptr, PageMessage(context, uninstall ? 101 : 98),
                    PageMessage(context, uninstall ? 55 : 65), kBoxTypeOk | kBoxIconExclamation);
  }
  EndRunFromUi(context, ExitCodeOf(context, RunEnd::kCancelled));
}

}  // namespace tess
