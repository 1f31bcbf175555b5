// The uninstaller's entry points, called by the run sequence for /u:"name".
#pragma once

#include "core/string.h"

namespace tess {

struct InstallContext;

// Finds and loads the product's uninstall record; false when there is none (a box has
// told the user why, unless the run is automatic).
bool LoadUninstallRecord(InstallContext& context, const String& product_name);
// Removes the product step by step; true on success.
bool RemoveProduct(InstallContext& context);
// Whether the user said No to the confirmation or cancelled a program-closing request
// (the run then ends with the cancelled code).
bool UninstallCancelled(const InstallContext& context);
// Whether the removal left work to a restart or the product asks for one afterwards.
bool UninstallNeedsRestart(const InstallContext& context);
// Starts the request of the notification address that the record named, if any.
void RequestNotifyUrl(InstallContext& context);
// Requests an address (after an installation or a removal); nothing for an empty one.
void RequestNotifyAddress(InstallContext& context, const String& address);
// The end of an installation's request: the address with "%version%" filled by the
// package's display version, then as RequestNotifyAddress.
void RequestNotifyUrl(InstallContext& context, const String& address);
// Arranges for the registered uninstaller's file to be deleted after the run.
void StartSelfDeletion(InstallContext& context);

}  // namespace tess
