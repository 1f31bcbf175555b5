// Reads arbitrary bytes as the installer window's picture, in both forms (the packed
// bitmap of a package and the BMP file of an uninstall record). A picture that loads
// must be self-consistent: its rows, colour table, mask and file form lie inside what
// was made, and the file form loads back to the same picture.
#include <cstdint>
#include <cstdlib>

#include "ui/background_bitmap.h"

namespace {

void Check(const tess::BackgroundBitmap& bitmap) {
  if (bitmap.empty()) return;
  const int64_t stride = (int64_t{bitmap.width()} * bitmap.bit_count() + 31) / 32 * 4;
  if (bitmap.pixel_offset() + stride * bitmap.height() != bitmap.block().length()) std::abort();
  tess::DibLayout layout;
  if (tess::CheckDib(bitmap.block().bytes(), static_cast<size_t>(bitmap.block().length()),
                     &layout) != tess::DibCheck::kOk) {
    std::abort();
  }
  const tess::String file = bitmap.FileBytes();
  tess::BackgroundBitmap again;
  if (!again.LoadFile(file.bytes(), static_cast<size_t>(file.length())) ||
      !(again.block() == bitmap.block())) {
    std::abort();
  }
  // Every palette index, inside the table or not, builds a mask or nothing.
  tess::BackgroundBitmap copy = bitmap;
  for (int32_t index : {-1, 0, 1, 255, 256, 0x7FFFFFFF}) {
    copy.transparent_index = index;
    const tess::String mask = copy.TransparencyMask();
    if (copy.HasTransparency() != !mask.empty()) std::abort();
    if (copy.WithTransparentBlack().length() != bitmap.block().length()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  tess::BackgroundBitmap packed;
  packed.Load(data, size);
  Check(packed);
  tess::BackgroundBitmap file;
  file.LoadFile(data, size);
  Check(file);
  return 0;
}
