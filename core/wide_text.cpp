/*
 * Converts between engine texts and std::wstring, with String's UTF-16 byte form as the step
 * between. The leading "|" selects UTF-8 on the way in. On the way out, a round trip through the
 * ANSI code page decides whether the mark is needed.
 */
#include "core/wide_text.h"

#include "core/shown_text.h"

namespace tess {
namespace {

// UTF-16 units of a wide text; where wchar_t is 32 bits wide, characters beyond the
// basic plane become surrogate pairs.
std::u16string UnitsOf(std::wstring_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (wchar_t c : text) {
    auto v = static_cast<uint32_t>(c);
    // A 16-bit wchar_t never gets here, so surrogates already in the text pass through unchanged.
    if (v > 0xFFFF && v <= 0x10FFFF) {
      v -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(v));
    }
  }
  return units;
}

// Appends the UTF-16 form of bytes in the code page to wide.
void AppendWide(std::string_view bytes, int code_page, std::wstring& wide) {
  String units;
  // The result is not tested: a failed conversion clears units, and nothing is appended.
  String::ToWide(bytes.data(), static_cast<int32_t>(bytes.size()), code_page, units);
  const size_t at = wide.size();
  wide.resize(at + static_cast<size_t>(units.length() / 2));
  for (size_t i = at; i < wide.size(); ++i) {
    const auto k = static_cast<int32_t>(2 * (i - at));
    // Joins the two bytes low byte first, the order ToWide leaves them in: AC 20 gives 0x20AC.
    wide[i] = static_cast<wchar_t>(units.ByteAt(k) | (units.ByteAt(k + 1) << 8));
  }
}

}  // namespace

std::wstring ToWideText(const String& text) {
  const bool utf8 = text.StartsWith('|');
  std::wstring wide;
  AppendWide(text.view().substr(utf8 ? 1 : 0), utf8 ? kCodePageUtf8 : kCodePageDefault, wide);
  return wide;
}

std::wstring ShownWideText(const String& text) {
  std::wstring wide;
  ForEachShownPiece(text.view(), [&](std::string_view piece, bool utf8) {
    AppendWide(piece, utf8 ? kCodePageUtf8 : kCodePageDefault, wide);
  });
  return wide;
}

String FromWideText(std::wstring_view text) {
  std::u16string units = UnitsOf(text);
  const auto count = static_cast<int32_t>(units.size());
  String ansi;
  // Success alone does not prove the text survived, since a character the code page lacks may have
  // become "?". Only converting back and comparing shows it.
  if (String::FromWide(units.data(), count, kCodePageDefault, "?", ansi)) {
    String back;
    String::ToWide(ansi.c_str(), ansi.length(), kCodePageDefault, back);
    // Lengths are compared in bytes, two for each unit. An empty text passes both tests and
    // returns an empty String without a mark.
    if (back.length() == 2 * count &&
        back.view() ==
            std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * 2)) {
      return ansi;
    }
  }
  String utf8;
  String::FromWide(units.data(), count, kCodePageUtf8, nullptr, utf8);
  return String("|") + utf8;
}

}  // namespace tess
