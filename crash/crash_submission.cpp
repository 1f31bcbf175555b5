#include "crash/crash_submission.h"

namespace tess {
namespace {

bool HasControlOrBlank(const String& text) {
  for (int32_t i = 0; i < text.length(); ++i) {
    // Without the unsigned cast, bytes from 0x80 up could turn negative and be taken for control
    // characters.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool Occurs(const String& text, const String& part) {
  return text.Find(part.c_str(), part.length(), 0, 0) >= 0;
}

// The empty line separates the part's header from its value. The value goes in unescaped, so the
// boundary must not occur in it.
void AppendField(String& body, const String& boundary, const char* name, const String& value) {
  body += "--";
  body += boundary;
  body += "\r\nContent-Disposition: form-data; name=\"";
  body += name;
  body += "\"\r\n\r\n";
  body += value;
  body += "\r\n";
}

}  // namespace

// An empty address and one without an @ pass; "a@b@c" fails with two. Refusing control characters
// means an accepted address cannot break the Reply-To line into which ComposeCrashSubmission
// copies it unchanged.
bool IsAcceptableReplyAddress(const String& address) {
  if (HasControlOrBlank(address)) return false;
  int ats = 0;
  for (int32_t i = 0; i < address.length(); ++i) {
    char c = address[i];
    if (c == ',' || c == ';') return false;
    ats += c == '@';
  }
  return ats <= 1;
}

bool IsAcceptableSenderAddress(const String& address) {
  return !address.empty() && address.FindByte('@') >= 0 && IsAcceptableReplyAddress(address);
}

CrashSubmission ComposeCrashSubmission(const String& report, const String& email,
                                       const String& comments, const ReportSettings& settings,
                                       const String& installer_file_name) {
  CrashSubmission s;
  s.from = settings.sender_address;
  s.subject = "Exception - Installer 27.0.3: ";
  s.subject += installer_file_name;
  String extra = settings.extra_header;
  // Trimming removes line breaks at the ends, so exactly one follows the header; a blank setting
  // adds no line.
  extra.Trim();
  if (!extra.empty()) {
    s.headers = extra;
    s.headers += "\r\n";
  }
  s.body = report;
  if (!email.empty()) {
    s.headers += "X-Exception-Email: ";
    s.headers += email;
    s.headers += "\r\nReply-To: ";
    s.headers += email;
    s.headers += "\r\n";
    s.body += "\r\nEmail: ";
    s.body += email;
    s.body += "\r\n";
  }
  if (!comments.empty()) {
    s.body += "\r\nComments:\r\n";
    s.body += comments;
  }
  return s;
}

// On false, both outputs are left untouched.
bool BuildMultipartBody(const CrashSubmission& fields, const std::function<uint64_t()>& random_word,
                        String* boundary, String* body) {
  // The word is written as 16 hex digits, so 0x1F ends in 000000000000001F. The limit keeps a
  // source that repeats its value from looping forever.
  for (int attempt = 0; attempt < 16; ++attempt) {
    String candidate = String::Format("TessellonFormBoundary%016llX",
                                      static_cast<unsigned long long>(random_word()));
    if (Occurs(fields.from, candidate) || Occurs(fields.body, candidate) ||
        Occurs(fields.subject, candidate) || Occurs(fields.headers, candidate)) {
      continue;
    }
    String out;
    AppendField(out, candidate, "from", fields.from);
    AppendField(out, candidate, "body", fields.body);
    AppendField(out, candidate, "subject", fields.subject);
    AppendField(out, candidate, "headers", fields.headers);
    // Two further dashes after the boundary mark the end of the form.
    out += "--";
    out += candidate;
    out += "--\r\n";
    *boundary = std::move(candidate);
    *body = std::move(out);
    return true;
  }
  return false;
}

// Writes to out on success alone. An authority of "host:8443" gives host "host" and port 8443;
// without a colon, the scheme's port stays.
bool ParseHttpEndpoint(const String& url, HttpEndpoint* out) {
  HttpEndpoint e;
  int32_t rest = 0;
  if (url.StartsWithNoCase("https://")) {
    e.secure = true;
    e.port = 443;
    rest = 8;
  } else if (url.StartsWithNoCase("http://")) {
    e.port = 80;
    rest = 7;
  } else {
    return false;
  }
  if (HasControlOrBlank(url)) return false;
  // Starts behind the scheme, whose own slashes would otherwise match.
  int32_t slash = url.FindByte('/', rest);
  String authority = slash < 0 ? url.Mid(rest) : url.Mid(rest, slash - rest);
  e.path = slash < 0 ? String("/") : url.Mid(slash);
  if (authority.FindByte('@') >= 0) return false;  // no credentials in the address
  int32_t colon = authority.FindLastByte(':');
  if (colon >= 0) {
    String digits = authority.Mid(colon + 1);
    // Five digits reach at most 99999, so the sum cannot overflow before the range check.
    if (digits.empty() || digits.length() > 5) return false;
    uint32_t port = 0;
    for (int32_t i = 0; i < digits.length(); ++i) {
      if (digits[i] < '0' || digits[i] > '9') return false;
      port = port * 10 + static_cast<uint32_t>(digits[i] - '0');
    }
    if (port == 0 || port > 65535) return false;
    e.port = static_cast<uint16_t>(port);
    authority = authority.Left(colon);
  }
  // Catches an address with a port but no host, such as ":80".
  if (authority.empty()) return false;
  e.host = authority;
  *out = std::move(e);
  return true;
}

bool ParseReportEndpoint(const String& url, HttpEndpoint* out) {
  HttpEndpoint e;
  if (!ParseHttpEndpoint(url, &e)) return false;
  if (!e.secure && !e.host.EqualsNoCase("127.0.0.1") && !e.host.EqualsNoCase("localhost") &&
      !e.host.EqualsNoCase("[::1]")) {
    return false;
  }
  *out = std::move(e);
  return true;
}

}  // namespace tess
