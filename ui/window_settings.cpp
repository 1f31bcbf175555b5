/*
 * Copies the window's look from the package description into WindowSettings, in two stages. The
 * early stage needs only the taskbar text, the title with its size and the maximized flag; the
 * full stage repeats it and adds the rest, so it works alone or after the early one. Neither
 * repaints.
 */
#include "ui/window_settings.h"

#include "package/setup_data.h"

namespace tess {
namespace {

// A bit number for setup.Flag, not a mask.
constexpr int kFlagMaximized = 40;

}  // namespace

void TakeEarlyWindowSettings(const SetupData& setup, WindowSettings& settings) {
  settings.taskbar_text = setup.TaskbarText;
  settings.display_title = setup.DisplayTitle;
  settings.title_size = setup.TitleSize;
  settings.maximized = setup.Flag(kFlagMaximized);
}

void TakeWindowSettings(const SetupData& setup, WindowSettings& settings) {
  TakeEarlyWindowSettings(setup, settings);
  settings.title_color = setup.TitleColor;
  settings.top_color = setup.TopColor;
  settings.bottom_color = setup.BottomColor;
  settings.one_color = setup.MonoColor;
  settings.bitmap_size = setup.BitmapSize;
  settings.stretch_mode = setup.StretchMode;
  settings.title_shadow = setup.TitleShadow;
  settings.title_position = setup.TitlePosition;
  // An empty font list keeps the default list rather than falling straight to Arial.
  if (!setup.TitleFont.empty()) settings.title_font = setup.TitleFont;
  settings.side_image_frame = setup.SideImageFrame;
  settings.bitmap.Load(setup.BackgroundBitmap.bytes(),
                       static_cast<size_t>(setup.BackgroundBitmap.length()));
  // Assigned after Load, so the package's index stands whatever Load leaves there.
  settings.bitmap.transparent_index = setup.BitmapTPI;
  settings.copyright_position = setup.CopyrightPos;
  if (setup.CopyrightPos != 0) {
    settings.copyright_color = setup.CopyrightColor;
    settings.copyright_size = setup.CopyrightSize;
    settings.copyright_text = setup.CopyrightText;
    if (!setup.CopyrightFont.empty()) settings.copyright_font = setup.CopyrightFont;
  }
}

}  // namespace tess
