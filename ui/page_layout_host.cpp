// The native build has no pages.
#include "engine/install_context.h"
#include "ui/page_layout.h"

namespace tess {

// These bodies are empty so that shared code can call them without a window; the page handle is
// not touched, so nullptr will do.
void BeginPage(const InstallContext&, void*, bool) {}
void SetPageText(const InstallContext&, void*, int, const String&) {}
void SetPageCaption(const InstallContext&, void*, const String&) {}
void SetButtonText(const InstallContext&, void*, int, const String&, int) {}
void ApplyPageLayout(const InstallContext&, void*, int32_t, const String&, const String&,
                     const String&) {}

}  // namespace tess
