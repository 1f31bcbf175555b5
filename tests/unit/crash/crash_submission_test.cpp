#include "crash/crash_submission.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

ReportSettings SendingSettings() {
  ReportSettings s;
  s.vendor_name = "Example Software";
  s.sender_address = "installer@example.test";
  s.endpoint = "http://127.0.0.1:8080/report";
  return s;
}

TEST(CrashSubmissionTest, FieldsWithAndWithoutWhatTheUserTyped) {
  // The user typed nothing here, so the body is the bare report and the headers hold the default
  // extra header alone, which SendingSettings leaves untouched.
  CrashSubmission bare = ComposeCrashSubmission("REPORT", "", "", SendingSettings(), "setup.exe");
  EXPECT_EQ(bare.from, "installer@example.test");
  EXPECT_EQ(bare.subject, "Exception - Installer 27.0.3: setup.exe");
  EXPECT_EQ(bare.headers, "X-Quillmark-Internal: 2\r\n");
  EXPECT_EQ(bare.body, "REPORT");

  CrashSubmission full = ComposeCrashSubmission("REPORT", "me@example.test", "line 1\r\nline 2",
                                                SendingSettings(), "setup.exe");
  // A typed address lands in two header lines and once more in the body, so all three places must
  // change together.
  EXPECT_EQ(full.headers,
            "X-Quillmark-Internal: 2\r\nX-Exception-Email: me@example.test\r\n"
            "Reply-To: me@example.test\r\n");
  EXPECT_EQ(full.body, "REPORT\r\nEmail: me@example.test\r\n\r\nComments:\r\nline 1\r\nline 2");

  ReportSettings no_extra = SendingSettings();
  // An extra header of blanks counts as none. The headers field must then be empty rather than
  // hold a stray line end.
  no_extra.extra_header = "  ";
  EXPECT_EQ(ComposeCrashSubmission("R", "", "", no_extra, "x").headers, "");
}

TEST(CrashSubmissionTest, MultipartBodyInFieldOrder) {
  CrashSubmission fields{"from@x", "the body", "the subject", "H: 1\r\n"};
  String boundary, body;
  ASSERT_TRUE(BuildMultipartBody(
      fields, [] { return uint64_t{0xABCDEF}; }, &boundary, &body));
  // The random word is written as 16 upper-case hex digits padded with zeros, so 0xABCDEF gives
  // 0000000000ABCDEF.
  EXPECT_EQ(boundary, "TessellonFormBoundary0000000000ABCDEF");
  const char* b = "--TessellonFormBoundary0000000000ABCDEF";
  String expected;
  for (auto [name, value] :
       {std::pair{"from", "from@x"}, std::pair{"body", "the body"},
        std::pair{"subject", "the subject"}, std::pair{"headers", "H: 1\r\n"}}) {
    // A part adds a line end after its value. The headers value already ends in one, so two stand
    // before the next boundary.
    expected.AppendFormat("%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n", b,
                          name, value);
  }
  expected.AppendFormat("%s--\r\n", b);
  EXPECT_EQ(body, expected);
}

TEST(CrashSubmissionTest, CommentsCannotCarryTheBoundary) {
  // The first boundary occurs in the comments, so the next random word is taken.
  CrashSubmission fields{"f", "x\r\n--TessellonFormBoundary0000000000000001\r\nfake", "s", "h"};
  // The callable returns 1 first and 2 on the second call, so the expected boundary also proves
  // that one retry was enough.
  uint64_t next = 1;
  String boundary, body;
  ASSERT_TRUE(BuildMultipartBody(
      fields, [&] { return next++; }, &boundary, &body));
  EXPECT_EQ(boundary, "TessellonFormBoundary0000000000000002");
  // A random source that always collides gives up instead of sending a broken form.
  EXPECT_FALSE(BuildMultipartBody(
      fields, [] { return uint64_t{1}; }, &boundary, &body));
}

TEST(CrashSubmissionTest, ReplyAddressIsOneAddressOrNone) {
  struct Case {
    const char* address;
    bool ok;
  } cases[] = {
      {"", true},
      {"me@example.test", true},
      {"first.last+tag@example.test", true},
      {"me@example.test\r\nBcc: other@example.test", false},
      {"me@example.test\n", false},
      {"a@example.test, b@example.test", false},
      {"a@example.test;b@example.test", false},
      {"a@b@example.test", false},
      {"me @example.test", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableReplyAddress(c.address), c.ok) << c.address;
}

TEST(CrashSubmissionTest, EndpointParts) {
  struct Case {
    const char* url;
    bool ok;
    // The defaults let a refused row give just its URL and false.
    bool secure = false;
    const char* host = "";
    uint16_t port = 0;
    const char* path = "";
  } cases[] = {
      {"http://127.0.0.1:8080/report", true, false, "127.0.0.1", 8080, "/report"},
      {"https://reports.example.test/form?x=1", true, true, "reports.example.test", 443,
       "/form?x=1"},
      {"HTTP://host", true, false, "host", 80, "/"},
      {"ftp://host/x", false},
      {"http://", false},
      {"http://host:0/", false},
      {"http://host:70000/", false},
      {"http://host:8a/", false},
      {"http://user:pw@host/", false},
      {"http://host/a b", false},
      {"http://host/\r\nX: y", false},
  };
  for (const Case& c : cases) {
    HttpEndpoint e;
    ASSERT_EQ(ParseHttpEndpoint(c.url, &e), c.ok) << c.url;
    // After a refusal the table's remaining values are mere defaults, so the endpoint's parts are
    // not compared.
    if (!c.ok) continue;
    EXPECT_EQ(e.secure, c.secure) << c.url;
    EXPECT_EQ(e.host, c.host) << c.url;
    EXPECT_EQ(e.port, c.port) << c.url;
    EXPECT_EQ(e.path, c.path) << c.url;
  }
}

// The engine checks the package's settings again before sending: https only (plain
// http to the loopback address alone), one sender address without a line break.
TEST(CrashSubmissionTest, ReportsGoOverHttpsFromOneSenderAddress) {
  const struct {
    const char* url;
    bool ok;
  } endpoints[] = {
      {"https://reports.example.test/form", true},
      {"HTTPS://reports.example.test:8443/", true},
      {"http://127.0.0.1:8080/report", true},
      {"http://localhost/report", true},
      {"http://[::1]:8080/report", true},
      {"http://reports.example.test/form", false},
      {"http://127.0.0.1.example.test/form", false},
      {"ftp://reports.example.test/form", false},
      {"https://reports.example.test/\r\nX: y", false},
  };
  for (const auto& c : endpoints) {
    HttpEndpoint e;
    EXPECT_EQ(ParseReportEndpoint(c.url, &e), c.ok) << c.url;
  }
  const struct {
    const char* address;
    bool ok;
  } senders[] = {
      {"installer@example.test", true},
      {"installer@example.test\r\nBcc: other@example.test", false},
      {"installer@example.test\n", false},
      {"installer@example.test\r", false},
      {"no-at-sign", false},
      {"", false},
  };
  for (const auto& c : senders) EXPECT_EQ(IsAcceptableSenderAddress(c.address), c.ok) << c.address;
}

}  // namespace
}  // namespace tess
