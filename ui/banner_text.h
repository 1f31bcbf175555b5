// The decisions behind the title and copyright lines of the installer window.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// The first name of a comma-separated font list (each name trimmed) that `installed`
// confirms; "Arial" when none does.
String ChooseFontFace(const String& font_list, const std::function<bool(const String&)>& installed);

// The name under which a font answer is cached: cut to 31 characters, lower-cased.
String FontCacheKey(const String& name);

// The point size the size fitting starts from: base times factor, where a factor that
// is not a finite number counts as 1.0 and the result is held to 1 .. 400 points, so
// the loop that lowers it one point at a time always ends.
double StartingPointSize(double base_points, double factor);
inline constexpr double kMaxBannerPoints = 400;

// Lines split at CR LF, LF CR, CR or LF.
Array<String> SplitBannerLines(const String& text);

// Horizontal placement of a line inside the drawing width: positions 2 and 5 centre,
// 3 and 6 right, all others left.
int32_t BannerLineLeft(uint8_t position, int32_t drawing_width, int32_t line_width);
// Whether a position puts the text at the bottom (4 to 6).
inline bool BannerAtBottom(uint8_t position) { return position >= 4 && position <= 6; }

}  // namespace tess
