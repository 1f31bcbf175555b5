/*
 * Checks how numbers become readable text: byte sizes, durations, ordinal suffixes and numbers in
 * words. Each test walks a table whose rows sit on both sides of a limit where the unit or wording
 * changes, with zero, negative and extreme 64-bit values among them.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// The unit is chosen from the exact byte count before rounding, so 1048575 stays in KB and shows
// as 1024.00 KB. Negative values are left in bytes, and TB is the largest unit.
TEST(NumberFormatTest, Sizes) {
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {-5, "-5 bytes"},
      {-5000000000LL, "-5000000000 bytes"},  // the whole 64-bit value
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048575, "1024.00 KB"},
      {1048576, "1.00 MB"},
      {1073741823, "1024.00 MB"},
      {1073741824, "1.00 GB"},
      {5000000000LL, "4.66 GB"},
      {1099511627775LL, "1024.00 GB"},
      {1099511627776LL, "1.00 TB"},
      {INT64_MAX, "8388608.00 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

// From 100000 ms on, two whole units are shown and the rest is cut off: 3599999 gives 59 minutes,
// 59 seconds. Below that, seconds are rounded to one decimal, so 99999 shows as 100.0.
TEST(NumberFormatTest, Durations) {
  struct Case {
    int64_t ms;
    const char* text;
  } cases[] = {
      {1, "1 millisecond"},
      {0, "0 milliseconds"},
      {-1, "-1 milliseconds"},
      {999, "999 milliseconds"},
      {1000, "1.0 seconds"},
      {1500, "1.5 seconds"},
      {99999, "100.0 seconds"},
      {100000, "1 minute, 40 seconds"},
      {3599999, "59 minutes, 59 seconds"},
      {3600000, "1 hour, 0 minutes"},
      {7260000, "2 hours, 1 minutes"},
      {86399999, "23 hours, 59 minutes"},
      {86400000, "1 day, 0 hours"},
      {90000000, "1 day, 1 hours"},
      {864000000000LL, "10000 days, 0 hours"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

// The last two digits are looked at before the last one: 111 ends in 11 and takes th, while 101
// takes st. Negative numbers follow their magnitude.
TEST(NumberFormatTest, OrdinalSuffixes) {
  struct Case {
    int64_t n;
    const char* text;
  } cases[] = {{0, "0th"},       {1, "1st"},    {2, "2nd"},     {3, "3rd"},     {4, "4th"},
               {11, "11th"},     {12, "12th"},  {13, "13th"},   {20, "20th"},   {21, "21st"},
               {22, "22nd"},     {23, "23rd"},  {101, "101st"}, {111, "111th"}, {112, "112th"},
               {1013, "1013th"}, {-21, "-21st"}};
  for (const Case& c : cases) EXPECT_EQ(OrdinalSuffix(c.n), c.text) << c.n;
}

TEST(NumberFormatTest, Words) {
  struct Case {
    int64_t n;
    const char* cardinal;
    const char* ordinal;
  } cases[] = {
      {0, "Zero", "Zeroth"},
      {1, "One", "First"},
      {12, "Twelve", "Twelfth"},
      {20, "Twenty", "Twentieth"},
      {24, "Twenty-Four", "Twenty-Fourth"},
      {31, "Thirty-One", "Thirty-First"},
      {100, "One Hundred", "One Hundredth"},
      {105, "One Hundred Five", "One Hundred Fifth"},
      {2024, "Two Thousand Twenty-Four", "Two Thousand Twenty-Fourth"},
      {1000000, "One Million", "One Millionth"},
      {-40, "Minus Forty", "Minus Fortieth"},
      {INT64_MIN,
       "Minus Nine Quintillion Two Hundred Twenty-Three Quadrillion Three Hundred "
       "Seventy-Two Trillion Thirty-Six Billion Eight Hundred Fifty-Four Million "
       "Seven Hundred Seventy-Five Thousand Eight Hundred Eight",
       nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CardinalWords(c.n), c.cardinal) << c.n;
    // A null ordinal skips the second check. INT64_MIN is in the table because its magnitude does
    // not fit in int64_t, so plain negation would overflow.
    if (c.ordinal) {
      EXPECT_EQ(OrdinalWords(c.n), c.ordinal) << c.n;
    }
  }
}

}  // namespace
}  // namespace tess
