// The uninstaller's entry points, called by the run sequence for /u:"name".
#pragma once

#include "core/string.h"

namespace tess {

struct InstallContext;

// Finds and loads the product's uninstall record; false when there is none.
bool LoadUninstallRecord(InstallContext& context, const String& product_name);
// Removes the product step by step; true on success.
bool RemoveProduct(InstallContext& context);
// Starts the request of the notification address that the record named, if any.
void RequestNotifyUrl(InstallContext& context);
// Starts the request of an address (the end of an installation).
void RequestNotifyUrl(InstallContext& context, const String& address);
// Arranges for the uninstaller's own file to be deleted after the run.
void StartSelfDeletion(InstallContext& context);

}  // namespace tess
