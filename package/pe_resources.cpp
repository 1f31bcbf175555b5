#include "package/pe_resources.h"

namespace tess::pe {
namespace {

class Bytes {
 public:
  Bytes(const uint8_t* b, size_t n) : b_(b), n_(n) {}
  bool Has(size_t at, size_t count) const { return at <= n_ && count <= n_ - at; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(b_[at] | (b_[at + 1] << 8)); }
  uint32_t U32(size_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }

 private:
  const uint8_t* b_;
  size_t n_;
};

constexpr uint32_t kSubdirectory = 0x80000000u;
constexpr int kMaxSectionsRead = 96;

// The file position of an image address, through the section table at `table`.
bool FileOffset(const Bytes& img, size_t table, uint16_t sections, uint32_t rva, size_t* out) {
  for (uint16_t i = 0; i < sections; ++i) {
    const size_t s = table + size_t{i} * 40;
    const uint32_t virtual_size = img.U32(s + 8), address = img.U32(s + 12);
    const uint32_t raw_size = img.U32(s + 16), raw_pointer = img.U32(s + 20);
    const uint32_t span = virtual_size ? virtual_size : raw_size;
    if (rva >= address && rva - address < span && rva - address < raw_size) {
      *out = size_t{raw_pointer} + (rva - address);
      return true;
    }
  }
  return false;
}

// The first entry of a directory whose id is `id` (any entry when id is 0); its offset
// word, or 0 when there is none.
uint32_t DirectoryEntry(const Bytes& img, size_t dir, uint32_t id) {
  if (!img.Has(dir, 16)) return 0;
  const size_t count = size_t{img.U16(dir + 12)} + img.U16(dir + 14);
  if (!img.Has(dir + 16, count * 8)) return 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = dir + 16 + i * 8;
    if (id == 0 || img.U32(e) == id) return img.U32(e + 4);
  }
  return 0;
}

}  // namespace

bool FindResourceData(const uint8_t* image, size_t size, uint32_t type, ResourceSpan* out) {
  const Bytes img(image, size);
  if (!img.Has(0, 64) || img.U16(0) != 0x5A4D) return false;
  const size_t pe = img.U32(0x3C);
  if (!img.Has(pe, 24) || img.U32(pe) != 0x00004550) return false;
  const uint16_t sections = img.U16(pe + 6);
  const uint16_t optional_size = img.U16(pe + 20);
  const size_t opt = pe + 24;
  if (sections > kMaxSectionsRead || optional_size < 2 || !img.Has(opt, optional_size))
    return false;
  const size_t directories = opt + (img.U16(opt) == 0x20B ? 112 : 96);
  if (directories + 24 > opt + optional_size) return false;
  const size_t table = opt + optional_size;
  if (!img.Has(table, size_t{sections} * 40)) return false;
  size_t root = 0;
  const uint32_t resource_rva = img.U32(directories + 16);
  if (!resource_rva || !FileOffset(img, table, sections, resource_rva, &root)) return false;
  // Type, then name, then language: the first entry below the type.
  uint32_t next = DirectoryEntry(img, root, type);
  for (int depth = 0; depth < 2; ++depth) {
    if (!(next & kSubdirectory)) return false;
    next = DirectoryEntry(img, root + (next & ~kSubdirectory), 0);
  }
  if (next == 0 || (next & kSubdirectory)) return false;
  const size_t entry = root + next;
  if (!img.Has(entry, 16)) return false;
  size_t data = 0;
  if (!FileOffset(img, table, sections, img.U32(entry), &data)) return false;
  const size_t length = img.U32(entry + 4);
  if (!img.Has(data, length)) return false;
  *out = {data, length};
  return true;
}

}  // namespace tess::pe
