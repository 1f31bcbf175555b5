/*
 * Works out what the wizard pages show and accept, without window calls or state kept between
 * calls. Licence and readme bytes are tested for a byte-order mark, and both the UTF-16 and the
 * UTF-8 path end in one helper that builds the units. The language choice runs one prefix search
 * up to twice; the remaining functions stand alone.
 */
#include "ui/page_rules.h"

#include <algorithm>

namespace tess {
namespace {

// UTF-16 from `count` bytes at p, two bytes a unit; a last odd byte is not part of any.
std::u16string Utf16Units(const uint8_t* p, int32_t count, bool big_endian) {
  // count / 2 drops the odd byte: 5 bytes give 2 units, and the loop reads p[0] to p[3].
  std::u16string units(static_cast<size_t>(count / 2), u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const uint8_t first = p[2 * i];
    const uint8_t second = p[2 * i + 1];
    units[i] = big_endian ? static_cast<char16_t>(first << 8 | second)
                          : static_cast<char16_t>(second << 8 | first);
  }
  return units;
}

int32_t FindPrefixNoCase(const Array<String>& names, const String& prefix) {
  for (int32_t i = 0; i < names.Count(); ++i) {
    if (names[i].StartsWithNoCase(prefix.c_str())) return i;
  }
  return -1;
}

}  // namespace

PageText DecodePageText(const char* bytes, int32_t length) {
  PageText text;
  if (!bytes || length <= 0) return text;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes);
  if (length >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    text.wide = true;
    text.units = Utf16Units(p + 2, length - 2, p[0] == 0xFE);
    return text;
  }
  if (length >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    String wide;
    if (String::ToWide(bytes + 3, length - 3, kCodePageUtf8, wide)) {
      text.wide = true;
      // wide holds UTF-16 as little-endian bytes, so its length counts bytes, two a unit.
      text.units = Utf16Units(wide.bytes(), wide.length(), /*big_endian=*/false);
    }
  }
  return text;
}

bool IsValidStartMenuFolder(const String& folder) {
  if (folder.StartsWith('\\')) return false;
  if (folder.Find("\\\\") >= 0) return false;
  for (char c : folder.view()) {
    if (std::string_view("/\"<>|*?:;,").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::array<SummaryOptionPlace, 4> PlaceSummaryOptions(int32_t style,
                                                      const std::array<bool, 4>& offered) {
  static constexpr int kIds[4] = {kIdLaunchProgram, kIdOpenDocument, kIdOpenDocument2, kIdViewLog};
  constexpr int kRight = 275;
  constexpr int kHeight = 9;
  constexpr int kStep = 14;
  const int count = static_cast<int>(std::count(offered.begin(), offered.end(), true));
  int x = 4;
  // Each box not offered moves the stack down 7, half a step: four boxes start at 32, two boxes go
  // to 46 and 60.
  int y = 32 + 7 * (4 - count);
  if (style == 1) {
    x = 102;
    y = 52;
  } else if (style != 0) {
    x = 20;
    y = 78;
  }
  std::array<SummaryOptionPlace, 4> places;
  for (int i = 0; i < 4; ++i) {
    SummaryOptionPlace& place = places[i];
    place.id = kIds[i];
    place.offered = offered[i];
    if (!place.offered) continue;
    place.x = x;
    place.y = y;
    place.width = kRight - x;
    place.height = kHeight;
    y += kStep;
  }
  return places;
}

int32_t PreselectLanguage(const Array<String>& names, const String& native_name) {
  String wanted = native_name;
  // "Deutsch (Schweiz)" is cut to "Deutsch " here and trimmed to "Deutsch" below.
  const int32_t parenthesis = wanted.FindByte('(');
  if (parenthesis >= 0) wanted.SetLength(parenthesis);
  wanted.Trim();
  int32_t found = FindPrefixNoCase(names, wanted);
  if (found < 0) found = FindPrefixNoCase(names, String("English"));
  // 0 is returned for an empty list too, so the result does not prove that an entry exists.
  return found < 0 ? 0 : found;
}

int32_t PasswordFieldLimit(const String& password) { return std::max(64, password.length()); }

char DestinationDriveLetter(const String& text) {
  const int32_t start = text.StartsWith('|') ? 1 : 0;
  // For "|d:\Apps" start is 1, so 3 characters must be there before text[2] is read as the colon.
  if (text.length() < start + 2 || text[start + 1] != ':') return 0;
  const char c = text[start];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

int64_t RequiredSpace(int64_t uninstaller_size, const Vector<int32_t>& file_sizes,
                      int64_t cluster_size, int64_t extra_space) {
  if (cluster_size < 0) cluster_size = 4096;
  int64_t total = uninstaller_size + extra_space;
  for (int32_t size : file_sizes) {
    int64_t bytes = size;
    // With clusters of 4096 a 5000-byte file leaves 904 over and gets 3192 more, 8192 in all; an
    // exact multiple stays as it is. Sizes 0 and 1 skip the rounding, which also keeps % from
    // dividing by 0.
    if (cluster_size >= 2 && bytes % cluster_size != 0) {
      bytes += cluster_size - bytes % cluster_size;
    }
    total += bytes;
  }
  return total;
}

}  // namespace tess
