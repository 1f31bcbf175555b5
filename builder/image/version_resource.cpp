#include "builder/image/version_resource.h"

#include <cstdint>
#include <cstdio>

#include "package/pe_resources.h"

namespace tess::builder {
namespace {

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

}  // namespace

std::string PeFileVersion(std::string_view bytes) {
  const Image img(bytes);
  pe::ResourceSpan resource;
  if (!pe::FindResourceData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            pe::kResourceTypeVersion, &resource))
    return {};
  const size_t base = resource.offset;
  Block root;
  if (!ReadBlock(img, base, base, base + resource.size, &root)) return {};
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
