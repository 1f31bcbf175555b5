// WindowSettings: the look of the installer window, one record per run.
//
// It holds its defaults until the package (or, in the uninstaller, the uninstall
// record) fills it; every change to a shown setting is followed by a repaint.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "ui/background_bitmap.h"

namespace tess {

struct SetupData;

struct WindowSettings {
  uint32_t title_color = 0xFFFEF7;  // COLORREF 0x00BBGGRR
  uint32_t top_color = 0xFFFFFFFF;
  uint32_t bottom_color = 0xFFFFFFFF;
  bool one_color = false;  // fill with the top colour only
  BackgroundBitmap bitmap;
  int32_t bitmap_size = 0;  // percent of the client area; 0 draws no picture
  int32_t stretch_mode = 2;
  uint8_t title_shadow = 1;
  uint8_t title_position = 0;
  bool maximized = true;
  String title_font = "Cambria Bold Italic, Times New Roman Bold Italic";
  String taskbar_text;
  String display_title;
  String alternative_title;  // shown when display_title is empty
  double title_size = 1.0;
  uint8_t side_image_frame = 1;  // 1 sunken edge, 2 thin border, other values none
  uint8_t copyright_position = 0;
  String copyright_text;
  uint32_t copyright_color = 0xFEFCEC;
  double copyright_size = 1.0;
  String copyright_font = "Calibri Bold Italic, Verdana Bold Italic, Arial Bold Italic";
};

// Takes the window's settings from the description read so far: the taskbar text,
// the title and its size, the maximized mode (ProductFlags bit 40).
void TakeEarlyWindowSettings(const SetupData& setup, WindowSettings& settings);
// Takes the rest once the whole description has been read: colours, the picture,
// the title and copyright lines, the side-image frame.
void TakeWindowSettings(const SetupData& setup, WindowSettings& settings);

}  // namespace tess
