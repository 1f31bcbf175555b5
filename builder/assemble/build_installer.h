// The build pipeline: engine executable + description + files -> installer.
//
// The package section holds the header, the scrambled packed description and, unless
// the archive is kept in the file, the archive chunks. With the archive in the file the
// packed block is padded so that the section ends on the file alignment and the chunks
// follow it directly, running to the end of the file. Every installer is read back with
// the engine's own readers before it is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "builder/encode/archive_writer.h"
#include "builder/output/progress.h"
#include "package/setup_data.h"

namespace tess::builder {

// ProductFlags bits the container sets.
constexpr int kFlagPackedChunks = 5;
constexpr int kFlagVerifyChecksums = 32;
constexpr int kFlag2StripUninstaller = 5;

struct ContainerOptions {
  ChunkStorage storage = ChunkStorage::kFast;
  bool archive_in_file = false;    // sets the description's ArchiveInFile
  bool strip_uninstaller = false;  // ProductFlags2 bit 5
  bool verify_checksums = false;   // ProductFlags bit 32
  int64_t chunk_size = 16 << 20;
  unsigned threads = 0;
};

struct BuildFile {
  std::filesystem::path source;
  // The record's fields; a date with month 0 takes the source's modification time (UTC).
  FileRecord record;
};

struct BuildInput {
  std::filesystem::path engine;
  std::filesystem::path output;
  // The description; without one a minimal description for product_name is written.
  std::optional<SetupData> setup;
  std::string product_name = "Product";
  std::vector<BuildFile> files;
  ContainerOptions options;
};

struct BuildSummary {
  int64_t engine_size = 0;
  int64_t installer_size = 0;
  int64_t description_size = 0;  // decoded
  int64_t packed_size = 0;
  int64_t archive_size = 0;
  int64_t stream_size = 0;  // file records before packing
  int64_t content_size = 0;
  int64_t chunk_count = 0;
  int32_t file_count = 0;
};

// Builds the installer file. Throws BuildError naming the file at fault and why.
BuildSummary BuildInstaller(const BuildInput& input, ProgressSink* progress);

// The same in memory, for tests and tools: the installer's bytes.
std::string BuildInstallerBytes(const std::string& engine, SetupData setup,
                                const std::vector<ArchiveEntry>& entries,
                                const ContainerOptions& options, ProgressSink* progress,
                                BuildSummary* summary = nullptr);

// The description written until a project supplies one: every field at its empty
// value, one language "English" and message 0 holding the product name.
SetupData MinimalSetupData(const std::string& product_name);

// The files of a folder, recursively, as application files named by their relative
// paths (with backslashes), in a stable order.
std::vector<BuildFile> FilesFromFolder(const std::filesystem::path& folder);

}  // namespace tess::builder
