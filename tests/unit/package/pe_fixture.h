// Small synthetic PE32 files for the container tests: headers, a section table and
// sections laid out the way a linker does (raw data aligned to 0x200, virtual addresses
// to 0x1000), with any section's bytes and any bytes appended after the last one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "package/pe_format.h"

namespace tess::fixture {

// Input for one section. MakePe uses at most 8 characters of the name and pads the data with zeros
// to the raw alignment.
struct SectionSpec {
  std::string name;
  std::string data;
  uint32_t virtual_size = 0;  // 0: the data's length
};

// size_of_headers must have room for the headers and the whole section table, because MakePe
// writes them at computed offsets without growing the string. It should be a multiple of 0x200,
// since the first section's raw data begins there.
struct PeSpec {
  uint16_t pe_offset = 0x80;
  uint16_t optional_size = 224;
  std::vector<SectionSpec> sections;
  std::string appended;
  // Used as a switch: any nonzero value makes MakePe store the computed checksum, not this number.
  uint32_t checksum = 0;
  uint32_t size_of_headers = 0x400;
};

// raw_pointer and virtual_address run parallel to the spec's sections; table is the file offset of
// the first section entry.
struct PeFile {
  std::string bytes;
  std::vector<uint32_t> raw_pointer, virtual_address;
  int64_t table = 0;
};

// Stores little-endian, whatever the host's byte order. The bytes must already exist in the
// string.
inline void Put16(std::string& s, int64_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, int64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
inline uint32_t Get32(const std::string& s, int64_t at) {
  uint32_t v = 0;
  // The cast to uint8_t keeps a char of 0x80 or more from being sign-extended into the higher
  // bytes.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
inline uint16_t Get16(const std::string& s, int64_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                               (static_cast<uint8_t>(s[at + 1]) << 8));
}

inline PeFile MakePe(const PeSpec& spec) {
  PeFile pe;
  std::string& f = pe.bytes;
  f.assign(spec.size_of_headers, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  Put32(f, 0x3C, spec.pe_offset);
  const int64_t n = spec.pe_offset;
  std::memcpy(&f[n], "PE\0\0", 4);
  Put16(f, n + 4, 0x14C);
  Put16(f, n + pe::kNumberOfSections, static_cast<uint16_t>(spec.sections.size()));
  Put16(f, n + pe::kSizeOfOptionalHeader, spec.optional_size);
  Put16(f, n + pe::kOptionalMagic, pe::kPe32Magic);
  Put32(f, n + pe::kSectionAlignment, 0x1000);
  Put32(f, n + pe::kFileAlignment, 0x200);
  Put32(f, n + pe::kSizeOfHeaders, spec.size_of_headers);
  Put32(f, n + pe::kNumberOfRvaAndSizes, 16);
  pe.table = n + pe::kOptionalHeader + spec.optional_size;

  uint32_t va = 0x1000, initialized = 0;
  for (size_t i = 0; i < spec.sections.size(); ++i) {
    const SectionSpec& s = spec.sections[i];
    // 0x150 bytes of data take 0x200 in the file, and an empty section takes none.
    uint32_t raw = static_cast<uint32_t>(pe::AlignUp(s.data.size(), 0x200));
    uint32_t vsize = s.virtual_size ? s.virtual_size : static_cast<uint32_t>(s.data.size());
    int64_t e = pe.table + static_cast<int64_t>(i) * pe::kSectionEntrySize;
    // A shorter name keeps the zeros already there; one of 8 characters has no terminator.
    std::memcpy(&f[e], s.name.data(), std::min<size_t>(8, s.name.size()));
    Put32(f, e + pe::kSectionVirtualSize, vsize);
    Put32(f, e + pe::kSectionVirtualAddress, va);
    Put32(f, e + pe::kSectionSizeOfRawData, raw);
    // The current file size is this section's offset, so it must be taken before the data is
    // appended.
    Put32(f, e + pe::kSectionPointerToRawData, static_cast<uint32_t>(f.size()));
    pe.raw_pointer.push_back(static_cast<uint32_t>(f.size()));
    pe.virtual_address.push_back(va);
    std::string data = s.data;
    data.resize(raw, '\0');
    f += data;
    initialized += raw;
    // An empty section still takes one page, which keeps the virtual addresses distinct.
    va += static_cast<uint32_t>(pe::AlignUp(vsize ? vsize : 1, 0x1000));
  }
  Put32(f, n + pe::kSizeOfImage, va);
  Put32(f, n + pe::kSizeOfInitializedData, initialized);
  f += spec.appended;
  if (spec.checksum) {
    // The checksum comes last because it covers the finished file, including the appended bytes.
    Put32(f, n + pe::kCheckSum, 1);
    Put32(
        f, n + pe::kCheckSum,
        pe::ImageChecksum(reinterpret_cast<const uint8_t*>(f.data()), f.size(), n + pe::kCheckSum));
  }
  return pe;
}

// Four ordinary sections with distinct contents, the package section last.
inline PeSpec EngineWithPackage(const std::string& package) {
  // With the default headers the first four sections take 0x400, 0x200, 0x200 and 0x200 bytes, so
  // the package starts at file offset 0xE00 and virtual address 0x5000.
  PeSpec spec;
  spec.sections = {{".text", std::string(0x300, 'T')},
                   {".data", std::string(0x150, 'D')},
                   {".rdata", std::string(0x80, 'R')},
                   {".idata", std::string(0x40, 'I')},
                   {".setup", package}};
  return spec;
}

}  // namespace tess::fixture
