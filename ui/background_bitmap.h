// BackgroundBitmap: the picture on the installer window.
//
// The picture comes from the package as a packed device-independent bitmap (header,
// colour table, pixel rows) and, in the uninstaller, from a BMP file in the product's
// folder: both are outside input. Load checks every size and count against the block
// before anything is read and keeps a normalised copy: an info header with a 4-byte
// colour table, rows bottom-up. A block that fails a check leaves the picture empty,
// and an empty picture is simply not drawn.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// The geometry of a packed bitmap as its header describes it, after validation.
struct DibLayout {
  int32_t header_size = 0;  // 12 (core) or 40 (info); 52 with bit-field masks
  int32_t width = 0;
  int32_t height = 0;  // rows, always positive
  bool top_down = false;
  int32_t bit_count = 0;
  uint32_t compression = 0;  // 0 plain rows, 3 bit fields (16 and 32 bits)
  int32_t colors = 0;        // colour-table entries
  int32_t color_entry_size = 4;
  int32_t pixel_offset = 0;  // header and colour table
  int32_t stride = 0;        // bytes per row, a multiple of 4
};

enum class DibCheck {
  kOk,
  kEmpty,  // nothing to draw: no block, zero width or height
  kTooShort,
  kBadHeaderSize,
  kBadBitCount,
  kBadCompression,
  kTooManyColors,
  kColorTableOutside,
  kRowsOutside,
};

// Validates a packed bitmap; out is filled only for kOk.
DibCheck CheckDib(const uint8_t* bytes, size_t length, DibLayout* out);

class BackgroundBitmap {
 public:
  // Takes a packed bitmap; false (and empty) when it is not a drawable picture.
  bool Load(const uint8_t* bytes, size_t length);
  // Takes the BMP file form: "BM", the file size, two reserved words, the offset of the
  // rows, then the packed bitmap of file size - 14 bytes.
  bool LoadFile(const uint8_t* bytes, size_t length);
  // The BMP file form of the picture (empty for an empty picture).
  String FileBytes() const;
  void Clear();

  bool empty() const { return block_.empty(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t bit_count() const { return bit_count_; }
  int32_t colors() const { return colors_; }
  // The normalised packed bitmap: a 40-byte info header (plus the three masks with
  // bit fields), the colour table, the rows bottom-up.
  const String& block() const { return block_; }
  int32_t pixel_offset() const { return pixel_offset_; }

  // The palette index drawn transparent; -1 for none.
  int32_t transparent_index = -1;
  // Whether the transparent index applies: a colour table of at most 8 bits per pixel
  // that has that entry.
  bool HasTransparency() const;
  // A one-bit mask, as a packed bitmap of the same size: 1 where the picture has the
  // transparent index (the background shows), 0 elsewhere.
  String TransparencyMask() const;
  // The picture with the transparent entry of its colour table made black.
  String WithTransparentBlack() const;

 private:
  String block_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bit_count_ = 0;
  int32_t colors_ = 0;
  int32_t pixel_offset_ = 0;
};

// --- Where the picture goes on the window (pure geometry).

struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The rectangle the picture is stretched into for every stretch mode but 3: the
// bitmap-size share of the client area, centred; mode 1 the largest rectangle of the
// picture's aspect inside it, mode 2 the largest whole enlargement that fits (as mode
// 1 when the picture is larger), other modes the whole share.
PixelRect PictureRect(int32_t client_width, int32_t client_height, int32_t bitmap_size,
                      int32_t stretch_mode, int32_t picture_width, int32_t picture_height);

// Columns and rows of tiles that cover the client area (mode 3).
struct TileGrid {
  int32_t columns = 0;
  int32_t rows = 0;
};
TileGrid TilesFor(int32_t client_width, int32_t client_height, int32_t picture_width,
                  int32_t picture_height);

// The vertical gradient in horizontal bands, for systems without GradientFill: bands
// of 1 to 3 pixels, each channel stepped evenly from top to bottom before each band,
// the last band exactly the bottom colour.
struct ColorBand {
  int32_t top = 0;
  int32_t height = 0;
  uint32_t color = 0;
};
Vector<ColorBand> GradientBands(uint32_t top_color, uint32_t bottom_color, int32_t height);

}  // namespace tess
