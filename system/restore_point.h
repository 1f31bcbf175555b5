// The system restore point that brackets an installation: begun before the first
// change, committed at the end. One per run.
#pragma once

#include <string>

#include "core/string.h"

namespace tess {

// At most this many UTF-16 units of the description reach the system.
constexpr int kRestorePointDescriptionMax = 255;

// The description for the system: the text in UTF-16, cut to the maximum.
std::u16string RestorePointDescription(const String& description);

// The error text for the restore-point call's status (1058: the service is off).
String RestorePointFailureText(uint32_t status, const String& system_text);

// Begins the restore point; false with the reason in error (also "System Restore is not
// present." where the system has none, as under Wine). The library is loaded from the
// system folder only.
bool StartRestorePoint(const String& description, String* error);
// Commits the open restore point; false when none is open (a second commit included).
bool CommitRestorePoint();

}  // namespace tess
