// Turning the engine executable into an installer: a new ".setup" section at the end
// of the image (virtual address at the aligned old SizeOfImage, raw data at the end of
// the file), with the header fields that describe the image updated.
#pragma once

#include <cstdint>
#include <string>

#include "builder/output/build_error.h"

namespace tess::builder {

struct EngineLayout {
  uint32_t pe_offset = 0;
  uint16_t number_of_sections = 0;
  uint16_t size_of_optional_header = 0;
  uint32_t file_alignment = 0;
  uint32_t section_alignment = 0;
  uint32_t size_of_image = 0;
  uint32_t size_of_headers = 0;
  int64_t table = 0;  // file position of the section table
};

// Checks that engine is a PE32 executable the package can be added to and returns its
// layout. Throws BuildError naming what is wrong.
EngineLayout InspectEngine(const std::string& engine);

struct AddedSection {
  uint32_t pointer_to_raw_data = 0;
  uint32_t virtual_address = 0;
  uint32_t size_of_raw_data = 0;
};

// Appends a section holding `contents` (padded to the file alignment) with the given
// virtual size, clears a certificate entry that the change invalidates (dropping the
// signature bytes when they end the file), and updates NumberOfSections, SizeOfImage and
// SizeOfInitializedData. Returns where the section went; `engine` is edited in place.
// The image checksum is left to FinishImageChecksum, once every byte is final.
AddedSection AddPackageSection(std::string& engine, const EngineLayout& layout,
                               const std::string& contents, uint32_t virtual_size);

// Recomputes the image checksum when the engine carried one (an engine linked without
// one keeps 0, which the loader accepts for programs).
void FinishImageChecksum(std::string& file, const EngineLayout& layout, bool engine_had_checksum);

}  // namespace tess::builder
