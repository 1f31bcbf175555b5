// Sending a crash report: the form fields, the multipart body and the endpoint's
// parts, as pure functions. The Windows side only posts the body (crash_sender_win32).
#pragma once

#include <cstdint>
#include <functional>

#include "core/string.h"
#include "crash/crash_report.h"

namespace tess {

struct CrashSubmission {
  String from;  // the sender address of the settings
  String body;
  String subject;
  String headers;
};

// The address the user typed is optional; when given it must be one address: no line
// break or other control character, no blank, comma or semicolon, at most one "@".
// It ends up in mail headers on the receiving side, so anything else is refused.
bool IsAcceptableReplyAddress(const String& address);

// The fields of the form. installer_file_name names the installer in the subject;
// email and comments are what the user typed (either may be empty).
CrashSubmission ComposeCrashSubmission(const String& report, const String& email,
                                       const String& comments, const ReportSettings& settings,
                                       const String& installer_file_name);

// The multipart/form-data body of the four fields. The boundary comes from
// random_word (called again until the boundary occurs in no field, at most 16 times);
// *boundary receives it. Returns false only when no boundary could be found.
bool BuildMultipartBody(const CrashSubmission& fields, const std::function<uint64_t()>& random_word,
                        String* boundary, String* body);

struct HttpEndpoint {
  bool secure = false;  // https
  String host;
  uint16_t port = 0;
  String path;  // at least "/"
};

// Parses "http://host[:port][/path]" or "https://...". Anything else (another scheme,
// no host, a bad port, control characters or blanks) is refused.
bool ParseHttpEndpoint(const String& url, HttpEndpoint* out);

// The endpoint a report may go to: https, since the report holds the user's address
// and comments, the installer's path and the module list. Plain http only to the
// loopback address (127.0.0.1, localhost, [::1]), which never leaves the machine.
bool ParseReportEndpoint(const String& url, HttpEndpoint* out);

// The sender address of the settings: one address with an "@" (IsAcceptableReplyAddress),
// since it goes into the form's "from" field that the receiving side mails from.
bool IsAcceptableSenderAddress(const String& address);

}  // namespace tess
