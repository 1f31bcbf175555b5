#include "builder/image/version_resource.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace tess::builder {
namespace {

constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;

class Image {
 public:
  explicit Image(std::string_view bytes) : b_(bytes) {}
  bool Has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint16_t U16(size_t at) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(b_[at]) |
                                 (static_cast<uint8_t>(b_[at + 1]) << 8));
  }
  uint32_t U32(size_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }
  size_t size() const { return b_.size(); }

 private:
  std::string_view b_;
};

struct Section {
  uint32_t virtual_address, virtual_size, raw_pointer, raw_size;
};

// The file offset of an image address, through the section table.
std::optional<size_t> FileOffset(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& s : sections) {
    const uint32_t span = s.virtual_size ? s.virtual_size : s.raw_size;
    if (rva >= s.virtual_address && rva - s.virtual_address < span &&
        rva - s.virtual_address < s.raw_size)
      return static_cast<size_t>(s.raw_pointer) + (rva - s.virtual_address);
  }
  return std::nullopt;
}

// One block of VS_VERSIONINFO: length, value length, type, key, value, children.
struct Block {
  std::u16string key;
  size_t value = 0;
  size_t value_bytes = 0;
  size_t children = 0;
  size_t end = 0;
};

size_t Align4(size_t at, size_t base) { return base + ((at - base + 3) & ~size_t{3}); }

bool ReadBlock(const Image& img, size_t base, size_t at, size_t limit, Block* b) {
  if (!img.Has(at, 6) || at + 6 > limit) return false;
  const uint16_t length = img.U16(at);
  const uint16_t value_length = img.U16(at + 2);
  const uint16_t type = img.U16(at + 4);
  if (length < 6 || length > limit - at) return false;
  b->end = at + length;
  size_t p = at + 6;
  b->key.clear();
  while (p + 2 <= b->end && img.U16(p) != 0) {
    b->key.push_back(static_cast<char16_t>(img.U16(p)));
    p += 2;
  }
  p = Align4(p + 2, base);
  b->value = p;
  b->value_bytes = type == 1 ? size_t{value_length} * 2 : value_length;
  if (p > b->end) p = b->end;
  if (b->value_bytes > b->end - p) b->value_bytes = b->end - p;
  b->children = Align4(p + b->value_bytes, base);
  return true;
}

template <typename F>
void ForEachChild(const Image& img, size_t base, const Block& parent, F&& f) {
  for (size_t at = parent.children; at < parent.end;) {
    Block child;
    if (!ReadBlock(img, base, at, parent.end, &child)) return;
    if (!f(child)) return;
    at = Align4(child.end, base);
  }
}

std::string Narrow(const Image& img, size_t at, size_t bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes + 1 && i + 2 <= bytes; i += 2) {
    char16_t c = static_cast<char16_t>(img.U16(at + i));
    if (c == 0) break;
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return out;
}

bool SameKey(const std::u16string& key, const char* text) {
  size_t i = 0;
  for (; text[i]; ++i) {
    if (i >= key.size()) return false;
    char16_t a = key[i], b = static_cast<unsigned char>(text[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<char16_t>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char16_t>(b + 32);
    if (a != b) return false;
  }
  return i == key.size();
}

// The data of the first RT_VERSION resource: (file offset, size).
std::optional<std::pair<size_t, size_t>> VersionResource(const Image& img) {
  if (!img.Has(0, 64) || img.U16(0) != 0x5A4D) return std::nullopt;
  const size_t pe = img.U32(0x3C);
  if (!img.Has(pe, 24) || img.U32(pe) != 0x00004550) return std::nullopt;
  const uint16_t sections = img.U16(pe + 6);
  const uint16_t optional_size = img.U16(pe + 20);
  const size_t opt = pe + 24;
  if (!img.Has(opt, optional_size) || optional_size < 2) return std::nullopt;
  const uint16_t magic = img.U16(opt);
  const size_t directories = opt + (magic == 0x20B ? 112 : 96);
  if (directories + 24 > opt + optional_size) return std::nullopt;
  const uint32_t resource_rva = img.U32(directories + 16);
  std::vector<Section> table;
  const size_t first = opt + optional_size;
  for (uint16_t i = 0; i < sections; ++i) {
    const size_t s = first + size_t{i} * 40;
    if (!img.Has(s, 40)) return std::nullopt;
    table.push_back({img.U32(s + 12), img.U32(s + 8), img.U32(s + 20), img.U32(s + 16)});
  }
  const auto root = FileOffset(table, resource_rva);
  if (!resource_rva || !root) return std::nullopt;
  // Directory: type, then name, then language; the first entry of each level below type.
  auto entries = [&](size_t dir, uint32_t* first_id, size_t* count) {
    if (!img.Has(dir, 16)) return false;
    *count = size_t{img.U16(dir + 12)} + img.U16(dir + 14);
    *first_id = 0;
    return img.Has(dir + 16, *count * 8);
  };
  size_t count;
  uint32_t unused;
  if (!entries(*root, &unused, &count)) return std::nullopt;
  size_t level = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = *root + 16 + i * 8;
    if (img.U32(e) == kResourceTypeVersion) {
      level = img.U32(e + 4);
      break;
    }
  }
  if (!(level & 0x80000000u)) return std::nullopt;
  size_t node = *root + (level & 0x7FFFFFFFu);
  for (int depth = 0; depth < 2; ++depth) {  // name, then language
    if (!entries(node, &unused, &count) || count == 0) return std::nullopt;
    const uint32_t next = img.U32(node + 16 + 4);
    if (depth == 0 && !(next & 0x80000000u)) return std::nullopt;
    node = *root + (next & 0x7FFFFFFFu);
  }
  if (!img.Has(node, 16)) return std::nullopt;
  const auto data = FileOffset(table, img.U32(node));
  const size_t size = img.U32(node + 4);
  if (!data || !img.Has(*data, size)) return std::nullopt;
  return std::pair{*data, size};
}

}  // namespace

std::string PeFileVersion(std::string_view bytes) {
  const Image img(bytes);
  const auto resource = VersionResource(img);
  if (!resource) return {};
  const size_t base = resource->first;
  Block root;
  if (!ReadBlock(img, base, base, base + resource->second, &root)) return {};
  std::string fixed;
  if (root.value_bytes >= 52 && img.U32(root.value) == kFixedInfoSignature) {
    const uint32_t ms = img.U32(root.value + 8), ls = img.U32(root.value + 12);
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
    fixed = text;
  }
  std::string translation;
  ForEachChild(img, base, root, [&](const Block& b) {
    if (!SameKey(b.key, "VarFileInfo")) return true;
    ForEachChild(img, base, b, [&](const Block& var) {
      if (SameKey(var.key, "Translation") && var.value_bytes >= 4) {
        char key[16];
        std::snprintf(key, sizeof key, "%04x%04x", img.U16(var.value), img.U16(var.value + 2));
        translation = key;
        return false;
      }
      return true;
    });
    return false;
  });
  std::string found, first;
  ForEachChild(img, base, root, [&](const Block& b) {
    if (!SameKey(b.key, "StringFileInfo")) return true;
    ForEachChild(img, base, b, [&](const Block& table) {
      const bool wanted = !translation.empty() && SameKey(table.key, translation.c_str());
      ForEachChild(img, base, table, [&](const Block& s) {
        if (!SameKey(s.key, "FileVersion")) return true;
        std::string v = Narrow(img, s.value, s.value_bytes);
        if (wanted) found = v;
        if (first.empty()) first = v;
        return false;
      });
      return found.empty();
    });
    return false;
  });
  if (!found.empty()) return found;
  if (!first.empty()) return first;
  return fixed;
}

bool KindComparesVersions(FileKind kind) {
  return kind == FileKind::kSystemFile || kind == FileKind::kSystemComServer ||
         kind == FileKind::kSystemTypeLibrary || kind == FileKind::kVersionedAppFile;
}

}  // namespace tess::builder
