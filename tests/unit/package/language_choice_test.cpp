#include "package/language_choice.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// en, de, pt-BR, pt-PT, zh-CN, zh-TW, ar: English at index 0.
const char kIds[] = "en:0409,de:0407,pt-BR:0416,pt-PT:0816,zh-CN:0804,zh-TW:0404,ar:0401";

TEST(LanguageChoiceTest, IdsReadBackAsWritten) {
  const Array<LanguageId> ids = ParseLanguageIds(kIds);
  ASSERT_EQ(ids.Count(), 7);
  EXPECT_EQ(ids[2], (LanguageId{"pt-BR", 0x0416}));
  EXPECT_EQ(FormatLanguageIds(ids), kIds);
  // A damaged id keeps its code and knows no language; nothing is dropped.
  const Array<LanguageId> odd = ParseLanguageIds("xx,yy:zz,de:12345,ja:0411");
  ASSERT_EQ(odd.Count(), 4);
  EXPECT_EQ(odd[0], (LanguageId{"xx", 0}));
  EXPECT_EQ(odd[1], (LanguageId{"yy", 0}));
  EXPECT_EQ(odd[2], (LanguageId{"de", 0}));
  EXPECT_EQ(odd[3], (LanguageId{"ja", 0x0411}));
  EXPECT_EQ(ParseLanguageIds("").Count(), 0);
}

TEST(LanguageChoiceTest, StartsInTheRequestedThenTheUsersThenTheDefaultLanguage) {
  const Array<LanguageId> ids = ParseLanguageIds(kIds);
  struct Case {
    const char* requested;
    bool follow_user;
    uint16_t user;
    int32_t expected;
  };
  const Case cases[] = {
      {"", false, 0x0407, 0},      // a package that does not follow the user: English
      {"", true, 0x0407, 1},       // German user
      {"", true, 0x0C07, 1},       // Austrian German: the primary language
      {"", true, 0x0816, 3},       // Portuguese (Portugal) exactly, not the first Portuguese
      {"", true, 0x0416, 2},       // Portuguese (Brazil)
      {"", true, 0x0C04, 4},       // Chinese (Hong Kong): the first Chinese
      {"", true, 0x0411, 0},       // Japanese is not there: the default
      {"", true, 0, 0},            // no user language
      {"de", false, 0x0411, 1},    // /lang: without following the user
      {"PT-pt", true, 0x0407, 3},  // letter case aside, before the user's language
      {"pt", true, 0x0407, 2},     // a primary code finds the first of its language
      {"pt-AO", false, 0, 2},      // an unknown region: the first of its language
      {"ja", true, 0x0407, 1},     // not in the package: the user's language
      {"ja", false, 0x0407, 0},    // not in the package, not following: the default
      {"ar", false, 0, 6},
  };
  for (const Case& c : cases) {
    const StartLanguageRequest request{c.requested, c.follow_user, c.user};
    EXPECT_EQ(ChooseStartLanguage(ids, ids.Count(), request, 0), c.expected)
        << c.requested << " " << c.follow_user << " " << c.user;
  }
}

TEST(LanguageChoiceTest, IdsThatDoNotDescribeTheTableAreIgnored) {
  const Array<LanguageId> ids = ParseLanguageIds("en:0409,de:0407");
  const StartLanguageRequest german{"de", true, 0x0407};
  EXPECT_EQ(ChooseStartLanguage(ids, 3, german, 2), 2);  // three languages, two ids
  EXPECT_EQ(ChooseStartLanguage(ids, 2, german, 0), 1);
  EXPECT_EQ(ChooseStartLanguage(ParseLanguageIds("de:0407"), 1, german, 0), 0);
}

TEST(LanguageChoiceTest, RightToLeftByPrimaryLanguage) {
  for (uint16_t id : {0x0401, 0x0C01, 0x040D, 0x0429, 0x0420}) {
    EXPECT_TRUE(IsRightToLeftLanguage(id)) << id;
  }
  for (uint16_t id : {0x0409, 0x0411, 0x0419, 0x0408, 0x0000}) {
    EXPECT_FALSE(IsRightToLeftLanguage(id)) << id;
  }
}

}  // namespace
}  // namespace tess
