#include <gtest/gtest.h>

#include <string>

#include "core/string.h"
#include "core/wide_text.h"

namespace tess {
namespace {

std::u16string UnitsOf(const String& wide) {
  std::u16string units;
  for (int32_t i = 0; i + 1 < wide.length(); i += 2) {
    units.push_back(static_cast<char16_t>(wide.ByteAt(i) | (wide.ByteAt(i + 1) << 8)));
  }
  return units;
}

TEST(StringConvertTest, RoundTripsThroughUtf16) {
  struct Case {
    int code_page;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {kCodePageUtf8, "abc", u"abc"},
      {kCodePageUtf8, "\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
      {kCodePageUtf8, "\xe4\xb8\xad\xe6\x96\x87", u"\u4e2d\u6587"},
      {kCodePageUtf8, "\xf0\x9f\x98\x80", u"\U0001F600"},  // a surrogate pair
      {1252, "caf\xe9", u"caf\u00e9"},
      {1252, "\x80\x85\x8a\x9f", u"\u20ac\u2026\u0160\u0178"},
      {1252, "\x81\x8d", u"\u0081\u008d"},  // unassigned bytes stay C1 controls
  };
  for (const Case& c : cases) {
    String wide;
    ASSERT_TRUE(
        String::ToWide(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.code_page, wide))
        << c.bytes;
    EXPECT_EQ(UnitsOf(wide), c.units) << c.bytes;
    String back;
    ASSERT_TRUE(String::FromWide(c.units.data(), static_cast<int32_t>(c.units.size()), c.code_page,
                                 "?", back));
    EXPECT_EQ(back.str(), c.bytes);
  }
}

TEST(StringConvertTest, InvalidAndUnmappableInput) {
  // Ill-formed UTF-8 turns into U+FFFD rather than failing or being dropped.
  struct Case {
    std::string bytes;
    std::u16string units;
  } utf8_cases[] = {
      {"a\xff"
       "b",
       u"a\ufffd"
       "b"},
      {"\xc3", u"\ufffd"},            // cut short at the end
      {"\xc0\xaf", u"\ufffd\ufffd"},  // overlong form
  };
  for (const Case& c : utf8_cases) {
    String wide;
    ASSERT_TRUE(
        String::ToWide(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), kCodePageUtf8, wide));
    EXPECT_EQ(UnitsOf(wide), c.units) << c.bytes.size();
  }
  // An encoded surrogate never comes out as one; systems differ in how many U+FFFD
  // they write for it.
  String wide;
  ASSERT_TRUE(String::ToWide("a\xed\xa0\x80z", String::kAll, kCodePageUtf8, wide));
  std::u16string units = UnitsOf(wide);
  ASSERT_GE(units.size(), 3u);
  EXPECT_EQ(units.front(), u'a');
  EXPECT_EQ(units.back(), u'z');
  EXPECT_EQ(units.substr(1, units.size() - 2).find_first_not_of(u'\ufffd'), std::u16string::npos);
  // What 1252 cannot hold becomes the default character, with no best-fit guess.
  const std::u16string text = u"A\u4e2d\u0100\u00e9";
  String narrow;
  ASSERT_TRUE(String::FromWide(text.data(), static_cast<int32_t>(text.size()), 1252, "?", narrow));
  EXPECT_EQ(narrow, "A??\xe9");
  // A lone surrogate is written as U+FFFD in UTF-8.
  const char16_t lone[] = {0xD800, u'x', 0};
  String utf8;
  ASSERT_TRUE(String::FromWide(lone, String::kAll, kCodePageUtf8, nullptr, utf8));
  EXPECT_EQ(utf8, "\xef\xbf\xbdx");
}

TEST(StringConvertTest, EmptyUnknownAndUtf16Copies) {
  String out("old");
  EXPECT_TRUE(String::ToWide("", 0, kCodePageUtf8, out));
  EXPECT_TRUE(out.empty());
  out = "old";
  EXPECT_FALSE(String::ToWide("abc", 3, 12345, out));  // no such code page
  EXPECT_TRUE(out.empty());
  out = "old";
  EXPECT_FALSE(String::FromWide(u"abc", 3, 12345, "?", out));
  EXPECT_TRUE(out.empty());
  // Code page 1200 copies the units' bytes unchanged, lone surrogates included.
  const char16_t units[] = {u'A', 0xDC00, 0};
  EXPECT_TRUE(String::FromWide(units, String::kAll, kCodePageUtf16, "?", out));
  EXPECT_EQ(out.str(), std::string("A\0\0\xdc", 4));
  // The output may be the String the input comes from.
  String self("h\xc3\xa9");
  EXPECT_TRUE(String::ToWide(self.c_str(), self.length(), kCodePageUtf8, self));
  EXPECT_EQ(UnitsOf(self), u"h\u00e9");
}

TEST(WideTextTest, BarMarksUtf8AndTheWayBackKeepsWhatAnsiCannotHold) {
  EXPECT_EQ(ToWideText(String("C:\\Temp")), L"C:\\Temp");
  EXPECT_EQ(ToWideText(String("|C:\\\xe4\xb8\xad")), L"C:\\\u4e2d");
  EXPECT_EQ(ToWideText(String("|")), L"");
  EXPECT_EQ(FromWideText(L"C:\\Temp"), "C:\\Temp");
  EXPECT_EQ(FromWideText(L"C:\\\u4e2d"), "|C:\\\xe4\xb8\xad");
  EXPECT_EQ(FromWideText(L""), "");
  // A round trip through the wide form gives the same text back.
  for (const char* text : {"plain", "|D:\\\xd0\x96\xd1\x83\xd0\xba"}) {
    EXPECT_EQ(FromWideText(ToWideText(String(text))), text);
  }
}

}  // namespace
}  // namespace tess
