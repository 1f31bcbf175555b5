// Reading an installer the way the engine does, without running anything: the PE
// walk, the header, the description, the uninstaller image and every archive record,
// in the engine's order, stopping at the first failed check. `inspect` and `verify`
// print what it found; the build reads every installer back through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/engine_image.h"
#include "package/execution_level.h"
#include "package/file_record.h"
#include "package/package_header.h"
#include "package/package_locator.h"
#include "package/setup_data.h"
#include "package/streaming_archive_reader.h"

namespace tess::builder {

struct SectionSummary {
  std::string name;
  uint32_t virtual_address = 0, virtual_size = 0, raw_size = 0, raw_pointer = 0;
};

struct FileSummary {
  std::string name;
  FileKind kind = FileKind::kAppFile;
  int32_t flags = 0;
  int32_t attributes = -1;
  StoredDateTime date;
  std::string text;
  std::string target;
  int32_t size = 0;
};

struct InstallerReport {
  // 0, a corrupt-installer code, or kNoInstallationData / kEngineVersionMismatch.
  int result = 0;
  std::string failure;  // what failed, in words; empty on success
  int64_t file_size = 0;
  std::vector<SectionSummary> sections;
  // What the engine's manifest asks for when the installer starts; none when it names no
  // level.
  std::optional<ExecutionLevel> execution_level;
  PackageSection section;
  PackageHeader header;
  bool header_read = false;
  SetupData setup;
  bool setup_read = false;
  int64_t description_size = 0;
  EngineImage image;  // bytes dropped after checking; made and uninstaller_size kept
  bool archive_in_file = false;
  int64_t chunk_count = 0;
  std::vector<FileSummary> files;
};

// Receives every file record's content as the engine's reader checks it, for tools that
// write the files out (extract).
class RecordVisitor {
 public:
  virtual ~RecordVisitor() = default;
  // The record's fields; returns where its content goes, in order and in pieces (null:
  // checked and dropped).
  virtual ContentSink* Open(const FileRecord& record) = 0;
  // The whole content reached the sink and its checksum held.
  virtual void Close(const FileRecord& record) = 0;
};

// A visitor's files are whole only once the result is 0: a later record's failure makes
// every file it was given suspect (a chunk's checksum follows its records).
InstallerReport ReadInstaller(const std::string& file, RecordVisitor* visitor = nullptr);

// The check behind a corrupt-installer code (or the two special results), in words.
const char* ResultText(int result);

}  // namespace tess::builder
