/*
 * Checks the choices made before a banner is drawn: font, starting size, line breaks and
 * horizontal position, using plain values and no window. The last test follows the window settings
 * from their defaults through a package's data, where missing or unusable entries must not spoil
 * the result, and then through the early pass that reads the flags again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "package/setup_data.h"
#include "ui/banner_text.h"
#include "ui/window_settings.h"

namespace tess {
namespace {

TEST(BannerTextTest, FontListTakesTheFirstInstalledTrimmedName) {
  // This replaces the system's font list, so the result does not depend on the machine.
  auto installed = [](const String& name) { return name == "Verdana Bold" || name == "Tahoma"; };
  EXPECT_EQ(ChooseFontFace("Cambria,  Verdana Bold , Tahoma", installed), "Verdana Bold");
  EXPECT_EQ(ChooseFontFace("Cambria, Times", installed), "Arial");
  EXPECT_EQ(ChooseFontFace("", installed), "Arial");
  // Blank entries between commas are skipped and do not end the search.
  EXPECT_EQ(ChooseFontFace(" , ,Tahoma", installed), "Tahoma");
  // The key is in lower case and cut to 31 characters, so longer names that share that beginning
  // get the same key.
  EXPECT_EQ(FontCacheKey("Times New Roman Bold Italic With A Long Tail"),
            "times new roman bold italic wit");
}

TEST(BannerTextTest, StartingSizeIsFiniteAndBoundedForEveryFactor) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double factor;
    double points;
  };
  // The base size 26 is multiplied by the factor. A factor that is not finite leaves 26, and the
  // product is held between 1 and kMaxBannerPoints.
  const Case cases[] = {{1.0, 26},   {2.0, 52},
                        {nan, 26},   {inf, 26},
                        {-inf, 26},  {1e300, kMaxBannerPoints},
                        {0.0, 1},    {-3.0, 1},
                        {1e-300, 1}, {std::numeric_limits<double>::max(), kMaxBannerPoints}};
  for (const Case& c : cases) {
    const double s = StartingPointSize(26, c.factor);
    EXPECT_EQ(s, c.points) << c.factor;
    // The fitting loop lowers the size one point at a time down to 6: it ends.
    EXPECT_LE(s - 6, kMaxBannerPoints) << c.factor;
  }
}

TEST(BannerTextTest, LinesSplitAtEveryBreakAndPlaceByPosition) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // CR LF and LF CR both count as one break, while LF LF makes two and leaves an empty line. A
  // break at the end adds an empty last line.
  const Case cases[] = {
      {"One", {"One"}},
      {"A\r\nB\rC\nD\n\rE", {"A", "B", "C", "D", "E"}},
      {"A\n\nB", {"A", "", "B"}},
      {"A\r\n", {"A", ""}},
  };
  for (const Case& c : cases) {
    Array<String> lines = SplitBannerLines(c.text);
    ASSERT_EQ(lines.Count(), static_cast<int32_t>(c.lines.size())) << c.text;
    for (int32_t i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i].str(), c.lines[i]);
  }
  EXPECT_EQ(BannerLineLeft(1, 100, 40), 0);
  // Centred: (100 - 41) / 2 = 29.5 becomes 29. In the overflowing case -15.5 becomes -16, where
  // plain integer division would give -15.
  EXPECT_EQ(BannerLineLeft(2, 100, 41), 29);
  EXPECT_EQ(BannerLineLeft(5, 100, 130), -15);
  EXPECT_EQ(BannerLineLeft(5, 100, 131), -16);  // rounded down
  // Aligned to the right: 100 - 40 = 60.
  EXPECT_EQ(BannerLineLeft(6, 100, 40), 60);
  EXPECT_EQ(BannerLineLeft(9, 100, 40), 0);
  EXPECT_TRUE(BannerAtBottom(5));
  EXPECT_FALSE(BannerAtBottom(7));
}

TEST(WindowSettingsTest, DefaultsThenThePackagesLook) {
  WindowSettings w;
  EXPECT_EQ(w.title_color, 0xFFFEF7u);
  EXPECT_EQ(w.copyright_color, 0xFEFCECu);
  EXPECT_EQ(w.stretch_mode, 2);
  EXPECT_TRUE(w.maximized);
  EXPECT_EQ(w.title_size, 1.0);
  EXPECT_EQ(w.side_image_frame, 1);

  SetupData d;
  d.TitleSize = 1.5;
  d.TopColor = d.BottomColor = 0x123456;
  d.MonoColor = true;
  d.CopyrightPos = 5;
  d.CopyrightText = "(c) Acme";
  d.BitmapTPI = 3;
  d.BackgroundBitmap = String("not a picture");
  TakeWindowSettings(d, w);
  EXPECT_FALSE(w.maximized) << "ProductFlags bit 40 clear";
  EXPECT_TRUE(w.one_color);
  EXPECT_EQ(w.title_size, 1.5);
  EXPECT_EQ(w.copyright_text, "(c) Acme");
  EXPECT_EQ(w.title_font, "Cambria Bold Italic, Times New Roman Bold Italic") << "empty list";
  EXPECT_TRUE(w.bitmap.empty()) << "a block that is no picture is not drawn";
  // The 64-bit type is needed because shifting a 32-bit 1 by 40 places is undefined.
  d.ProductFlags |= uint64_t{1} << 40;
  TakeEarlyWindowSettings(d, w);
  EXPECT_TRUE(w.maximized);
}

}  // namespace
}  // namespace tess
