// The `inspect` and `verify` reports of an installer.
#pragma once

#include <string>

#include "builder/reader/installer_reader.h"

namespace tess::builder {

// A record's date as the reports show it: "YYYY-MM-DD hh:mm:ss", the date alone when it
// has no time, "" when it has no date.
std::string DateText(const StoredDateTime& date);

// Sections, header fields, sizes and ratios, and the file list, as text.
std::string InspectText(const InstallerReport& report);
// The same as one JSON object.
std::string InspectJson(const InstallerReport& report);
// One line: "OK ..." or the failed check with its code.
std::string VerifyText(const InstallerReport& report);

}  // namespace tess::builder
