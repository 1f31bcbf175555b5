// Comparison, tests, trimming, case and numbers of String.
#include <gtest/gtest.h>

#include <string>

#include "core/containers.h"
#include "core/string.h"

namespace tess {
namespace {

// Reduces a result to -1, 0 or 1, so the cases do not depend on how large a difference Compare
// returns.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StringTextTest, CompareIncludesTheTerminatorAndFoldsOnlyAscii) {
  struct Case {
    const char* s;
    const char* text;
    bool ignore_case;
    int32_t max;
    int sign;
  } cases[] = {
      {"", "", false, String::kAll, 0},
      {"abc", "", false, String::kAll, 1},   // empty text: non-zero for a non-empty String
      {"", "abc", false, String::kAll, -1},  // no buffer
      {"abc", "abc", false, String::kAll, 0},
      {"abc", "abcd", false, String::kAll, -1},  // the terminator takes part
      {"abcd", "abc", false, String::kAll, 1},
      {"abcd", "abc", false, 3, 0},  // max limits the bytes compared
      {"ABC", "abc", false, String::kAll, -1},
      {"ABC", "abc", true, String::kAll, 0},
      {"\xc9", "\xe9", true, String::kAll, -1},  // É and é are not folded
      {"\xe9", "z", false, String::kAll, 1},     // unsigned byte order
      {"a_", "A[", true, String::kAll, 1},
  };
  // For "abc" against "abcd" three bytes tie, then the terminator 0 ranks below 'd' and the result
  // is negative; with max 3 the comparison ends before that point. 0xE9 ranks above 'z' (0x7A)
  // only as an unsigned byte, since as a signed one it would be negative.
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(String(c.s).Compare(c.text, c.ignore_case, c.max)), c.sign)
        << '"' << c.s << "\" vs \"" << c.text << '"';
  }
}

TEST(StringTextTest, ByteExactAndCaseFoldingTests) {
  String s("Program Files");
  EXPECT_TRUE(s.StartsWith("Program"));
  EXPECT_FALSE(s.StartsWith("program"));
  EXPECT_TRUE(s.StartsWithNoCase("PROGRAM"));
  EXPECT_TRUE(s.EndsWithNoCase("files"));
  EXPECT_FALSE(s.Equals("Program"));
  EXPECT_TRUE(s.EqualsNoCase("program files"));
  EXPECT_TRUE(s.Contains("m F"));
  EXPECT_FALSE(s.Contains("M F"));
  EXPECT_TRUE(s.Contains("M F", true));
  // The explicit length 3 keeps the embedded zero. A comparison that stopped at the first zero
  // would take this text for "a".
  String with_zero(std::string("a\0b", 3));
  EXPECT_FALSE(with_zero.Equals("a"));  // same length required
  // Case mapping changes only ASCII letters, so the bytes of ß and the high byte at the end pass
  // through in both directions.
  EXPECT_EQ(String("Straße\xc4").Lowered(), "straße\xc4");
  EXPECT_EQ(String("Straße\xe4").Uppered(), "STRAßE\xe4");
  EXPECT_EQ(AsciiUpper('\xe9'), '\xe9');
}

TEST(StringTextTest, TrimmingRemovesOnlySpaceCrLfTab) {
  struct Case {
    const char* in;
    const char* start;
    const char* end;
    const char* both;
    bool blank;
  } cases[] = {
      {"", "", "", "", true},
      {" \r\n\t", "", "", "", true},
      {"  a b  ", "a b  ", "  a b", "a b", false},
      {"\va\v", "\va\v", "\va\v", "\va\v", false},  // vertical tab is not in the set
      {"x\r\n", "x\r\n", "x", "x", false},
      {"\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0", false},
  };
  // A fresh String for each call keeps one trim from affecting the next. The byte 0xA0, a no-break
  // space in code page 1252, stays, and an empty text counts as blank.
  for (const Case& c : cases) {
    EXPECT_EQ(String(c.in).TrimStart(), c.start) << c.in;
    EXPECT_EQ(String(c.in).TrimEnd(), c.end) << c.in;
    EXPECT_EQ(String(c.in).Trim(), c.both) << c.in;
    EXPECT_EQ(String(c.in).IsBlank(), c.blank) << c.in;
  }
}

TEST(StringTextTest, LeadingIntegers) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {{"", 0},
               {"42", 42},
               {"-17x", -17},
               {"+5", 5},
               {"  12 ", 12},
               {"x12", 0},
               {"007", 7},
               {"-", 0},
               {"9223372036854775807", INT64_MAX},
               {"4294967296", 4294967296LL}};
  // Parsing skips leading spaces, takes a sign and stops at the first non-digit, so "-17x" gives
  // -17, while "x12" and a bare "-" give 0. 4294967296 is 2 to the power of 32 and would turn into
  // 0 if it were cut to 32 bits.
  for (const Case& c : cases) EXPECT_EQ(String(c.text).ToInt64(), c.value) << c.text;
  EXPECT_EQ(String("-2147483648").ToInt(), INT32_MIN);
}

TEST(StringTextTest, SplitKeepsEmptyParts) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {{"", {}}, {"a", {"a"}}, {"a;b", {"a", "b"}}, {";a;;b;", {"", "a", "", "b", ""}}};
  // The four separators in ";a;;b;" give five parts, the first and last of them empty, but an
  // empty text gives no part at all rather than one empty part.
  for (const Case& c : cases) {
    Array<String> parts = String(c.text).Split(';');
    std::vector<std::string> got;
    for (const String& p : parts) got.push_back(p.str());
    EXPECT_EQ(got, c.parts) << c.text;
  }
}

TEST(StringTextTest, FormattingIsCutAt65535Bytes) {
  std::string long_text(70000, 'z');
  String s = String::Format("<%s>", long_text.c_str());
  // The full result would have 70002 bytes. The cut leaves '<' and 65534 'z' bytes, so the closing
  // '>' is lost.
  EXPECT_EQ(s.length(), 65535);
  EXPECT_EQ(s.ByteAt(0), '<');
  EXPECT_EQ(s.ByteAt(65534), 'z');
  String t("n=");
  t.AppendFormat("%d %s %.2f", 7, "x", 1.005);
  // Only the first seven bytes are compared, which keeps the rounding of 1.005 out of the test.
  EXPECT_EQ(t.Left(7), "n=7 x 1");
  String u;
  u.AppendFormat("%s", std::string(2000, 'y').c_str());  // beyond the small first buffer
  EXPECT_EQ(u.length(), 2000);
}

}  // namespace
}  // namespace tess
