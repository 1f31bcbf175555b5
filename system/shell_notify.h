// Telling the shell that a folder's content changed, so that open windows and the
// start menu show it at once.
#pragma once

#include "core/string.h"

namespace tess {

void NotifyFolderChanged(const String& folder);

}  // namespace tess
