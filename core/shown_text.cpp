#include "core/shown_text.h"

namespace tess {
namespace {

bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsLetterOrDigit(unsigned char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

bool StartsAbsolutePath(std::string_view rest) {
  if (rest.size() >= 3 && IsLetter(static_cast<unsigned char>(rest[0])) && rest[1] == ':' &&
      rest[2] == '\\') {
    return true;
  }
  return rest.starts_with("\\\\");
}

// The length of the UTF-8 sequence at text[i], 0 when the bytes there are none (a stray
// continuation byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
size_t Utf8SequenceAt(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
  }
  return length;
}

}  // namespace

size_t NextMarkedPath(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] != '|') continue;
    if (i > 0 && IsLetterOrDigit(static_cast<unsigned char>(text[i - 1]))) continue;
    if (StartsAbsolutePath(text.substr(i + 1))) return i;
  }
  return text.size();
}

size_t Utf8RunEnd(std::string_view text, size_t from) {
  size_t i = from;
  while (i < text.size() && !text.substr(i).starts_with(kUtf8Mark)) {
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0) break;
    i += length;
  }
  return i;
}

size_t MarkedPathEnd(std::string_view text, size_t mark) {
  size_t i = mark + 1;
  while (i < text.size() && text[i] != '\r' && text[i] != '\n' && text[i] != '"') {
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0) break;
    i += length;
  }
  return i;
}

}  // namespace tess
