/*
 * Makes the font, size, line and position choices for banner text as functions without stored
 * state. Whether a font exists is asked through a callback, so nothing here depends on a drawing
 * system.
 */
#include "ui/banner_text.h"

#include <algorithm>
#include <cmath>

namespace tess {
namespace {

String Trimmed(const String& text) {
  int32_t begin = 0;
  int32_t end = text.length();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.Mid(begin, end - begin);
}

}  // namespace

String ChooseFontFace(const String& font_list,
                      const std::function<bool(const String&)>& installed) {
  // List order is preference order; blank names are skipped without asking. The fallback is
  // returned unchecked.
  for (const String& part : font_list.Split(',')) {
    String name = Trimmed(part);
    if (!name.empty() && installed(name)) return name;
  }
  return "Arial";
}

String FontCacheKey(const String& name) {
  // Names that share their first 31 characters share a key, and only ASCII letters are folded.
  String key = name.Mid(0, 31);
  for (int32_t i = 0; i < key.length(); ++i) {
    char c = key[i];
    if (c >= 'A' && c <= 'Z') key.data()[i] = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

double StartingPointSize(double base_points, double factor) {
  if (!std::isfinite(factor)) factor = 1.0;
  const double points = base_points * factor;
  // Catches a non-finite base or an overflowing product, which clamp could not bring into range if
  // it were NaN.
  if (!std::isfinite(points)) return kMaxBannerPoints;
  return std::clamp(points, 1.0, kMaxBannerPoints);
}

Array<String> SplitBannerLines(const String& text) {
  Array<String> lines;
  int32_t start = 0;
  const int32_t n = text.length();
  // Running to n adds the last line too, so empty text gives one empty line and a trailing break
  // gives an extra one.
  for (int32_t i = 0; i <= n; ++i) {
    const char c = i < n ? text[i] : '\0';
    if (i < n && c != '\r' && c != '\n') continue;
    lines.Add(text.Mid(start, i - start));
    if (i == n) break;
    // A CR LF or LF CR pair is one break.
    const char next = i + 1 < n ? text[i + 1] : '\0';
    if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r')) ++i;
    start = i + 1;
  }
  return lines;
}

int32_t BannerLineLeft(uint8_t position, int32_t drawing_width, int32_t line_width) {
  if (position == 2 || position == 5) {
    // A room of -5 gives -3, where plain division would give -2.
    const int32_t room = drawing_width - line_width;
    // Rounded down, also for a line wider than the room.
    return room >= 0 ? room / 2 : -((1 - room) / 2);
  }
  if (position == 3 || position == 6) return drawing_width - line_width;
  return 0;
}

}  // namespace tess
