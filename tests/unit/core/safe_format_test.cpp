#include "core/safe_format.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

TEST(FormatUntrustedTest, UsesOnlyTheArgumentsPassed) {
  struct Case {
    const char* format;
    std::initializer_list<FormatArg> args;
    const char* text;
  } cases[] = {
      {"Error code: %d", {42}, "Error code: 42"},
      {"%s has %d files", {"Dir", 3}, "Dir has 3 files"},
      {"100%% done", {}, "100% done"},
      // Nothing is read beyond the arguments given; a conversion without one stays.
      {"%s and %s", {"one"}, "one and %s"},
      {"%d %d %d", {}, "%d %d %d"},
      // %n is never honoured, with or without an argument.
      {"abc%n", {5}, "abc%n"},
      {"%hhn%ln%lln", {}, "%hhn%ln%lln"},
      // A conversion of the wrong kind is copied and the argument waits for a fitting one:
      // a translated "Error code: %d" that gained a %s.
      {"Fehler %s: %d", {1223}, "Fehler %s: 1223"},
      {"%d", {"text"}, "%d"},
      {"%s", {7}, "%s"},
      // Star widths would read an argument of their own.
      {"%*d|", {5, 3}, "%*d|"},
      {"%.*s", {2, "abc"}, "%.*s"},
      // Pointers and unknown conversions are not honoured.
      {"%p %k", {1, 2}, "%p %k"},
      // Widths, precision, flags and the Windows 64-bit modifier.
      {"[%5d|%-4s|%05.1f]", {42, "ab", 3.14159}, "[   42|ab  |003.1]"},
      {"%I64d", {static_cast<long long>(-9000000000LL)}, "-9000000000"},
      {"%I64u %llx", {18446744073709551615ULL, 255}, "18446744073709551615 ff"},
      {"%u %x %X %o", {-1, 255, 255, 8}, "4294967295 ff FF 10"},
      {"%c%c", {'o', 'k'}, "ok"},
      {"50%", {}, "50%"},
      {"%-", {1}, "%-"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatUntrusted(c.format, c.args), c.text) << c.format;
}

TEST(FormatUntrustedTest, HugeWidthsAndLongTexts) {
  // A width the fixed buffers cannot hold is copied, not cut at a buffer's end.
  EXPECT_EQ(FormatUntrusted("%99999999999999999999d", {1}), "%99999999999999999999d");
  EXPECT_EQ(FormatUntrusted("%100000d", {1}), "%100000d");
  EXPECT_EQ(FormatUntrusted("%.100000f", {1.5}), "%.100000f");
  EXPECT_EQ(FormatUntrusted("%500d", {1}).length(), 500);
  // Long texts, as format and as argument, come through whole.
  std::string long_text(70000, 'x');
  EXPECT_EQ(FormatUntrusted(long_text.c_str(), {}).length(), 70000);
  String s = FormatUntrusted("<%s>", {long_text.c_str()});
  EXPECT_EQ(s.length(), 70002);
  EXPECT_EQ(s.ByteAt(70001), '>');
  EXPECT_EQ(FormatUntrusted(static_cast<const char*>(nullptr), {1}), "");
}

}  // namespace
}  // namespace tess
