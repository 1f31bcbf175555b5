/*
 * Checks the small rules behind replacing files, none of which touches a disk: how a file is
 * marked in the shared file list, what may be tried after a failed write, and how dates and
 * version texts are converted. Most tests walk a table of inputs and expected results. The date
 * tests rest on a count of days, from which FILETIME values follow.
 */
#include "install/overwrite_rules.h"

#include <gtest/gtest.h>

#include "install/file_times.h"
#include "system/file_layer.h"

namespace tess {
namespace {

// The mark follows the path: a blank for an entry that is permanent, "^" for a COM server, A9 for
// a type library. kKeepOnUninstall replaces the latter two by the blank, and a plain system file
// has the blank even without that flag. Application files get no entry at all, which differs from
// an empty one.
TEST(SharedFileEntry, MarksEachKindAndPermanence) {
  struct Case {
    FileKind kind;
    int32_t flags;
    std::optional<String> entry;
  } cases[] = {
      {FileKind::kSharedFile, 0, String("C:\\x")},
      {FileKind::kSharedFile, kKeepOnUninstall, String("C:\\x ")},
      {FileKind::kSystemFile, 0, String("C:\\x ")},
      {FileKind::kSystemComServer, 0, String("C:\\x^")},
      {FileKind::kSystemComServer, kKeepOnUninstall, String("C:\\x ")},
      {FileKind::kSystemTypeLibrary, 0, String("C:\\x\xA9")},
      {FileKind::kSystemTypeLibrary, kKeepOnUninstall, String("C:\\x ")},
      {FileKind::kAppFile, 0, std::nullopt},
      {FileKind::kVersionedAppFile, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedFileEntry(c.kind, c.flags, "C:\\x"), c.entry) << FileKindName(c.kind);
  }
}

TEST(WritePolicy, RepairsOnceAndFallsBackToRebootOnlyWhereItCan) {
  EXPECT_TRUE(RemedyAfterFirstFailure(syserr::kPathNotFound, false).create_parent_folders);
  EXPECT_FALSE(RemedyAfterFirstFailure(syserr::kAccessDenied, false).create_parent_folders);
  EXPECT_TRUE(RemedyAfterFirstFailure(syserr::kAccessDenied, true).clear_protective_attributes);

  // A file in use can wait for the restart if it existed before or if any_file is set. An absent
  // drive or an invalid name rules that out even with both set, since a restart would not cure
  // either.
  struct Case {
    bool existed, any_file, drive_absent;
    uint32_t error;
    bool allowed;
  } cases[] = {
      {true, false, false, syserr::kSharingViolation, true},
      {false, false, false, syserr::kSharingViolation, false},
      {false, true, false, syserr::kSharingViolation, true},
      {true, true, true, syserr::kPathNotFound, false},
      {true, true, false, syserr::kInvalidName, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RebootReplacementAllowed(c.existed, c.any_file, c.drive_absent, c.error), c.allowed)
        << c.existed << c.any_file << c.drive_absent << " " << c.error;
  }
}

TEST(FileTimes, RoundTripAndOrder) {
  StoredDateTime d{2024, 2, 29, 23, 59, 58};
  EXPECT_EQ(StoredFromFileTime(FileTimeFromStored(d)), d);
  // Zero stands for "no time", so the one date whose true value is zero cannot be told from it.
  EXPECT_EQ(FileTimeFromStored({1601, 1, 1, 0, 0, 0}), 0u) << "the epoch itself is no time";
  EXPECT_EQ(FileTimeFromStored({2024, 1, 1, -1, 0, 0}), 0u) << "no time";
  EXPECT_EQ(FileTimeFromStored({2024, 0, 1, 1, 0, 0}), 0u) << "no date";
  // 1970 begins 134774 days after 1601. Times 86400 seconds and 10000000 ticks a second, that
  // gives this number.
  EXPECT_EQ(StoredFromFileTime(116444736000000000ULL), (StoredDateTime{1970, 1, 1, 0, 0, 0}));
  // An hour of -1 means that no time is given. A record without date or time sorts before a real
  // date, and a date without time equals midnight of its day.
  EXPECT_TRUE(CompareDates({0, 0, 0, -1, 0, 0}, {1990, 1, 1, 0, 0, 0}) < 0);
  EXPECT_TRUE(CompareDates({2000, 5, 6, -1, 0, 0}, {2000, 5, 6, 0, 0, 0}) == 0);
  EXPECT_TRUE(CompareDates({2000, 5, 6, 0, 0, 1}, {2000, 5, 6, 0, 0, 0}) > 0);
  EXPECT_EQ(DateLogText({2021, 3, 4, 5, 6, 7}), "2021/3/04 5:06:07");
}

// The day count that file times and the deletion date conditions both rest on, around
// the leap rules and far before the FILETIME origin.
TEST(FileTimes, DaysSince1970CountsEveryGregorianDay) {
  // 1900 was no leap year, so its 1 March is day -25508; a 29 February would have made it -25507.
  // 2000 was one, so 29 February and 1 March differ by a day.
  const struct {
    int year, month, day;
    int64_t days;
  } cases[] = {
      {1970, 1, 1, 0},     {1969, 12, 31, -1},      {2000, 2, 29, 11016},
      {2000, 3, 1, 11017}, {1900, 3, 1, -25508},    {1601, 1, 1, -kFileTimeEpochDays},
      {1, 1, 1, -719162},  {9999, 12, 31, 2932896},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysSince1970(c.year, c.month, c.day), c.days)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

// Blanks and line ends go only at the two ends; the blank after each comma stays behind the dot.
TEST(VersionText, CommasBecomeDotsAndBlanksGo) {
  EXPECT_EQ(NormalizedVersionText(" 1, 2, 3, 4\r\n"), "1. 2. 3. 4");
  EXPECT_EQ(NormalizedVersionText("\t"), "");
}

}  // namespace
}  // namespace tess
