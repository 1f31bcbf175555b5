/*
 * Pins down the wizard's page decisions that need no window: decoding licence text, validating
 * folder names, placing the summary options, preselecting a language, limiting the password field
 * and working out drive and disk space. Each test feeds plain values to free functions and
 * compares the results, mostly from a table. No state passes between the tests, so they can run in
 * any order.
 */
#include "ui/page_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

TEST(PageRulesTest, LicenceTextsDecodeByTheirByteOrderMark) {
  struct Case {
    const char* name;
    // Inputs with zero bytes are built with an explicit length, because the constructor from a
    // bare literal would stop at the first zero.
    std::string bytes;
    bool wide;
    std::u16string units;
  };
  // The literals are split after some escapes because a hex escape takes in every hex digit that
  // follows: in "\xFE" directly followed by "A", the letter would become part of the number. In
  // the big-endian row the eight bytes are the mark and the pairs 00 41, 00 E9 and 04 14, which
  // give three units.
  const Case cases[] = {
      {"little-endian",
       std::string("\xFF\xFE"
                   "A\0\xE9\0",
                   6),
       true, u"A\u00E9"},
      // Big-endian texts are byte-swapped, not read as little-endian.
      {"big-endian", std::string("\xFE\xFF\0A\0\xE9\x04\x14", 8), true, u"A\u00E9\u0414"},
      // A dangling last byte is dropped, never read past.
      {"odd little-endian",
       std::string("\xFF\xFE"
                   "A\0B",
                   5),
       true, u"A"},
      {"odd big-endian", std::string("\xFE\xFF\0A\0", 5), true, u"A"},
      {"mark only", std::string("\xFF\xFE", 2), true, u""},
      {"mark and one byte", std::string("\xFE\xFF\x41", 3), true, u""},
      // Zero units inside the text are kept: the length is explicit.
      {"embedded zero",
       std::string("\xFF\xFE"
                   "A\0\0\0B\0",
                   8),
       true, std::u16string(u"A\0B", 3)},
      {"UTF-8",
       "\xEF\xBB\xBF"
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       true, u"Gr\u00FC\u00DFe"},
      {"UTF-8 mark only", "\xEF\xBB\xBF", true, u""},
      // Without a mark the text stays 8-bit, in the language's code page.
      {"8-bit",
       "Gr\xFC\xDF"
       "e",
       false, u""},
      {"UTF-8 without mark",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       false, u""},
      {"one byte", "\xFF", false, u""},
      {"empty", "", false, u""},
  };
  for (const Case& c : cases) {
    PageText text = DecodePageText(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    // Both fields are checked for each row, so a text that stays 8-bit must also leave the units
    // empty.
    EXPECT_EQ(text.wide, c.wide) << c.name;
    EXPECT_EQ(text.units, c.units) << c.name;
  }
}

TEST(PageRulesTest, DecodingReadsOnlyTheGivenLength) {
  // The bytes behind the length belong to something else.
  const char bytes[] =
      "\xFF\xFE"
      "A\0B\0C\0";
  // Four bytes are the mark and "A". A fifth byte is only the first half of "B" and adds nothing,
  // although its other half does follow in the array. A null pointer gives no units even with a
  // length of 8.
  EXPECT_EQ(DecodePageText(bytes, 4).units, u"A");
  EXPECT_EQ(DecodePageText(bytes, 5).units, u"A");
  EXPECT_EQ(DecodePageText(nullptr, 8).units, u"");
}

TEST(PageRulesTest, StartMenuFolderRefusesReservedCharactersAndBackslashRuns) {
  struct Case {
    const char* folder;
    bool valid;
  };
  // A single backslash separates levels and one may stand at the end, but a leading one or two in
  // a row are refused. An empty folder is valid. The doubled backslashes here are C++ escapes, so
  // "Tools\\\\Sub" holds two.
  const Case cases[] = {
      {"Tools\\Sub", true},    {"", true},         {"Acme Tools", true}, {"a\\b\\c", true},
      {"Tools\\\\Sub", false}, {"\\Tools", false}, {"C:Tools", false},   {"Tools;Sub", false},
      {"a/b", false},          {"a\"b", false},    {"a<b", false},       {"a>b", false},
      {"a|b", false},          {"a*b", false},     {"a?b", false},       {"a,b", false},
      {"Tools\\", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidStartMenuFolder(c.folder), c.valid) << c.folder;
}

TEST(PageRulesTest, SummaryOptionsStackInOrderAndCentreInThePlainPage) {
  struct Case {
    int32_t style;
    std::array<bool, 4> offered;
    int x;
    std::array<int, 4> ys;  // -1: hidden
  };
  // Offered boxes stand 14 units apart, and a hidden one takes no slot: in style 2 the third box
  // moves up to 92, right below the first at 78. Styles 1, 2 and 5 start at a fixed height. Style
  // 0 centres the stack on 53, so n boxes start at 53 - 7 * (n - 1): 32 for four, 46 for two.
  const Case cases[] = {
      {1, {true, true, true, true}, 102, {52, 66, 80, 94}},
      {2, {true, false, true, false}, 20, {78, -1, 92, -1}},
      {5, {false, true, false, false}, 20, {-1, 78, -1, -1}},
      {0, {true, true, true, true}, 4, {32, 46, 60, 74}},
      // Only the log option: the single box stands at y = 53.
      {0, {false, false, false, true}, 4, {-1, -1, -1, 53}},
      {0, {true, false, false, true}, 4, {46, -1, -1, 60}},
  };
  for (const Case& c : cases) {
    auto places = PlaceSummaryOptions(c.style, c.offered);
    // The identifiers follow the order of the offered flags, not their numeric order, and a hidden
    // box still carries its own.
    const int ids[4] = {1025, 1023, 1029, 1027};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "style " << c.style << " box " << i);
      EXPECT_EQ(places[i].id, ids[i]);
      EXPECT_EQ(places[i].offered, c.ys[i] >= 0);
      // The position of a hidden box is left open, so only its identifier and flag are checked.
      if (c.ys[i] < 0) continue;
      EXPECT_EQ(places[i].x, c.x);
      EXPECT_EQ(places[i].y, c.ys[i]);
      // The right edge is fixed, so the width follows from the left one: 173 at x = 102, 255 at x
      // = 20 and 271 at x = 4.
      EXPECT_EQ(places[i].x + places[i].width, 275);
      EXPECT_EQ(places[i].height, 9);
    }
  }
}

TEST(PageRulesTest, LanguagePreselectionByNativeNameThenEnglishThenFirst) {
  const Array<String> names = {
      "Fran\xE7"
      "ais",
      "English", "Deutsch"};
  struct Case {
    Array<String> names;
    const char* native;
    int32_t expected;
  };
  // A listed name matches when the user's language begins with it as a whole word, ignoring case
  // and outer blanks: "Deutsch (Deutschland)" picks index 2. Without a match the English entry is
  // taken, as for "Nederlands (Nederland)", and with no English entry either, index 0.
  const Case cases[] = {
      {names, "Deutsch (Deutschland)", 2},
      {names, "  deutsch  ", 2},
      {names,
       "fran\xE7"
       "ais (Canada)",
       0},
      {names, "Nederlands (Nederland)", 1},
      {{"Deutsch", "Nederlands"}, "Svenska", 0},
      {{"Deutsch", "english (US)"}, "Svenska", 1},
      // A name that is only a prefix of the user's language does not match.
      {{"Deut", "English"}, "Deutsch", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreselectLanguage(c.names, c.native), c.expected) << c.native;
}

TEST(PageRulesTest, PasswordFieldTakesEveryPasswordThePackageHolds) {
  // The limit is the larger of 64 and the password's length, so a long password can still be typed
  // in full.
  EXPECT_EQ(PasswordFieldLimit(""), 64);
  EXPECT_EQ(PasswordFieldLimit(String(std::string(64, 'x').c_str())), 64);
  EXPECT_EQ(PasswordFieldLimit(String(std::string(65, 'x').c_str())), 65);
  EXPECT_EQ(PasswordFieldLimit(String(std::string(300, 'x').c_str())), 300);
}

TEST(PageRulesTest, DestinationDriveLetterAndRequiredSpace) {
  struct DriveCase {
    const char* text;
    char letter;
  };
  // The letter comes back in upper case and needs a colon behind it. One leading bar is skipped,
  // but a second one makes the text invalid, and a network path has no letter, so both give 0.
  const DriveCase drives[] = {{"c:\\Program Files", 'C'},
                              {"|d:\\X", 'D'},
                              {"Z:", 'Z'},
                              {"\\\\server\\share", 0},
                              {"1:\\", 0},
                              {"c", 0},
                              {"||c:\\", 0},
                              {"", 0}};
  for (const DriveCase& c : drives) EXPECT_EQ(DestinationDriveLetter(c.text), c.letter) << c.text;

  const Vector<int32_t> sizes = {1, 4096, 4097, 0};
  // Each file is rounded up to whole clusters on its own: 1 becomes 4096, 4096 stays, 4097 becomes
  // 8192 and an empty file takes nothing. The first and last arguments are added unrounded.
  EXPECT_EQ(RequiredSpace(1000, sizes, 4096, 7), 1000 + 4096 + 4096 + 8192 + 0 + 7);
  EXPECT_EQ(RequiredSpace(1000, sizes, -1, 0), 1000 + 4096 + 4096 + 8192);  // unknown: 4096
  // With 512-byte clusters, 1 becomes 512 and 4097 needs nine clusters, which is 4608.
  EXPECT_EQ(RequiredSpace(0, sizes, 512, 0), 512 + 4096 + 4608);
  EXPECT_EQ(RequiredSpace(0, sizes, 1, 0), 1 + 4096 + 4097);  // no rounding below 2
  // 64-bit sums: many large files do not wrap.
  Vector<int32_t> large;
  // Eight files of 2^30 bytes make 2^33, which would be 0 in 32 bits. The sizes are already
  // multiples of the cluster size, so rounding adds nothing.
  for (int i = 0; i < 8; ++i) large.Add(0x40000000);
  EXPECT_EQ(RequiredSpace(0, large, 4096, 0), int64_t{8} * 0x40000000);
}

}  // namespace
}  // namespace tess
