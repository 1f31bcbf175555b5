// Posting a crash report to the vendor's endpoint (Windows only).
#pragma once

#include "core/string.h"
#include "crash/crash_report.h"

namespace tess {

// Posts the report as a multipart form to the settings' endpoint through the system's
// HTTP library (https with its certificate checks). Every wait is bounded. False when
// nothing was sent: an endpoint other than https (ParseReportEndpoint), a sender
// address that is not one address, or a request that could not be made or sent. The
// answer's contents are not evaluated.
bool SendCrashReport(const String& report, const String& email, const String& comments,
                     const ReportSettings& settings, const String& installer_file_name);

}  // namespace tess
