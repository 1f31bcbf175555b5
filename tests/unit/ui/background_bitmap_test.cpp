/*
 * Builds bitmap blocks byte by byte in memory and feeds them to the header check and the loader,
 * so that each refusal has a known cause. Blocks that load are then examined through their
 * normalised form: an info header, four-byte colours and rows stored bottom-up. File output,
 * transparency masks and blackened colour tables are derived from that form. The remaining tests
 * need no bitmap and check the arithmetic for picture placement, tiling and gradient bands.
 */
#include "ui/background_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tess {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits in little-endian order; the buffer must already reach to at + 1.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
// Negative sizes arrive cast to unsigned, so a height of -4 is stored as its two's complement
// bits.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A packed info-header bitmap: header, `table` colour entries, then `row_bytes` bytes
// of rows (pixel value = row number, so row order can be checked).
Bytes InfoDib(int32_t width, int32_t height, int bits, uint32_t compression = 0,
              uint32_t colors_used = 0, int table = -1, int64_t row_bytes = -1) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 4 bits are 20 bits, (20 + 31) / 32 * 4 =
  // 4 bytes. The 64-bit arithmetic keeps a width of 0x7FFFFFFF from overflowing.
  const int64_t stride = (int64_t{width} * bits + 31) / 32 * 4;
  // By default the table matches the header. A caller that passes table or row_bytes can make the
  // header claim more than the block holds, without a huge allocation.
  if (table < 0) table = bits < 16 ? (colors_used ? colors_used : 1 << bits) : 0;
  if (row_bytes < 0) row_bytes = stride * std::abs(height);
  // Compression 3 places three 4-byte colour masks between the header and the colour table.
  const size_t masks = compression == 3 ? 12 : 0;
  Bytes b(40 + masks + table * 4 + row_bytes, 0);
  Put32(b, 0, 40);
  Put32(b, 4, static_cast<uint32_t>(width));
  Put32(b, 8, static_cast<uint32_t>(height));
  Put16(b, 12, 1);
  Put16(b, 14, bits);
  Put32(b, 16, compression);
  Put32(b, 32, colors_used);
  // Entry i is a grey of level i, for example 0x020202 for entry 2, so entries can be told apart.
  for (int i = 0; i < table; ++i) Put32(b, 40 + masks + i * 4, 0x010101u * i);
  const size_t rows = 40 + masks + table * 4;
  // A zero bit count or a width of zero or less gives no positive stride, and the check avoids
  // dividing by it.
  for (int64_t i = 0; stride > 0 && i < row_bytes; ++i) b[rows + i] = uint8_t(i / stride);
  return b;
}

// The older header has 12 bytes, 16-bit sizes and three-byte colours in the order blue, green,
// red. Its pixel rows stay zero.
Bytes CoreDib(uint16_t width, uint16_t height, int bits) {
  const int stride = (width * bits + 31) / 32 * 4;
  const int table = bits < 16 ? 1 << bits : 0;
  Bytes b(12 + table * 3 + stride * height, 0);
  Put32(b, 0, 12);
  Put16(b, 4, width);
  Put16(b, 6, height);
  Put16(b, 8, 1);
  Put16(b, 10, bits);
  for (int i = 0; i < table; ++i) b[12 + i * 3 + 2] = uint8_t(i);  // red = index
  return b;
}

TEST(BackgroundBitmapTest, HostileHeadersAreRefusedBeforeAnyRead) {
  struct Case {
    const char* what;
    Bytes bytes;
    DibCheck expected;
  };
  Bytes bad_size = InfoDib(4, 4, 8);
  Put32(bad_size, 0, 108);  // a later header kind: not one we read
  Bytes truncated = InfoDib(4, 4, 24);
  truncated.resize(truncated.size() - 1);
  Bytes short_info = InfoDib(4, 4, 24);
  // 20 bytes are more than a core header needs but fewer than the 40 that the size field
  // announces.
  short_info.resize(20);
  const Case cases[] = {
      {"no block", {}, DibCheck::kEmpty},
      {"12 bytes or less", Bytes(12, 0), DibCheck::kTooShort},
      {"header size 108", bad_size, DibCheck::kBadHeaderSize},
      {"info header cut", short_info, DibCheck::kTooShort},
      {"bit count 2", InfoDib(4, 4, 2, 0, 0, 4, 16), DibCheck::kBadBitCount},
      {"bit count 0", InfoDib(4, 4, 0, 0, 0, 0, 16), DibCheck::kBadBitCount},
      {"run-length rows", InfoDib(4, 4, 8, 1), DibCheck::kBadCompression},
      {"bit fields at 24 bits", InfoDib(4, 4, 24, 3), DibCheck::kBadCompression},
      {"unknown compression", InfoDib(4, 4, 24, 7), DibCheck::kBadCompression},
      {"colour count beyond 2^bits", InfoDib(4, 4, 4, 0, 17, 17), DibCheck::kTooManyColors},
      {"colour count far beyond the block", InfoDib(4, 4, 8, 0, 0x40000000u, 0, 16),
       DibCheck::kTooManyColors},
      {"true-colour table beyond the block", InfoDib(4, 4, 24, 0, 0x10000000u, 0, 48),
       DibCheck::kColorTableOutside},
      {"rows cut short", truncated, DibCheck::kRowsOutside},
      {"width whose stride overflows", InfoDib(0x7FFFFFFF, 1, 32, 0, 0, 0, 64),
       DibCheck::kRowsOutside},
      {"huge height", InfoDib(4, 0x7FFFFFFF, 24, 0, 0, 0, 64), DibCheck::kRowsOutside},
      {"most negative height", InfoDib(4, INT32_MIN, 24, 0, 0, 0, 64), DibCheck::kRowsOutside},
      {"zero height", InfoDib(4, 0, 24), DibCheck::kEmpty},
      {"zero width", InfoDib(0, 4, 24), DibCheck::kEmpty},
      {"negative width", InfoDib(-4, 4, 24, 0, 0, 0, 64), DibCheck::kEmpty},
      {"good 8-bit", InfoDib(5, 3, 8), DibCheck::kOk},
      {"good 4-bit with 3 colours", InfoDib(5, 3, 4, 0, 3), DibCheck::kOk},
      {"good 16-bit bit fields", InfoDib(5, 3, 16, 3), DibCheck::kOk},
      {"good 1-bit core", CoreDib(9, 2, 1), DibCheck::kOk},
      {"good top-down", InfoDib(5, -3, 24), DibCheck::kOk},
  };
  for (const Case& c : cases) {
    // The block lies in its own allocation, so ASan reports any read beyond it.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size() + 1]);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!c.bytes.empty()) std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    DibLayout layout;
    EXPECT_EQ(CheckDib(c.bytes.empty() ? nullptr : exact.get(), c.bytes.size(), &layout),
              c.expected)
        << c.what;
    BackgroundBitmap bitmap;
    // Load has to agree with CheckDib on each block, and a refused block must leave the bitmap
    // empty.
    EXPECT_EQ(bitmap.Load(exact.get(), c.bytes.size()), c.expected == DibCheck::kOk) << c.what;
    EXPECT_EQ(bitmap.empty(), c.expected != DibCheck::kOk) << c.what;
  }
}

TEST(BackgroundBitmapTest, RowsAreKeptBottomUpWhateverOrderTheyCameIn) {
  BackgroundBitmap up;
  BackgroundBitmap down;
  Bytes bottom_up = InfoDib(3, 4, 8);
  Bytes top_down = InfoDib(3, -4, 8);
  ASSERT_TRUE(up.Load(bottom_up.data(), bottom_up.size()));
  ASSERT_TRUE(down.Load(top_down.data(), top_down.size()));
  EXPECT_EQ(up.height(), 4);
  EXPECT_EQ(down.height(), 4);
  EXPECT_EQ(static_cast<int32_t>(down.block().ReadU32(8)), 4);  // stored positive
  const uint8_t* up_rows = up.block().bytes() + up.pixel_offset();
  const uint8_t* down_rows = down.block().bytes() + down.pixel_offset();
  for (int row = 0; row < 4; ++row) {
    // Three 8-bit pixels are padded to a stride of 4, and InfoDib filled each row with its own
    // number in storage order.
    EXPECT_EQ(up_rows[row * 4], row);
    // The top-down block's first row is the top one: it becomes the last row.
    EXPECT_EQ(down_rows[row * 4], 3 - row);
  }
}

TEST(BackgroundBitmapTest, CoreHeaderBecomesAnInfoHeaderWithFourByteColours) {
  Bytes core = CoreDib(9, 2, 1);
  BackgroundBitmap bitmap;
  ASSERT_TRUE(bitmap.Load(core.data(), core.size()));
  EXPECT_EQ(bitmap.block().ReadU32(0), 40u);
  EXPECT_EQ(bitmap.colors(), 2);
  // Colours start at byte 40, so entry 1 is at 44. Red moves from the third byte of a 3-byte entry
  // to the third byte of a 4-byte one; with two entries the pixels begin at 40 + 2 * 4 = 48.
  EXPECT_EQ(bitmap.block().ReadU32(44), 0x00010000u);  // entry 1: red 1, green 0, blue 0
  EXPECT_EQ(bitmap.pixel_offset(), 48);
}

TEST(BackgroundBitmapTest, FileFormRoundTripsAndChecksItsSignature) {
  Bytes dib = InfoDib(7, 5, 24);
  BackgroundBitmap bitmap;
  ASSERT_TRUE(bitmap.Load(dib.data(), dib.size()));
  String file = bitmap.FileBytes();
  EXPECT_EQ(file.ByteAt(0), 'B');
  EXPECT_EQ(file.ByteAt(1), 'M');
  // The 14-byte file header holds the total size at byte 2 and the start of the pixels, counted
  // from the beginning of the file, at byte 10.
  EXPECT_EQ(file.ReadU32(2), static_cast<uint32_t>(file.length()));
  EXPECT_EQ(file.ReadU32(10), static_cast<uint32_t>(14 + bitmap.pixel_offset()));
  BackgroundBitmap again;
  ASSERT_TRUE(again.LoadFile(file.bytes(), file.length()));
  EXPECT_EQ(again.block(), bitmap.block());

  String wrong = file;
  wrong.data()[0] = 'X';
  EXPECT_FALSE(again.LoadFile(wrong.bytes(), wrong.length()));
  // A file size field beyond the file reads only what the file holds: rows are missing.
  String cut(file.c_str(), file.length() - 10);
  EXPECT_FALSE(again.LoadFile(cut.bytes(), cut.length()));
  // The bitmap held a picture from the earlier successful load, so a failed load also discards the
  // old content.
  EXPECT_TRUE(again.empty());
  EXPECT_TRUE(BackgroundBitmap().FileBytes().empty());
}

TEST(BackgroundBitmapTest, TransparencyOnlyForAnIndexInsideTheColourTable) {
  // 4 x 2 pixels, 4 bits: row 0 = 1 2 1 3, row 1 = 1 1 1 1.
  Bytes dib = InfoDib(4, 2, 4, 0, 4);
  const size_t rows = 40 + 16;
  // Each byte holds two pixels with the left one in the high half: 0x12 is 1, 2. The second row
  // starts 4 bytes on because of the padding.
  dib[rows] = 0x12;
  dib[rows + 1] = 0x13;
  dib[rows + 4] = 0x11;
  dib[rows + 5] = 0x11;
  BackgroundBitmap bitmap;
  ASSERT_TRUE(bitmap.Load(dib.data(), dib.size()));
  // Valid indexes are 0 to 3 here. 4 is the first one outside the table, although a 4-bit pixel
  // could still hold it.
  for (int32_t index : {-1, 4, 1000}) {
    bitmap.transparent_index = index;
    EXPECT_FALSE(bitmap.HasTransparency()) << index;
    EXPECT_TRUE(bitmap.TransparencyMask().empty());
    EXPECT_EQ(bitmap.WithTransparentBlack(), bitmap.block());
  }
  bitmap.transparent_index = 1;
  ASSERT_TRUE(bitmap.HasTransparency());
  String mask = bitmap.TransparencyMask();
  // 40 bytes of header, two colours of 4 bytes and two rows padded to 4 bytes make 56.
  ASSERT_EQ(mask.length(), 40 + 8 + 2 * 4);
  // Row 0 is 1 2 1 3, so index 1 sets bits 1010 from the left, which is 0xA0.
  EXPECT_EQ(mask.ByteAt(48), 0xA0);  // pixels 0 and 2 of row 0
  EXPECT_EQ(mask.ByteAt(52), 0xF0);  // the whole of row 1
  String black = bitmap.WithTransparentBlack();
  // Entry 1, at 40 + 4, turns black while its neighbour at 48 keeps its colour.
  EXPECT_EQ(black.ReadU32(44), 0u);
  EXPECT_EQ(black.ReadU32(48), bitmap.block().ReadU32(48));

  Bytes true_color = InfoDib(2, 2, 24);
  BackgroundBitmap picture;
  ASSERT_TRUE(picture.Load(true_color.data(), true_color.size()));
  picture.transparent_index = 0;
  EXPECT_FALSE(picture.HasTransparency());
}

TEST(PictureRectTest, EachStretchModeFitsThePictureIntoItsShare) {
  struct Case {
    int32_t size, mode, pic_w, pic_h;
    PixelRect expected;
  };
  // Client area 1000 x 600.
  const Case cases[] = {
      {100, 0, 50, 50, {0, 0, 1000, 600}},    {50, 0, 50, 50, {250, 150, 500, 300}},
      {33, 9, 50, 50, {335, 201, 330, 198}},   // 330 and 198 rounded, other modes as 0
      {50, 1, 100, 50, {250, 175, 500, 250}},  // wide picture: full width
      {50, 1, 50, 100, {425, 150, 150, 300}},  // tall picture: full height
      {50, 2, 100, 70, {300, 160, 400, 280}},  // k = min(5, 4) = 4
      {50, 2, 800, 100, {250, 269, 500, 62}},  // larger than the share: as mode 1
      {0, 2, 100, 70, {500, 300, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureRect(1000, 600, c.size, c.mode, c.pic_w, c.pic_h), c.expected)
        << c.size << " " << c.mode << " " << c.pic_w << "x" << c.pic_h;
  }
  const TileGrid grid = TilesFor(1000, 600, 300, 200);
  // 1000 / 300 is rounded up to 4, so the last column may run past the edge. A tile width of zero
  // gives no columns.
  EXPECT_EQ(grid.columns, 4);
  EXPECT_EQ(grid.rows, 3);
  EXPECT_EQ(TilesFor(1000, 600, 0, 200).columns, 0);
}

TEST(GradientBandsTest, BandsCoverTheHeightAndEndOnTheBottomColour) {
  for (int32_t height : {1, 7, 223, 224, 700, 768, 1080}) {
    const Vector<ColorBand> bands = GradientBands(0x102030, 0xF0E0D0, height);
    ASSERT_GT(bands.Count(), 0) << height;
    // Bands grow with the height but stay between 1 and 3 pixels: 223 / 224 = 0 becomes 1, 700 /
    // 224 = 3, and 1080 / 224 = 4 becomes 3.
    const int32_t band = std::clamp(height / 224, 1, 3);
    int32_t covered = 0;
    for (const ColorBand& b : bands) {
      // Each band has to start where the last one ended, without gap or overlap. The height is an
      // upper limit because a band may be shorter.
      EXPECT_EQ(b.top, covered);
      EXPECT_LE(b.height, band);
      covered += b.height;
    }
    EXPECT_EQ(covered, height);
    EXPECT_EQ(bands.Last().color, 0xF0E0D0u) << height;
  }
  // Each channel only moves towards the bottom colour.
  const Vector<ColorBand> down = GradientBands(0xFF00FF, 0x00FF00, 300);
  for (int32_t i = 1; i < down.Count(); ++i) {
    // From 0xFF00FF to 0x00FF00 the low byte may only fall and the middle byte only rise; equal
    // neighbours are allowed.
    EXPECT_LE(down[i].color & 0xFF, down[i - 1].color & 0xFF);
    EXPECT_GE(down[i].color & 0xFF00, down[i - 1].color & 0xFF00);
  }
  EXPECT_EQ(GradientBands(0, 0xFFFFFF, 0).Count(), 0);
}

}  // namespace
}  // namespace tess
