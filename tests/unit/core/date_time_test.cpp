/*
 * Pins down the calendar arithmetic, the validity checks and the pattern formatter behind
 * DateTime. Most tests run a table of dates through Make or DayNumber and compare with known
 * results, with fixed moments and an explicit UTC offset so that the machine's time zone has no
 * influence. Only the last test reads the real clock, and it checks ranges instead of exact
 * values.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(DateTimeTest, DayNumbersAreConsecutiveAcrossTheCalendarSwitchAndYearEnds) {
  struct Case {
    // Each row holds two neighbouring dates, the earlier first. Rows are written year, month, day,
    // while DayNumber takes month, day, year.
    int32_t y1, m1, d1, y2, m2, d2;
  } cases[] = {
      {1582, 10, 4, 1582, 10, 15},  // the Gregorian switch
      {1999, 12, 31, 2000, 1, 1},  {2024, 2, 28, 2024, 2, 29},
      {2024, 2, 29, 2024, 3, 1},   {1900, 2, 28, 1900, 3, 1},  // not a Gregorian leap year
      {1500, 2, 28, 1500, 2, 29},                              // a Julian one
      {-2, 12, 31, -1, 1, 1},                                  // BC years
      {-1, 12, 31, 1, 1, 1},                                   // there is no year 0
      {-5, 2, 28, -5, 2, 29},                                  // 5 BC is a Julian leap year
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.m2, c.d2, c.y2), DayNumber(c.m1, c.d1, c.y1) + 1)
        << c.y1 << "-" << c.m1 << "-" << c.d1;
  }
  EXPECT_EQ(DayNumber(1, 1, 2000), 2451544);  // the Julian date of its midnight, 2451544.5
}

TEST(DateTimeTest, WeekdaysAndValidity) {
  struct Case {
    int32_t y, m, d;
    // Weekdays run from 1 for Sunday to 7 for Saturday: 1 January 2000 was a Saturday and gives 7.
    // The switch skips dates but no weekday, so 4 October 1582 is 5 and 15 October is 6.
    int32_t weekday;
  } cases[] = {{2000, 1, 1, 7},  {2000, 1, 2, 1}, {2024, 3, 5, 3}, {1582, 10, 15, 6},
               {1582, 10, 4, 5}, {1, 1, 1, 7},    {-4713, 1, 1, 2}};
  for (const Case& c : cases) {
    DateTime v = DateTime::Make(c.y, c.m, c.d);
    EXPECT_EQ(v.weekday, c.weekday) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_TRUE(v.DateValid());
  }
  // Make accepts impossible dates and times without complaint; a caller learns of them only by
  // asking DateValid or TimeValid.
  EXPECT_FALSE(DateTime::Make(2023, 2, 29).DateValid());
  EXPECT_FALSE(DateTime::Make(2024, 13, 1).DateValid());
  EXPECT_FALSE(DateTime::Make(2024, 4, 31).DateValid());
  EXPECT_FALSE(DateTime::Make(DateTime::kNoYear, 1, 1).DateValid());
  EXPECT_FALSE(DateTime().DateValid());
  EXPECT_TRUE(DateTime::Make(2024, 1, 1, 23, 59, 59).TimeValid());
  EXPECT_FALSE(DateTime::Make(2024, 1, 1, 24, 0, 0).TimeValid());
  EXPECT_FALSE(DateTime::Make(2024, 1, 1, 0, -1, 0).TimeValid());
  EXPECT_LT(DateTime::Make(2024, 3, 5, 15, 7, 9), DateTime::Make(2024, 3, 5, 15, 7, 10));
  // The date outranks the time: hour 23 of the old year still comes before hour 0 of the new one.
  EXPECT_LT(DateTime::Make(2023, 12, 31, 23), DateTime::Make(2024, 1, 1, 0));
}

// The length of a letter run selects the form: for the 5th, d gives 5, dd gives 05, D gives 5th
// and DD gives Fifth. A null or empty pattern falls back to the same text as m/d/y h:ii:ssap. In
// the am/pm code the case of the first letter decides, so Ap gives p.m. and aP gives p.
TEST(DateTimeTest, PatternCodes) {
  const DateTime t = DateTime::Make(2024, 3, 5, 15, 7, 9);  // a Tuesday
  const DateTime midnight = DateTime::Make(2003, 12, 21, 0, 0, 0);
  const DateTime noon = DateTime::Make(2011, 11, 12, 12, 30, 0);
  struct Case {
    const DateTime* value;
    const char* pattern;
    const char* text;
  } cases[] = {
      {&t, "d-M-yy h:ii:ssap", "5-Mar-2024 3:07:09p"},
      {&t, "m/d/y h:ii:ssap", "3/5/24 3:07:09p"},
      {&t, nullptr, "3/5/24 3:07:09p"},
      {&t, "", "3/5/24 3:07:09p"},
      {&t, "m/d/yy HH:ii:ss", "3/5/2024 15:07:09"},
      {&t, "dd.mm.yy", "05.03.2024"},
      {&t, "D MM", "5th March"},
      {&t, "w ww W WW", "3 03 Tue Tuesday"},
      {&t, "H HH h hh i s", "15 15 3 03 7 9"},
      {&t, "AP aP Ap", "p.m. p p.m."},
      {&t, "a A x", "a A x"},  // a lone 'a' or 'A' is copied
      {&t, "Y", "Twenty-Four"},
      {&t, "YY", "Two Thousand Twenty-Four"},
      {&t, "DD", "Fifth"},
      {&t, "ddd", "055"},  // a doubled letter is one code, the third another
      {&midnight, "h HH ap D", "12 00 a 21st"},
      {&midnight, "DD", "Twenty-First"},
      {&midnight, "Y", "Oh Three"},
      {&noon, "h:ii ap AP", "12:30 p p.m."},
      {&noon, "D DD", "12th Twelfth"},
  };
  // The null pattern is a real case, and a null char pointer must not be streamed, hence the
  // substitute text in the message.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTimeWithOffset(*c.value, c.pattern, 0), c.text)
        << (c.pattern ? c.pattern : "(null)");
  }
}

TEST(DateTimeTest, UtcOffsetCode) {
  const DateTime t = DateTime::Make(2024, 3, 5, 15, 7, 9);
  struct Case {
    int32_t minutes;
    const char* text;
  } cases[] = {{0, "+0000"}, {60, "+0100"}, {330, "+0530"}, {-480, "-0800"}, {-570, "-0930"}};
  // Hours and minutes come from the magnitude and the sign goes in front: -570 is 9 x 60 + 30
  // minutes west, so -0930.
  for (const Case& c : cases) EXPECT_EQ(FormatDateTimeWithOffset(t, "b", c.minutes), c.text);
}

TEST(DateTimeTest, DateOnlyFormLeavesTimeLettersAlone) {
  const DateTime t = DateTime::Make(2024, 3, 5, 15, 7, 9);
  EXPECT_EQ(FormatDate(t), "3/5/24");
  EXPECT_EQ(FormatDate(t, "WW, MM D, yy (h:ii ap)"), "Tuesday, March 5th, 2024 (h:ii ap)");
}

TEST(DateTimeTest, OutOfRangeNamesAreEmpty) {
  EXPECT_STREQ(MonthName(0), "");
  EXPECT_STREQ(MonthName(13), "");
  EXPECT_STREQ(WeekdayName(8), "");
  // The fields are set directly to values outside the name tables; the brackets in the pattern
  // show that each code yields nothing at all.
  DateTime bad;
  bad.month = 14;
  bad.weekday = 0;
  EXPECT_EQ(FormatDateTimeWithOffset(bad, "[M][MM][W]", 0), "[][][]");
}

TEST(DateTimeTest, ClockGivesValidMoments) {
  for (const DateTime& now : {LocalNow(), UtcNow()}) {
    EXPECT_TRUE(now.DateValid());
    EXPECT_TRUE(now.TimeValid());
    EXPECT_GE(now.year, 2020);
  }
  int32_t offset = LocalUtcOffsetMinutes();
  // Civil time zones lie between 12 hours behind UTC and 14 hours ahead, so these bounds hold
  // wherever the test runs.
  EXPECT_LE(offset, 14 * 60);
  EXPECT_GE(offset, -12 * 60);
}

}  // namespace
}  // namespace tess
