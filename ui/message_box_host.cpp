// The native build has no boxes: a box reads as its default button.
#include <cstdio>

#include "engine/install_context.h"
#include "ui/message_box.h"

namespace tess {

int MessageBoxLocal(const InstallContext&, void*, const String& text, const String& caption,
                    unsigned type) {
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  return (type & 0xF) == kBoxTypeYesNo ? kBoxYes : kBoxOk;
}

}  // namespace tess
