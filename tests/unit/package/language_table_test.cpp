/*
 * Checks the table of translated messages: lookup in the current language, placeholders, line
 * breaks, the default language and the startup language page. The second half covers the text that
 * ReportCorrupt stops with, which is message 13 of the table registered through
 * UseLanguageTableForCorruptText, or a built-in English text when there is none. That registration
 * is state shared between tests, so the fixture clears it after each one.
 */
#include "package/language_table.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fatal.h"
#include "package/setup_data.h"
#include "tests/support/fatal_catcher.h"
#include "tests/unit/package/setup_data_test_support.h"

namespace tess {
namespace {

// The outer index of messages is the message number, the inner one the language. Message 2 has a
// single text, which makes it a message without an English translation.
LanguageTable TwoLanguages() {
  LanguageTable t;
  t.names = {"Deutsch", "English"};
  t.messages = {{"Titel", "Title"}, {"<product> Setup", "Install <PRODUCT>"}, {"nur Deutsch"}};
  return t;
}

TEST(LanguageTableTest, LookupGivesEmptyTextOutsideTheTable) {
  LanguageTable t = TwoLanguages();
  t.SetCurrentLanguage(1);
  struct Case {
    int32_t number;
    const char* expected;
  };
  // Number 2 exists, but its row ends before language 1, so it is as empty as 3, the first number
  // past the table.
  const Case cases[] = {{0, "Title"}, {-1, ""}, {3, ""}, {2, ""}, {0x7FFFFFFF, ""}};
  for (const Case& c : cases) EXPECT_EQ(t.LookupMessage(c.number), c.expected) << c.number;
  t.SetCurrentLanguage(0);
  EXPECT_EQ(t.LookupMessage(2), "nur Deutsch");
  EXPECT_EQ(LanguageTable().LookupMessage(0), "");
}

TEST(LanguageTableTest, CurrentLanguageIgnoresIndicesOutsideTheNames) {
  LanguageTable t = TwoLanguages();
  // 2 equals the number of names and is therefore the first index too many; the table stays at
  // language 0, where it began.
  for (int32_t index : {2, -1, 200}) {
    t.SetCurrentLanguage(index);
    EXPECT_EQ(t.current_language(), 0) << index;
  }
  t.SetCurrentLanguage(1);
  EXPECT_EQ(t.current_language(), 1);
}

TEST(LanguageTableTest, PlaceholdersAreReplacedInTheStoredTextAtFirstFetch) {
  LanguageTable t = TwoLanguages();
  t.SetCurrentLanguage(1);
  std::string product = "Widget";
  // The lambda holds product by reference, so a later assignment is seen by the next expansion.
  // Ignoring case lets "<product>" match the "<PRODUCT>" of the English text.
  t.SetPlaceholderExpander(
      [&](String& text) { text.ReplaceAll("<product>", product.c_str(), kFindIgnoreCase); });
  EXPECT_EQ(t.LookupMessage(1), "Install Widget");
  EXPECT_EQ(t.LookupMessage(1), "Install Widget");
  // A name that arrives later no longer reaches the fetched message, but does reach the
  // other language's text, which has not been fetched yet.
  product = "Gadget";
  EXPECT_EQ(t.LookupMessage(1), "Install Widget");
  t.SetCurrentLanguage(0);
  EXPECT_EQ(t.LookupMessage(1), "Gadget Setup");
  // StoredMessage takes the message number first, then the language. The stored text itself was
  // replaced, which is why later lookups find no placeholder left.
  EXPECT_EQ(t.StoredMessage(1, 1), "Install Widget");
}

TEST(LanguageTableTest, LineBreaksBecomeCrLf) {
  struct Case {
    const char* in;
    const char* out;
  };
  // LF CR counts as one break just as CR LF does, while two equal characters are two breaks. In
  // "a\n\r\nb" the pair LF CR is taken first and the LF left over is a second break.
  const Case cases[] = {
      {"a\nb", "a\r\nb"},         {"a\rb", "a\r\nb"},
      {"a\n\rb", "a\r\nb"},       {"a\r\nb", "a\r\nb"},
      {"\n\n", "\r\n\r\n"},       {"\r\r", "\r\n\r\n"},
      {"a\n\r\nb", "a\r\n\r\nb"}, {"end\r", "end\r\n"},
      {"plain", "plain"},         {"", ""},
  };
  for (const Case& c : cases) {
    String text = c.in;
    NormalizeLineBreaks(text);
    EXPECT_EQ(text, c.out) << ::testing::PrintToString(std::string(c.in));
  }
}

TEST(LanguageTableTest, EnglishIsTheDefaultOnlyWhenSpelledExactly) {
  struct Case {
    Array<String> names;
    int32_t index;
  };
  // Neither "english" nor "English " with a trailing blank matches, so the result falls back to 0.
  // An empty list gives 0 too, although no language has that index.
  const Case cases[] = {{{"English"}, 0},
                        {{"Deutsch", "English"}, 1},
                        {{"Deutsch", "Français"}, 0},
                        {{"Deutsch", "english", "English "}, 0},
                        {{}, 0}};
  for (const Case& c : cases) EXPECT_EQ(DefaultLanguageIndex(c.names), c.index);
}

TEST(LanguageTableTest, StartupChoiceShowsThePageOnlyForSeveralLanguagesInteractively) {
  struct Case {
    int32_t languages;
    bool automatic;
    int32_t style;
    bool show;
    const char* page;
  };
  // Style 1 selects LanguageDlg, while styles 0 and 2 both select LanguageDlg3. A single language
  // or an automatic run gives no page and a null template.
  const Case cases[] = {
      {1, false, 1, false, nullptr},       {2, true, 1, false, nullptr},
      {2, false, 1, true, "LanguageDlg"},  {3, false, 2, true, "LanguageDlg3"},
      {2, false, 0, true, "LanguageDlg3"},
  };
  for (const Case& c : cases) {
    const StartupLanguageChoice choice = ChooseStartupLanguage(c.languages, c.automatic, c.style);
    EXPECT_EQ(choice.show_page, c.show) << c.languages << c.automatic << c.style;
    if (c.page) {
      EXPECT_STREQ(choice.page_template, c.page);
    } else {
      EXPECT_EQ(choice.page_template, nullptr);
    }
  }
}

// The registered tables are locals of the test bodies, so the pointer must not stay registered for
// the next test.
class CorruptTextTest : public ::testing::Test {
 protected:
  void TearDown() override { UseLanguageTableForCorruptText(nullptr); }
  static std::string StopText(int code) {
    return testing::FatalTextOf([&] { ReportCorrupt(code); });
  }
};

TEST_F(CorruptTextTest, BrokenEndMarkerIsReportedWithThePackagesMessage13) {
  SetupData d;
  d.Languages.names = {"English"};
  // Fourteen messages are needed for index 13 to exist.
  for (int i = 0; i < 14; ++i) d.Languages.messages.Add({"m"});
  d.Languages.messages[13] = {"Paket defekt, Code %d."};
  String bytes = WriteSetupData(d);
  // The end marker is the last four bytes of the stream.
  bytes.WriteU32(bytes.length() - 4, 0);
  SetupData read;
  // The read fails only at the marker, after the languages, so read.Languages already holds the
  // message to report with.
  ASSERT_EQ(testing::ReadBack(bytes, read), kCorruptEndMarker);
  UseLanguageTableForCorruptText(&read.Languages);
  EXPECT_EQ(StopText(kCorruptEndMarker), "Paket defekt, Code 32.");
}

TEST_F(CorruptTextTest, TranslatedTextIsAnUntrustedFormat) {
  struct Case {
    const char* message13;
    const char* expected;
  };
  const Case cases[] = {
      {"", nullptr},  // empty: the built-in English text
      {"Code %d", "Code 20"},
      {"%s %d %n %x", "%s 20 %n %x"},  // nothing read beyond the one argument
  };
  for (const Case& c : cases) {
    LanguageTable table;
    table.names = {"English"};
    for (int i = 0; i < 14; ++i) table.messages.Add({""});
    table.messages[13] = {c.message13};
    UseLanguageTableForCorruptText(&table);
    const std::string text = StopText(20);
    if (c.expected) {
      EXPECT_EQ(text, c.expected);
    } else {
      // rfind with position 0 tests for a prefix: it can match nowhere but at the start.
      EXPECT_EQ(text.rfind("This installation program is corrupt.", 0), 0u) << text;
      EXPECT_TRUE(text.ends_with("Error code: 20")) << text;
    }
  }
}

TEST_F(CorruptTextTest, WithoutATableTheBuiltInTextIsUsed) {
  UseLanguageTableForCorruptText(nullptr);
  EXPECT_TRUE(StopText(47).ends_with("Error code: 47"));
}

}  // namespace
}  // namespace tess
