#include <gtest/gtest.h>

#include <string>

#include "core/string.h"
#include "core/wildcard.h"

namespace tess {
namespace {

TEST(StringSearchTest, FindFlags) {
  struct Case {
    std::string text;
    const char* pattern;
    int32_t start;
    uint32_t flags;
    int32_t found;
  } cases[] = {
      // Plain, case and the never-match rules.
      {"xabcx", "abc", 0, 0, 1},
      {"xabcx", "ABC", 0, 0, -1},
      {"xabcx", "ABC", 0, kFindIgnoreCase, 1},
      {"x\xe9x", "\xc9", 0, kFindIgnoreCase, -1},  // accented letters are not folded
      {"", "a", 0, 0, -1},
      {"abc", "", 0, 0, -1},
      {"ab", "abc", 0, 0, -1},
      {"abcabc", "abc", 1, 0, 3},
      {"abc", "c", 3, 0, -1},
      {"abc", "a", -5, 0, 0},
      // Whole word, with the high-byte rule.
      {"mydir dir", "dir", 0, kFindWholeWord, 6},
      {"dir_x dir", "dir", 0, kFindWholeWord, 6},
      {"dir", "dir", 0, kFindWholeWord, 0},
      {"\xe9"
       "dir dir",
       "dir", 0, kFindWholeWord, 1},
      {"\xe9"
       "dir dir",
       "dir", 0, kFindWholeWord | kFindHighBytesAreWordChars, 5},
      {"dir\xe9", "dir", 0, kFindWholeWord | kFindHighBytesAreWordChars, -1},
      // '?' wildcard.
      {"file1.txt", "file?.t?t", 0, kFindQuestionWildcard, 0},
      {"file1.txt", "file?", 0, 0, -1},
      // Quoted sections are jumped over, in both directions.
      {"\"a b\" a", "a", 0, kFindSkipQuoted, 6},
      {"\"a b a", "a", 0, kFindSkipQuoted, -1},  // unclosed quote hides the rest
      {"a \"a b\"", "a", String::kAll, kFindSkipQuoted | kFindBackwards, 0},
      {"a \"a b\"", "a", String::kAll, kFindBackwards, 3},
      // Backwards from the start position.
      {"abcabc", "abc", String::kAll, kFindBackwards, 3},
      {"abcabc", "abc", 2, kFindBackwards, 0},
      {"abcabc", "abc", 3, kFindBackwards, 3},
      {"abc", "abc", 0, kFindBackwards, 0},
      // Return end and sets.
      {"key=value", "=", 0, kFindReturnEnd, 4},
      {"a/b\\c", "\\/", 0, kFindAnyOfSet, 1},
      {"a/b\\c", "\\/", 0, kFindAnyOfSet | kFindReturnEnd, 2},
      {"a/b\\c", "\\/", String::kAll, kFindAnyOfSet | kFindBackwards, 3},
      {"a/", "\\/:", 0, kFindAnyOfSet, 1},  // a set longer than the text still matches
      {"ABC", "xyzb", 0, kFindAnyOfSet | kFindIgnoreCase, 1},
      // Pattern-matching mode: '*' runs, shortest occurrence at the leftmost start.
      {"readme.txt notes.txt", "*.txt", 0, kFindPatternMatch, 0},
      {"x notes.txt", "n*.txt", 0, kFindPatternMatch, 2},
      {"x notes.txt", "n*.txt", 0, kFindPatternMatch | kFindReturnEnd, 11},
      {"x notes.doc", "n*.txt", 0, kFindPatternMatch, -1},
      {"abc", "**", 0, kFindPatternMatch, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String(c.text).Find(c.pattern, c.start, c.flags), c.found)
        << '"' << c.text << "\" / \"" << c.pattern << "\" flags " << std::hex << c.flags;
  }
}

TEST(StringSearchTest, ReplaceAll) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    uint32_t flags;
    int32_t start, skip, max;
    const char* result;
    int32_t count;
  } cases[] = {
      // The replacement is never searched again.
      {"%a%", "%a%", "%a%%a%", 0, 0, 0, String::kAll, "%a%%a%", 1},
      {"aaaa", "aa", "b", 0, 0, 0, String::kAll, "bb", 2},  // no overlapping matches
      {"aaa", "a", "aa", 0, 0, 0, String::kAll, "aaaaaa", 3},
      {"a.b.c.d", ".", "", 0, 0, 1, 2, "a.bcd", 2},  // skip one, then at most two
      {"a.b.c.d", ".", "-", 0, 3, 0, String::kAll, "a.b-c-d", 2},
      {"Hello hello", "HELLO", "bye", kFindIgnoreCase, 0, 0, String::kAll, "bye bye", 2},
      {"dir mydir", "dir", "D", kFindWholeWord, 0, 0, String::kAll, "D mydir", 1},
      {"x \"x\" x", "x", "y", kFindSkipQuoted, 0, 0, String::kAll, "y \"x\" y", 2},
      // '?' takes the byte that the pattern's '?' of the same rank matched.
      {"f1.txt f2.txt", "f?.txt", "g?.doc", kFindQuestionWildcard, 0, 0, String::kAll,
       "g1.doc g2.doc", 2},
      {"ab:cd", "??:??", "?+?=??", kFindQuestionWildcard, 0, 0, String::kAll, "a+b=cd", 1},
      {"a1", "a?", "??", kFindQuestionWildcard, 0, 0, String::kAll, "1?", 1},  // one '?' only
      // Sets replace single bytes; a '?' in the set captures nothing.
      {"a/b\\c", "/\\", "|", kFindAnyOfSet, 0, 0, String::kAll, "a|b|c", 2},
      {"ab?", "?b", "[?]", kFindAnyOfSet | kFindQuestionWildcard, 0, 0, 1, "[?]b?", 1},
      // Pattern-matching mode replaces whole occurrences.
      {"<b>x</b> y", "<*>", "", kFindPatternMatch, 0, 0, String::kAll, "x y", 2},
      // Nothing found: 0, or -1 with bit 0x8.
      {"abc", "x", "y", 0, 0, 0, String::kAll, "abc", 0},
      {"abc", "x", "y", kFindCountMinusOneWhenNone, 0, 0, String::kAll, "abc", -1},
      {"abc", "", "y", 0, 0, 0, String::kAll, "abc", 0},
      {"abc", "b", "y", kFindBackwards | kFindReturnEnd, 0, 0, String::kAll, "ayc", 1},
  };
  for (const Case& c : cases) {
    String s(c.text);
    int32_t n = s.ReplaceAll(c.pattern, c.replacement, c.flags, c.start, c.skip, c.max);
    EXPECT_EQ(s, c.result) << c.text << " / " << c.pattern << " -> " << c.replacement;
    EXPECT_EQ(n, c.count) << c.text << " / " << c.pattern;
    EXPECT_EQ(s.Integrity(), 0);
  }
}

TEST(StringSearchTest, EqualLengthReplacementKeepsTheBuffer) {
  String s(std::string(1000, 'a'));
  const char* before = s.data();
  EXPECT_EQ(s.ReplaceAll("a", "b"), 1000);
  EXPECT_EQ(s.data(), before);
  EXPECT_EQ(s, String(std::string(1000, 'b')));
}

TEST(StringSearchTest, SetModeCaptureNeverReadsPastTheText) {
  // A set pattern with '?' longer than the text: the capture must not read past the
  // match (this overflowed the heap before).
  String s("?");
  EXPECT_EQ(s.ReplaceAll("??????????????????????", "?", kFindAnyOfSet | kFindQuestionWildcard), 1);
  EXPECT_EQ(s, "?");
}

TEST(WildcardTest, WholeTextMatching) {
  struct Case {
    const char* text;
    const char* pattern;
    bool ignore_case;
    bool match;
  } cases[] = {
      {"readme.txt", "*.txt", false, true},
      {"readme.txt", "*.TXT", false, false},
      {"readme.txt", "*.TXT", true, true},
      {"a.txt.bak", "*.txt", false, false},
      {"abc", "a?c", false, true},
      {"ac", "a?c", false, false},
      {"", "*", false, true},
      {"", "", false, true},
      {"x", "", false, false},
      {"aaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false, false},
      {"setup-1.2.exe", "setup-*.*.exe", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.ignore_case), c.match)
        << c.text << " / " << c.pattern;
  }
}

}  // namespace
}  // namespace tess
