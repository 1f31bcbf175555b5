// Posting a crash report to the vendor's endpoint (Windows only).
#pragma once

#include "core/string.h"
#include "crash/crash_report.h"

namespace tess {

// Posts the report as a multipart form to the settings' endpoint through the system's
// HTTP library (https with its certificate checks when the endpoint is https). Every
// wait is bounded; the answer is not evaluated and a failure is not reported.
void SendCrashReport(const String& report, const String& email, const String& comments,
                     const ReportSettings& settings, const String& installer_file_name);

}  // namespace tess
