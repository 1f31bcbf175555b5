/*
 * Turns an untrusted packed bitmap into one fixed layout and works out how it is placed and
 * painted. CheckDib proves that header, colour table and rows lie inside the block; Load relies on
 * that result to copy them into block_, and LoadFile only strips the file header before calling
 * Load. The transparency methods and FileBytes then read block_ through the stored sizes without
 * checking again, so these members must change together. The geometry and gradient functions at
 * the end hold no state and do not touch the bitmap.
 */
#include "ui/background_bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tess {
namespace {

constexpr int32_t kCoreHeaderSize = 12;
constexpr int32_t kInfoHeaderSize = 40;
constexpr int32_t kMaskBytes = 12;  // three 32-bit masks after an info header
constexpr uint32_t kPlainRows = 0;
constexpr uint32_t kBitFields = 3;
constexpr int32_t kFileHeaderSize = 14;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before the shift, since a promoted int could not hold a top byte of 128
  // or more shifted by 24.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Writes little-endian at a byte offset; the string must already be long enough.
void PutU16(String& s, int32_t at, uint32_t v) {
  s.data()[at] = static_cast<char>(v & 0xFF);
  s.data()[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

bool KnownBitCount(int32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes per row of `width` pixels, rounded up to 4; computed in 64 bits.
int64_t StrideOf(int64_t width, int32_t bit_count) { return (width * bit_count + 31) / 32 * 4; }

}  // namespace

// Checks run in dependency order: header kind, bit depth, compression, dimensions, colour table,
// rows. Each one makes the arithmetic of the next valid, so they cannot be reordered freely.
DibCheck CheckDib(const uint8_t* bytes, size_t length, DibLayout* out) {
  if (!bytes || length == 0) return DibCheck::kEmpty;
  if (length <= static_cast<size_t>(kCoreHeaderSize)) return DibCheck::kTooShort;
  // Every offset below is compared in 64 bits against the block, so nothing wraps.
  const int64_t size = static_cast<int64_t>(length);
  DibLayout d;
  // An oversized header value becomes 0 before the narrowing cast and then fails as a bad header
  // size.
  d.header_size = static_cast<int32_t>(U32(bytes) > 64 ? 0 : U32(bytes));
  int64_t width = 0;
  int64_t height = 0;
  uint32_t colors_used = 0;
  if (d.header_size == kCoreHeaderSize) {
    // Core headers hold unsigned 16-bit dimensions and neither compression nor a colour count, so
    // those two keep their zero defaults.
    width = U16(bytes + 4);
    height = U16(bytes + 6);
    d.bit_count = U16(bytes + 10);
    d.color_entry_size = 3;
  } else if (d.header_size == kInfoHeaderSize) {
    // The length check above covers only the core header; the reads below reach byte 35.
    if (size < kInfoHeaderSize) return DibCheck::kTooShort;
    width = static_cast<int32_t>(U32(bytes + 4));
    height = static_cast<int32_t>(U32(bytes + 8));
    d.bit_count = U16(bytes + 14);
    d.compression = U32(bytes + 16);
    colors_used = U32(bytes + 32);
    d.color_entry_size = 4;
  } else {
    return DibCheck::kBadHeaderSize;
  }
  if (!KnownBitCount(d.bit_count)) return DibCheck::kBadBitCount;
  if (d.compression == kBitFields) {
    if (d.bit_count != 16 && d.bit_count != 32) return DibCheck::kBadCompression;
    // The masks count as header from here on, giving 52 bytes, so the colour table is looked for
    // behind them.
    d.header_size = kInfoHeaderSize + kMaskBytes;
  } else if (d.compression != kPlainRows) {
    // Run-length rows have no fixed size to check against the block.
    return DibCheck::kBadCompression;
  }
  if (height < 0) {
    d.top_down = true;
    height = -height;  // int64: even the most negative 32-bit height negates
  }
  if (width < 1 || height < 1) return DibCheck::kEmpty;
  // At 32 bits per pixel this bound keeps the bits of a row within 32 bits, so the stride fits its
  // int32 field.
  if (width > std::numeric_limits<int32_t>::max() / 32) return DibCheck::kRowsOutside;

  int64_t colors = 0;
  if (d.bit_count < 16) {
    const int64_t most = int64_t{1} << d.bit_count;
    // A count of 0 stands for the full table: 16 entries at 4 bits, 256 at 8 bits. A larger count
    // than the depth can index is refused.
    colors = colors_used == 0 ? most : colors_used;
    if (colors > most) return DibCheck::kTooManyColors;
  } else {
    // A table that may follow a true-colour header is only a hint; it still lies
    // inside the block.
    colors = colors_used;
  }
  // Tested before the subtraction below, because the masks may have pushed the header past the end
  // of the block.
  if (d.header_size > size) return DibCheck::kTooShort;
  const int64_t table = colors * d.color_entry_size;
  if (table > size - d.header_size) return DibCheck::kColorTableOutside;
  const int64_t pixel_offset = d.header_size + table;
  const int64_t stride = StrideOf(width, d.bit_count);
  // The stride is at least 4 because the width is at least 1, so the division is defined. Ten
  // pixels at 24 bits need 30 bytes and take a stride of 32; with 100 bytes left, three such rows
  // fit.
  if (stride > size - pixel_offset || height > (size - pixel_offset) / stride) {
    return DibCheck::kRowsOutside;
  }
  d.width = static_cast<int32_t>(width);
  d.height = static_cast<int32_t>(height);
  d.colors = static_cast<int32_t>(colors);
  d.pixel_offset = static_cast<int32_t>(pixel_offset);
  d.stride = static_cast<int32_t>(stride);
  if (out) *out = d;
  return DibCheck::kOk;
}

// Clearing first means a failed load also drops the previous picture. The members are set only
// after the whole copy is built.
bool BackgroundBitmap::Load(const uint8_t* bytes, size_t length) {
  Clear();
  DibLayout d;
  if (CheckDib(bytes, length, &d) != DibCheck::kOk) return false;
  const bool masks = d.compression == kBitFields;
  // This is the header size of the copy, not of the input. A core bitmap with 256 colours has its
  // rows at 12 + 768 = 780, while the copy has them at 40 + 1024 = 1064.
  const int32_t header = kInfoHeaderSize + (masks ? kMaskBytes : 0);
  const int32_t table = d.colors * 4;
  const int32_t rows = d.stride * d.height;
  String block;
  block.SetLength(header + table + rows);
  uint8_t* out = reinterpret_cast<uint8_t*>(block.data());
  // Info header: size, width, height (bottom-up), one plane, bit count, compression,
  // row bytes, no resolution, colours used.
  block.WriteU32(0, kInfoHeaderSize);
  block.WriteU32(4, static_cast<uint32_t>(d.width));
  block.WriteU32(8, static_cast<uint32_t>(d.height));
  PutU16(block, 12, 1);
  PutU16(block, 14, static_cast<uint32_t>(d.bit_count));
  block.WriteU32(16, d.compression);
  block.WriteU32(20, static_cast<uint32_t>(rows));
  block.WriteU32(32, static_cast<uint32_t>(d.colors));
  // Bit fields are accepted only with an info header, so the masks sit at byte 40 in both blocks.
  if (masks) std::memcpy(out + kInfoHeaderSize, bytes + kInfoHeaderSize, kMaskBytes);
  // Colour table: core entries are blue, green, red; info entries add a reserved byte.
  const uint8_t* in_table = bytes + (d.pixel_offset - d.colors * d.color_entry_size);
  for (int32_t i = 0; i < d.colors; ++i) {
    const uint8_t* e = in_table + i * d.color_entry_size;
    uint8_t* o = out + header + i * 4;
    o[0] = e[0];
    o[1] = e[1];
    o[2] = e[2];
    o[3] = 0;
  }
  // Rows bottom-up, whatever order they came in.
  const uint8_t* in_rows = bytes + d.pixel_offset;
  uint8_t* out_rows = out + header + table;
  for (int32_t y = 0; y < d.height; ++y) {
    // For three top-down rows, output row 0 takes input row 2, row 1 takes row 1 and row 2 takes
    // row 0.
    const int32_t from = d.top_down ? d.height - 1 - y : y;
    std::memcpy(out_rows + static_cast<size_t>(y) * d.stride,
                in_rows + static_cast<size_t>(from) * d.stride, static_cast<size_t>(d.stride));
  }
  block_ = std::move(block);
  width_ = d.width;
  height_ = d.height;
  bit_count_ = d.bit_count;
  colors_ = d.colors;
  pixel_offset_ = header + table;
  return true;
}

bool BackgroundBitmap::LoadFile(const uint8_t* bytes, size_t length) {
  Clear();
  // 19778 is 0x4D42, the letters "BM" read as a little-endian word.
  if (!bytes || length < static_cast<size_t>(kFileHeaderSize) || U16(bytes) != 19778) {
    return false;
  }
  // The file names its own size; a file cut short yields what it holds, and the checks
  // of Load keep every read inside it.
  const size_t named = U32(bytes + 2);
  // Without this test a named size below 14 would wrap around in the unsigned subtraction.
  if (named <= static_cast<size_t>(kFileHeaderSize)) return false;
  const size_t block = std::min(named, length) - kFileHeaderSize;
  return Load(bytes + kFileHeaderSize, block);
}

String BackgroundBitmap::FileBytes() const {
  if (empty()) return String();
  String file;
  file.SetLength(kFileHeaderSize);
  PutU16(file, 0, 19778);
  file.WriteU32(2, static_cast<uint32_t>(block_.length() + kFileHeaderSize));
  // Counted from the start of the file: rows at 1064 in the block are at 1078 here. LoadFile does
  // not read this field; Load derives the position from the header and table.
  file.WriteU32(10, static_cast<uint32_t>(pixel_offset_ + kFileHeaderSize));
  file.Append(block_);
  return file;
}

// The transparent index is left alone, so a value set before Load still applies to the new
// picture.
void BackgroundBitmap::Clear() {
  block_.Clear();
  width_ = height_ = bit_count_ = colors_ = pixel_offset_ = 0;
}

bool BackgroundBitmap::HasTransparency() const {
  return !empty() && transparent_index >= 0 && bit_count_ <= 8 && transparent_index < colors_;
}

// Input and mask rows are both bottom-up, so row y maps to row y. Bits are only ever set, which
// needs SetLength to hand out zeroed bytes. The first test also keeps an empty picture's bit count
// of 0 out of the division below.
String BackgroundBitmap::TransparencyMask() const {
  if (!HasTransparency()) return String();
  const int32_t stride = static_cast<int32_t>(StrideOf(width_, 1));
  const int32_t in_stride = static_cast<int32_t>(StrideOf(width_, bit_count_));
  String mask;
  mask.SetLength(kInfoHeaderSize + 8 + stride * height_);
  mask.WriteU32(0, kInfoHeaderSize);
  mask.WriteU32(4, static_cast<uint32_t>(width_));
  mask.WriteU32(8, static_cast<uint32_t>(height_));
  PutU16(mask, 12, 1);
  PutU16(mask, 14, 1);
  mask.WriteU32(32, 2);
  mask.WriteU32(kInfoHeaderSize, 0x000000);      // 0: black
  mask.WriteU32(kInfoHeaderSize + 4, 0xFFFFFF);  // 1: white
  const uint8_t* rows = block_.bytes() + pixel_offset_;
  uint8_t* out = reinterpret_cast<uint8_t*>(mask.data()) + kInfoHeaderSize + 8;
  const int32_t per_byte = 8 / bit_count_;
  const uint32_t value_mask = (1u << bit_count_) - 1;
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* row = rows + static_cast<size_t>(y) * in_stride;
    uint8_t* out_row = out + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < width_; ++x) {
      // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 is in byte 1 with shift 0,
      // the low half.
      const int32_t shift = (per_byte - 1 - x % per_byte) * bit_count_;
      const uint32_t index = (row[x / per_byte] >> shift) & value_mask;
      if (index == static_cast<uint32_t>(transparent_index)) {
        out_row[x / 8] = static_cast<uint8_t>(out_row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  return mask;
}

String BackgroundBitmap::WithTransparentBlack() const {
  String copy = block_;
  if (HasTransparency()) {
    // The table ends where the rows begin. With 256 colours it starts at 1064 - 1024 = 40, so
    // entry 5 is at byte 60.
    const int32_t header = pixel_offset_ - colors_ * 4;
    copy.WriteU32(header + transparent_index * 4, 0);
  }
  return copy;
}

PixelRect PictureRect(int32_t client_width, int32_t client_height, int32_t bitmap_size,
                      int32_t stretch_mode, int32_t picture_width, int32_t picture_height) {
  // The share of the client area, each side rounded half away from zero.
  auto share = [bitmap_size](int32_t side) {
    // Half of 801 is 400.5: (40050 + 50) / 100 gives 401. The product is 64-bit so a large side
    // cannot overflow it.
    const int64_t scaled = int64_t{side} * bitmap_size;
    return static_cast<int32_t>(scaled >= 0 ? (scaled + 50) / 100 : (scaled - 50) / 100);
  };
  PixelRect r;
  r.width = share(client_width);
  r.height = share(client_height);
  r.left = (client_width - r.width) / 2;
  r.top = (client_height - r.height) / 2;
  // Leaves before the divisions by the picture size; the share is returned unfitted.
  if (picture_width < 1 || picture_height < 1 || r.width < 1 || r.height < 1) return r;
  auto centred = [&r](int64_t w, int64_t h) {
    PixelRect c;
    c.width = static_cast<int32_t>(w);
    c.height = static_cast<int32_t>(h);
    c.left = r.left + (r.width - c.width) / 2;
    c.top = r.top + (r.height - c.height) / 2;
    return c;
  };
  auto aspect_fit = [&]() {
    // The wider of the two ratios decides which side touches the rectangle.
    if (int64_t{r.width} * picture_height <= int64_t{r.height} * picture_width) {
      return centred(r.width, int64_t{r.width} * picture_height / picture_width);
    }
    return centred(int64_t{r.height} * picture_width / picture_height, r.height);
  };
  if (stretch_mode == 1) return aspect_fit();
  if (stretch_mode == 2) {
    // The smaller whole factor fits both ways: 150 x 100 in 400 x 300 allows 2 and 3, so it is
    // drawn at 300 x 200. Zero means one side is already too large.
    const int32_t k = std::min(r.width / picture_width, r.height / picture_height);
    if (k == 0) return aspect_fit();
    return centred(int64_t{picture_width} * k, int64_t{picture_height} * k);
  }
  return r;
}

TileGrid TilesFor(int32_t client_width, int32_t client_height, int32_t picture_width,
                  int32_t picture_height) {
  TileGrid grid;
  if (picture_width < 1 || picture_height < 1 || client_width < 1 || client_height < 1) {
    return grid;
  }
  // Rounds up so the last tile may overhang: 800 pixels with 300-pixel tiles take 3 columns.
  grid.columns = (client_width + picture_width - 1) / picture_width;
  grid.rows = (client_height + picture_height - 1) / picture_height;
  return grid;
}

Vector<ColorBand> GradientBands(uint32_t top_color, uint32_t bottom_color, int32_t height) {
  Vector<ColorBand> bands;
  if (height < 1) return bands;
  // Bands are 1 pixel high below 448 pixels, 2 from 448 and 3 from 672.
  const int32_t band = std::clamp(height / 224, 1, 3);
  const int32_t count = (height + band - 1) / band;
  // Counting from 1 makes the first band one step away from the top colour. From 200 to 100 in
  // four bands a channel runs 175, 150, 125, 100.
  for (int32_t i = 1; i <= count; ++i) {
    uint32_t color = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int32_t from = static_cast<int32_t>((top_color >> shift) & 0xFF);
      const int32_t to = static_cast<int32_t>((bottom_color >> shift) & 0xFF);
      // Equal integer steps with the remainder spread over the bands; band i has
      // moved i of count steps, so the last band is exactly the bottom colour.
      const int32_t channel = from + (to - from) * i / count;
      color |= static_cast<uint32_t>(channel) << shift;
    }
    const int32_t top = (i - 1) * band;
    // The last band is cut to what remains: a height of 700 gives 234 bands, the last at 699 and 1
    // pixel high.
    bands.Add({top, std::min(band, height - top), color});
  }
  return bands;
}

}  // namespace tess
