// The few facts of the PE file format that the package locator, the uninstaller image
// and the builder share. Offsets are relative to N, the position of the "PE\0\0"
// signature, unless they say otherwise.
#pragma once

#include <cstdint>

namespace tess::pe {

constexpr int64_t kPeOffsetField = 0x3C;  // absolute: low 16 bits of e_lfanew are read
constexpr uint16_t kMinPeOffset = 64;
constexpr uint16_t kMaxPeOffset = 4096;
constexpr uint16_t kMinSections = 4;
constexpr uint16_t kMaxSections = 99;

constexpr int64_t kNumberOfSections = 6;
constexpr int64_t kSizeOfOptionalHeader = 20;
constexpr int64_t kOptionalHeader = 24;
// Fields of a PE32 optional header, relative to N.
constexpr int64_t kOptionalMagic = 24;  // 0x10B for PE32
constexpr int64_t kSizeOfInitializedData = 32;
constexpr int64_t kSectionAlignment = 56;
constexpr int64_t kFileAlignment = 60;
constexpr int64_t kSizeOfImage = 80;
constexpr int64_t kSizeOfHeaders = 84;
constexpr int64_t kCheckSum = 88;
// The engine checksum covers the file from here (the field after CheckSum) up to the
// package section.
constexpr int64_t kEngineChecksumStart = 92;
constexpr int64_t kNumberOfRvaAndSizes = 116;
// The certificate table is data directory 4: a file offset and a size.
constexpr int64_t kCertificateEntry = 24 + 96 + 4 * 8;
constexpr uint32_t kCertificateDirectoryIndex = 4;
constexpr uint16_t kPe32Magic = 0x10B;

// Section table entries.
constexpr int64_t kSectionEntrySize = 40;
constexpr int64_t kSectionName = 0;
constexpr int64_t kSectionVirtualSize = 8;
constexpr int64_t kSectionVirtualAddress = 12;
constexpr int64_t kSectionSizeOfRawData = 16;
constexpr int64_t kSectionPointerToRawData = 20;
constexpr int64_t kSectionCharacteristics = 36;

constexpr char kPackageSectionName[] = ".setup";

inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// The image checksum the Windows loader checks for drivers and system files: 16-bit
// one's-complement style sum over the file with the CheckSum field counted as 0, plus
// the file length. checksum_offset is the absolute position of the CheckSum field.
uint32_t ImageChecksum(const uint8_t* file, int64_t length, int64_t checksum_offset);

}  // namespace tess::pe
