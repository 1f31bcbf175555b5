#include "ui/message_box.h"

#include "engine/install_context.h"

namespace tess {

String ErrorCaption(const InstallContext& context) {
  String caption = context.messages ? context.messages(context, 21) : String();
  return caption.empty() ? String("Error") : caption;
}

void ErrorBox(const InstallContext& context, const String& text) {
  if (text.empty()) return;
  if (context.automatic_mode && !context.setup.Flag(35)) return;
  MessageBoxLocal(context, nullptr, text, ErrorCaption(context), kBoxTypeOk | kBoxIconHand);
}

bool AskYesNo(const InstallContext& context, const String& text, const String& caption) {
  return MessageBoxLocal(context, nullptr, text, caption, kBoxTypeYesNo | kBoxIconQuestion) ==
         kBoxYes;
}

}  // namespace tess
