/*
 * Builds version resources byte by byte, wraps them in a PE image and checks which version text
 * PeFileVersion reads from it. Blocks nest, so a resource is put together from the inside out: the
 * finished bytes of the children go into the block around them. The cases show the order of
 * preference, from the string table named by the translation, through the first table, to the
 * fixed numbers. Damaged or foreign bytes must give an empty string.
 */
#include "builder/image/version_resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/pe_resource_fixture.h"

namespace tess::builder {
namespace {

// Stores the low byte first and grows the string with zeros when it is too short.
void Put16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2);
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
void Pad4(std::string& s) {
  while (s.size() % 4) s.push_back('\0');
}
std::string Wide(const std::string& text) {
  std::string w;
  for (char c : text) w += std::string{c, '\0'};
  return w + std::string(2, '\0');
}

// One VS_VERSIONINFO block; text values count their length in characters.
std::string VersionBlock(const std::string& key, const std::string& value, bool text,
                         const std::string& children = "") {
  // Room for three 16-bit fields, filled in last because the first one counts the whole block,
  // children included. Every block ends on a multiple of four, so siblings can simply be joined
  // and stay aligned.
  std::string b(6, '\0');
  b += Wide(key);
  Pad4(b);
  b += value;
  Pad4(b);
  b += children;
  Put16(b, 0, static_cast<uint16_t>(b.size()));
  // Wide("9.9") is 8 bytes and counts as 4, its terminator included; the fixed info counts as 52.
  Put16(b, 2, static_cast<uint16_t>(text ? value.size() / 2 : value.size()));
  Put16(b, 4, text ? 1 : 0);
  return b;
}

// Each number holds two parts, high half first: 0x10002 and 0x30004 read as 1.2.3.4.
std::string FixedInfo(uint32_t ms, uint32_t ls) {
  std::string f(52, '\0');
  Put32(f, 0, 0xFEEF04BD);
  Put32(f, 8, ms);
  Put32(f, 12, ls);
  return f;
}

// A PE32 image with one resource section that holds the version resource.
std::string ImageWith(const std::string& version_info) {
  return fixture::ImageWithResource(16, version_info);
}

std::string StringTable(const std::string& key, const std::string& version) {
  return VersionBlock(key, "", true, VersionBlock("FileVersion", Wide(version), true));
}

TEST(PeFileVersion, ReadsTheFileVersionOfTheImage) {
  // Language 0x0407 and code page 0x04B0 form the key 040704B0, so the second table must win over
  // the 9.9 in the first.
  std::string translation(4, '\0');
  Put16(translation, 0, 0x0407);
  Put16(translation, 2, 0x04B0);
  const std::string var =
      VersionBlock("VarFileInfo", "", true, VersionBlock("Translation", translation, false));
  struct Case {
    const char* what;
    std::string info;
    const char* version;
  } cases[] = {
      {"the table of the first translation",
       VersionBlock(
           "VS_VERSION_INFO", FixedInfo(0x10002, 0x30004), false,
           VersionBlock("StringFileInfo", "", true,
                        StringTable("040904b0", "9.9") + StringTable("040704B0", "2, 5, 0, 17")) +
               var),
       "2, 5, 0, 17"},
      {"the first table without a translation",
       VersionBlock(
           "VS_VERSION_INFO", FixedInfo(0x10002, 0x30004), false,
           VersionBlock("StringFileInfo", "", true, StringTable("040904b0", "20240101123"))),
       "20240101123"},
      {"the fixed version without strings",
       VersionBlock("VS_VERSION_INFO", FixedInfo(0x10002, 0x30004), false), "1.2.3.4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeFileVersion(ImageWith(c.info)), c.version) << c.what;
  }
}

TEST(PeFileVersion, EmptyForOtherBytesAndDamagedImages) {
  const std::string good = ImageWith(VersionBlock("VS_VERSION_INFO", FixedInfo(0x10000, 0), false));
  // If the intact image could not be read, the empty results expected below would prove nothing.
  ASSERT_EQ(PeFileVersion(good), "1.0.0.0");
  EXPECT_EQ(PeFileVersion("plain text, not an image"), "");
  EXPECT_EQ(PeFileVersion(""), "");
  // Every truncation reads inside the bytes it has.
  for (size_t n = 0; n < good.size(); n += 7) EXPECT_EQ(PeFileVersion(good.substr(0, n)), "") << n;
  std::string wild = good;
  // Offset 0x3C holds the position of the PE header. With a value this near the 32-bit limit,
  // adding 0x18 in 32 bits would wrap round to 8, inside the image.
  Put32(wild, 0x3C, 0xFFFFFFF0u);
  EXPECT_EQ(PeFileVersion(wild), "");
}

}  // namespace
}  // namespace tess::builder
