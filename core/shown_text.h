// Texts shown in a window may hold a path in the engine's marked form: "|" and UTF-8,
// alone or set into a message ("Not installed: |C:\..."). Converting such a text as a
// whole from one code page would show the UTF-8 bytes as stray letters, so the text is
// cut into pieces: the marked paths, whose "|" is dropped and whose bytes are UTF-8,
// and the rest, in the text's own code page.
#pragma once

#include <cstddef>
#include <string_view>

namespace tess {

// Where the next marked path at or after `from` begins (its "|"), or text.size(). A
// "|" marks a path only where a path can stand: before an absolute path ("X:\" or
// "\\"), at the start of the text or after a character that is no letter or digit.
size_t NextMarkedPath(std::string_view text, size_t from);
// The end of the marked path whose "|" is at `mark`: the path runs to a line end, a
// double quote (paths hold neither) or the first byte that is no UTF-8, whichever
// comes first, so a message's own text after the path keeps its code page.
size_t MarkedPathEnd(std::string_view text, size_t mark);

// The UTF-8 byte-order mark. A text that holds it (a message that the builder stored
// as UTF-8, also when a line or a path was put before it) is UTF-8 from there on.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The end of the run of whole UTF-8 sequences that starts at `from`; it stops before a
// byte that is no UTF-8 and before a UTF-8 mark. `from` itself when that byte is none.
size_t Utf8RunEnd(std::string_view text, size_t from);

// Shows a piece that holds no marked path: in the text's code page up to a UTF-8 mark,
// then as UTF-8, where a byte that is no UTF-8 (a value such as a product name set
// into the message) still shows in the code page. The marks themselves are dropped.
template <typename Show>
void ShowPlainPiece(std::string_view piece, bool& utf8_text, Show& show) {
  size_t at = 0;
  while (at < piece.size()) {
    if (piece.substr(at).starts_with(kUtf8Mark)) {
      utf8_text = true;
      at += kUtf8Mark.size();
      continue;
    }
    if (!utf8_text) {
      const size_t mark = piece.find(kUtf8Mark, at);
      const size_t end = mark == std::string_view::npos ? piece.size() : mark;
      show(piece.substr(at, end - at), false);
      at = end;
      continue;
    }
    const size_t run = Utf8RunEnd(piece, at);
    const size_t end = run > at ? run : at + 1;
    show(piece.substr(at, end - at), run > at);
    at = end;
  }
}

// Calls show(piece, utf8) for each piece of text in order; a marked path comes without
// its "|" and with utf8 true, and so does the text after a UTF-8 mark (see
// ShowPlainPiece). Empty pieces are passed over.
template <typename Show>
void ForEachShownPiece(std::string_view text, Show&& show) {
  size_t at = 0;
  bool utf8_text = false;
  while (at < text.size()) {
    const size_t mark = NextMarkedPath(text, at);
    if (mark > at) ShowPlainPiece(text.substr(at, mark - at), utf8_text, show);
    if (mark == text.size()) return;
    const size_t end = MarkedPathEnd(text, mark);
    if (end > mark + 1) show(text.substr(mark + 1, end - mark - 1), true);
    at = end;
  }
}

}  // namespace tess
