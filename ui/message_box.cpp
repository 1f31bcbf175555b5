#include "ui/message_box.h"

#include "engine/install_context.h"

namespace tess {

String ErrorCaption(const InstallContext& context) {
  String caption = context.messages ? context.messages(context, 21) : String();
  return caption.empty() ? String("Error") : caption;
}

}  // namespace tess
