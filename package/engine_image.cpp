/*
 * Builds a copy of an executable with its package section taken out. BuildEngineImage reads the
 * bytes before the section and, when asked, checks their checksum; PlanStrip then tests the
 * headers without changing them, and ApplyStrip edits them once prefix and tail are joined. A
 * layout PlanStrip rejects is not an error: the call returns kPackageOk with the reason in
 * fallback_reason and without setting made. ApplyStrip relies on PlanStrip's tests and does not
 * repeat them.
 */
#include "package/engine_image.h"

#include <algorithm>
#include <cstring>

#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/package_result.h"
#include "package/pe_format.h"

namespace tess {
namespace {

struct SectionEntry {
  uint32_t virtual_size, virtual_address, raw_size, raw_pointer;
};

SectionEntry EntryAt(const uint8_t* p) {
  return {LoadU32(p + pe::kSectionVirtualSize), LoadU32(p + pe::kSectionVirtualAddress),
          LoadU32(p + pe::kSectionSizeOfRawData), LoadU32(p + pe::kSectionPointerToRawData)};
}

// The end of a section in memory, where a virtual size of 0 falls back to the raw size. Address
// 0x1000, size 0x1234 and alignment 0x1000 give 0x3000.
uint64_t MappedEnd(const SectionEntry& e, uint32_t alignment) {
  return e.virtual_address + pe::AlignUp(e.virtual_size ? e.virtual_size : e.raw_size, alignment);
}

// What the patch needs to know about the headers, or why it cannot be done.
struct StripPlan {
  int64_t table = 0;
  uint32_t new_size_of_image = 0;
};

// Returns null with the plan filled in, or the reason with the plan untouched. image_length is the
// length the file will have without the package.
const char* PlanStrip(const String& prefix, const PackageSection& s, int64_t image_length,
                      StripPlan* plan) {
  const uint8_t* p = prefix.bytes();
  const int64_t len = prefix.length();
  const int64_t n = s.pe_offset;
  const int64_t table = n + pe::kOptionalHeader + s.size_of_optional_header;
  // Tested first, because the signature, header fields and section entries read below lie before
  // the table's end.
  if (table + int64_t{s.number_of_sections} * pe::kSectionEntrySize > len)
    return "the section table does not lie before the package";
  if (std::memcmp(p + n, "PE\0\0", 4) != 0) return "no PE signature";
  // The optional header must reach through CheckSum, since the fields up to there are later read
  // and written without another size test.
  if (s.size_of_optional_header < pe::kCheckSum + 4 - pe::kOptionalHeader ||
      LoadU16(p + n + pe::kOptionalMagic) != pe::kPe32Magic)
    return "not a PE32 optional header";
  uint32_t alignment = LoadU32(p + n + pe::kSectionAlignment);
  // A power of two has no bit in common with the number below it: 0x1000 passes, while 0x1800
  // leaves 0x1000 and fails.
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return "bad section alignment";

  const SectionEntry pkg = EntryAt(p + s.entry_position);
  const uint64_t pkg_start = pkg.raw_pointer, pkg_end = pkg_start + pkg.raw_size;
  uint64_t needed_image = 0;
  for (int32_t i = 0; i < s.number_of_sections; ++i) {
    if (i == s.index) continue;
    SectionEntry e = EntryAt(p + table + i * pe::kSectionEntrySize);
    // SizeOfImage can only be cut at its end, so the package must have the highest address.
    if (e.virtual_address >= pkg.virtual_address) return "the package is not the last section";
    needed_image = std::max(needed_image, MappedEnd(e, alignment));
    if (e.raw_size == 0 || e.raw_pointer == 0) continue;
    uint64_t start = e.raw_pointer, end = start + e.raw_size;
    if (start < pkg_end && end > pkg_start) return "a section overlaps the package";
    // Such a section moves down by the package's raw size, and its new end must lie within the
    // shortened file: with 0x4000 bytes removed, an end of 0x9000 becomes 0x5000.
    if (start >= pkg_end && end - pkg.raw_size > static_cast<uint64_t>(image_length))
      return "a section behind the package is not kept";
  }
  uint64_t removed = pe::AlignUp(pkg.virtual_size ? pkg.virtual_size : pkg.raw_size, alignment);
  uint32_t size_of_image = LoadU32(p + n + pe::kSizeOfImage);
  // The first test keeps the subtraction in the second from wrapping; what is left must still
  // cover every kept section.
  if (removed > size_of_image || size_of_image - removed < needed_image)
    return "SizeOfImage does not cover the package";
  plan->table = table;
  plan->new_size_of_image = static_cast<uint32_t>(size_of_image - removed);
  return nullptr;
}

// Expects an image whose package bytes are already gone, while s still describes the old layout.
// File offsets in the headers are therefore compared with the package's old place.
void ApplyStrip(const PackageSection& s, const StripPlan& plan, String* image) {
  uint8_t* p = reinterpret_cast<uint8_t*>(image->data());
  const int64_t n = s.pe_offset;
  const uint32_t removed_raw = s.size_of_raw_data;
  const int64_t pkg_ptr = s.pointer_to_raw_data;

  StoreU16(p + n + pe::kNumberOfSections, static_cast<uint16_t>(s.number_of_sections - 1));
  uint32_t initialized = LoadU32(p + n + pe::kSizeOfInitializedData);
  StoreU32(p + n + pe::kSizeOfInitializedData,
           initialized > removed_raw ? initialized - removed_raw : 0);
  StoreU32(p + n + pe::kSizeOfImage, plan.new_size_of_image);

  // Close the gap in the table. The freed last slot takes the header bytes that follow
  // the table (the padding the table can grow into), or zeros where the headers end.
  uint8_t* table = p + plan.table;
  // With 5 sections and the package at index 2, entries 3 and 4 move to slots 2 and 3, and slot 4
  // is freed.
  const int32_t last = s.number_of_sections - 1;
  std::memmove(table + s.index * pe::kSectionEntrySize,
               table + (s.index + 1) * pe::kSectionEntrySize,
               static_cast<size_t>((last - s.index) * pe::kSectionEntrySize));
  int64_t table_end = plan.table + int64_t{s.number_of_sections} * pe::kSectionEntrySize;
  uint32_t size_of_headers = LoadU32(p + n + pe::kSizeOfHeaders);
  uint8_t* slot = table + last * pe::kSectionEntrySize;
  // The package's old start also bounds the copy, so bytes from behind the removed section are not
  // taken for header padding.
  if (table_end + pe::kSectionEntrySize <= std::min<int64_t>(size_of_headers, pkg_ptr))
    std::memcpy(slot, p + table_end, pe::kSectionEntrySize);
  else
    std::memset(slot, 0, pe::kSectionEntrySize);

  // Raw data that lay behind the package moved down by its raw size.
  for (int32_t i = 0; i < last; ++i) {
    uint8_t* entry = table + i * pe::kSectionEntrySize;
    uint32_t ptr = LoadU32(entry + pe::kSectionPointerToRawData);
    if (ptr != 0 && ptr >= pkg_ptr + int64_t{removed_raw})
      StoreU32(entry + pe::kSectionPointerToRawData, ptr - removed_raw);
  }

  // A signature no longer covers the changed file: drop an entry that now points at
  // moved or missing bytes.
  const int64_t length = image->length();
  if (s.size_of_optional_header >= pe::kCertificateEntry + 8 - pe::kOptionalHeader &&
      LoadU32(p + n + pe::kNumberOfRvaAndSizes) > pe::kCertificateDirectoryIndex) {
    uint8_t* cert = p + n + pe::kCertificateEntry;
    uint64_t offset = LoadU32(cert), size = LoadU32(cert + 4);
    if ((offset != 0 || size != 0) && (offset >= static_cast<uint64_t>(pkg_ptr) ||
                                       offset + size > static_cast<uint64_t>(length))) {
      StoreU32(cert, 0);
      StoreU32(cert + 4, 0);
    }
  }

  // Done last, since the sum must reflect the edits above. A field of 0 stays 0.
  if (LoadU32(p + n + pe::kCheckSum) != 0)
    StoreU32(p + n + pe::kCheckSum, pe::ImageChecksum(p, length, n + pe::kCheckSum));
}

}  // namespace

int BuildEngineImage(ByteSource& file, const PackageSection& section,
                     const EngineImageRequest& request, EngineImage* image) {
  *image = EngineImage();
  image->uninstaller_size = section.file_size;

  String prefix;
  if (!ReadBytesAt(file, 0, section.pointer_to_raw_data, &prefix)) return kCorruptEnginePrefix;
  if (request.check_engine_checksum) {
    int64_t start =
        std::min<int64_t>(section.pe_offset + pe::kEngineChecksumStart, prefix.length());
    // The builder writes the security directory empty; a signature added afterwards
    // fills it in, and is no damage to the engine.
    const int64_t entry = section.certificate_entry_position;
    // The entry is blanked only when all 8 bytes lie in the summed range, and put back afterwards
    // because the prefix becomes the start of the image.
    const bool blank_entry = entry >= start && entry + 8 <= prefix.length();
    char saved[8] = {};
    if (blank_entry) {
      std::memcpy(saved, prefix.data() + entry, 8);
      std::memset(prefix.data() + entry, 0, 8);
    }
    const uint32_t checksum = PackageChecksum(prefix.bytes() + start, prefix.length() - start);
    if (blank_entry) std::memcpy(prefix.data() + entry, saved, 8);
    if (checksum != request.engine_checksum) return kCorruptEngineChecksum;
  }
  if (!request.strip_package) return kPackageOk;

  // What follows the section is kept, except archive data stored in the file, which
  // belongs to the package and runs to the end of the file.
  int64_t tail_start = int64_t{section.pointer_to_raw_data} + section.size_of_raw_data;
  int64_t tail_end = section.file_size;
  if (request.archive_in_file_position >= 0)
    tail_end = std::min(tail_end, request.archive_in_file_position);
  // Archive data that starts right behind the section leaves an empty tail.
  int64_t tail_length = std::max<int64_t>(0, tail_end - tail_start);

  StripPlan plan;
  // Planned from lengths alone, before the tail is read, so a rejected layout costs no further
  // read.
  if (const char* reason = PlanStrip(prefix, section, prefix.length() + tail_length, &plan)) {
    image->fallback_reason = reason;
    return kPackageOk;
  }
  String tail;
  if (tail_length > 0 && !ReadBytesAt(file, tail_start, tail_length, &tail))
    return kCorruptEngineTail;
  if (prefix.length() + tail_length > String::kAll - 2048) return kCorruptEngineTail;
  image->bytes = std::move(prefix);
  image->bytes.Append(tail);
  ApplyStrip(section, plan, &image->bytes);
  image->made = true;
  image->uninstaller_size = image->bytes.length();
  return kPackageOk;
}

}  // namespace tess
