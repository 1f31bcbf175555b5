#include "core/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/wide_text.h"

namespace tess {
namespace {

// The pieces of a text, the marked ones in brackets: "a[|b]c".
std::string Pieces(std::string_view text) {
  std::string out;
  ForEachShownPiece(text, [&](std::string_view piece, bool utf8) {
    out += utf8 ? "[" + std::string(piece) + "]" : std::string(piece);
  });
  return out;
}

TEST(ShownText, MarkedPathsAreCutOutOfTheirMessage) {
  const std::string de = "\xD0\x94\xD0\xB0";  // Cyrillic, UTF-8
  struct Case {
    std::string text;
    std::string pieces;
  };
  const Case cases[] = {
      // A whole marked path: the status line's text.
      {"|C:\\App\\" + de + ".txt", "[C:\\App\\" + de + ".txt]"},
      {"|\\\\server\\share\\" + de, "[\\\\server\\share\\" + de + "]"},
      // Set into a message: the path ends at the line end or a quote.
      {"Not installed: |C:\\" + de + "\r\n\r\nNext", "Not installed: [C:\\" + de + "]\r\n\r\nNext"},
      {"Folder \"|C:\\" + de + "\" is full", "Folder \"[C:\\" + de + "]\" is full"},
      {"A |C:\\x\n|D:\\" + de, "A [C:\\x]\n[D:\\" + de + "]"},
      // Code page 1252 after the path on its line ("\xE0 " is no UTF-8) stays in the code
      // page; so does a stray continuation byte.
      {"|C:\\" + de + " existe d\xE9j\xE0.", "[C:\\" + de + " existe d]\xE9j\xE0."},
      {"|C:\\a\x80z", "[C:\\a]\x80z"},
      // A "|" that marks no absolute path is message text.
      {"Yes | No", "Yes | No"},
      {"a|C:\\x", "a|C:\\x"},
      {"|relative\\" + de, "|relative\\" + de},
      {"|C:", "|C:"},
      {"|", "|"},
      {"", ""},
      // Overlong, surrogate and cut sequences end the path.
      {"|C:\\\xC0\xAFx", "[C:\\]\xC0\xAFx"},
      {"|C:\\\xED\xA0\x80", "[C:\\]\xED\xA0\x80"},
      {"|C:\\\xE3\x81", "[C:\\]\xE3\x81"},
      {"|C:\\\xF0\x9F\x98\x80", "[C:\\\xF0\x9F\x98\x80]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.text), c.pieces) << c.text;
}

// A message the builder stored as UTF-8 (it begins with the mark) is UTF-8 from the
// mark on, also when a line was put before it; a value in the code page set into it
// (a product name) still shows in the code page.
TEST(ShownText, TextAfterAUtf8MarkIsUtf8) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string ja = "\xE6\x97\xA5\xE6\x9C\xAC";  // UTF-8
  struct Case {
    std::string text;
    std::string pieces;
  };
  const Case cases[] = {
      {mark + ja, "[" + ja + "]"},
      {"\r\n\r\n" + mark + ja, "\r\n\r\n[" + ja + "]"},
      {mark + ja + " Caf\xE9 " + ja, "[" + ja + " Caf]\xE9[ " + ja + "]"},
      {mark + "Ordner |C:\\" + ja + "\r\nok", "[Ordner ][C:\\" + ja + "][\r\nok]"},
      {mark + mark + "a", "[a]"},
      {mark, ""},
      {"caf\xE9", "caf\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.text), c.pieces) << c.text;
  EXPECT_EQ(ShownWideText(String(mark + ja + " Caf\xE9")), L"\u65e5\u672c Caf\u00e9");
}

// The whole conversion: the marked path from UTF-8, the message around it from the code
// page (here 1252), the mark itself gone.
TEST(ShownText, WideTextOfAMessageNamingAMarkedPath) {
  EXPECT_EQ(ShownWideText("Unable to create process:\r\n\"|C:\\\xD0\x94\\x.exe\" /q \xE9"),
            L"Unable to create process:\r\n\"C:\\\u0414\\x.exe\" /q \u00e9");
  EXPECT_EQ(ShownWideText("caf\xE9"), L"caf\u00e9");
}

}  // namespace
}  // namespace tess
