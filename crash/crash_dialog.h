// The "Illegal Operation" dialog (Windows only).
#pragma once

#include "core/string.h"
#include "crash/crash_report.h"

namespace tess {

struct CrashDialogResult {
  bool inform_us = false;  // the report was sent; false: Exit or the window menu
  String email;
  String comments;
};

// Shows the report modally without an owner and returns what the user chose. Inform
// Us is disabled when the settings cannot send; it refuses an address that is not a
// single address (and keeps the dialog open), else sends the report
// (SendCrashReport, installer_file_name naming the installer) and closes. When nothing
// could be sent a box says so and the dialog stays, so the report can still be copied.
CrashDialogResult ShowCrashDialog(const String& report, const ReportSettings& settings,
                                  const String& installer_file_name);

}  // namespace tess
