// A small PE32 image whose one section holds a resource directory with one resource
// (type, id 1, language 0x409), for the tests of code that reads or edits resources.
#pragma once

#include <cstdint>
#include <string>

namespace tess::fixture {

inline void PutLe16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2);
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void PutLe32(std::string& s, size_t at, uint32_t v) {
  PutLe16(s, at, static_cast<uint16_t>(v));
  PutLe16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

inline std::string ImageWithResource(uint32_t type, const std::string& data) {
  std::string rsrc(0x58, '\0');
  PutLe16(rsrc, 14, 1);  // root: one entry with an id
  PutLe32(rsrc, 16, type);
  PutLe32(rsrc, 20, 0x80000000u | 0x18);
  PutLe16(rsrc, 0x18 + 14, 1);
  PutLe32(rsrc, 0x18 + 16, 1);
  PutLe32(rsrc, 0x18 + 20, 0x80000000u | 0x30);
  PutLe16(rsrc, 0x30 + 14, 1);
  PutLe32(rsrc, 0x30 + 16, 0x409);
  PutLe32(rsrc, 0x30 + 20, 0x48);
  PutLe32(rsrc, 0x48, 0x1000 + 0x58);
  PutLe32(rsrc, 0x4C, static_cast<uint32_t>(data.size()));
  rsrc += data;

  std::string image(0x200, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  PutLe32(image, 0x3C, 0x40);
  PutLe32(image, 0x40, 0x00004550);
  PutLe16(image, 0x44, 0x14C);
  PutLe16(image, 0x46, 1);
  PutLe16(image, 0x54, 224);
  const size_t opt = 0x58;
  PutLe16(image, opt, 0x10B);
  PutLe32(image, opt + 96 + 16, 0x1000);
  PutLe32(image, opt + 96 + 20, static_cast<uint32_t>(rsrc.size()));
  const size_t section = opt + 224;
  image.replace(section, 5, ".rsrc");
  PutLe32(image, section + 8, static_cast<uint32_t>(rsrc.size()));
  PutLe32(image, section + 12, 0x1000);
  PutLe32(image, section + 16, static_cast<uint32_t>(rsrc.size()));
  PutLe32(image, section + 20, 0x200);
  return image + rsrc;
}

}  // namespace tess::fixture
