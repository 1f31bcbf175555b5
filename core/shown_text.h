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

// Calls show(piece, utf8) for each piece of text in order; a marked path comes without
// its "|" and with utf8 true. Empty pieces are passed over.
template <typename Show>
void ForEachShownPiece(std::string_view text, Show&& show) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t mark = NextMarkedPath(text, at);
    if (mark > at) show(text.substr(at, mark - at), false);
    if (mark == text.size()) return;
    const size_t end = MarkedPathEnd(text, mark);
    if (end > mark + 1) show(text.substr(mark + 1, end - mark - 1), true);
    at = end;
  }
}

}  // namespace tess
