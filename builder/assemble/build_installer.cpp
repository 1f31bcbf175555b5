/*
 * Joins an engine executable, setup data and a list of source files into one installer image and
 * puts it on disk. BuildInstaller checks the output folder and the engine, makes an archive entry
 * per file, has BuildInstallerBytes assemble the image in memory, then writes it through a
 * temporary file. The assembly order follows from sizes and checksums: archive and description are
 * encoded first, the section is added once its length is known, and the checksums that cover
 * earlier results come after them. FilesFromFolder supplies a file list from a folder's contents.
 * Problems found along the way are thrown as BuildError.
 */
#include "builder/assemble/build_installer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <span>
#include <system_error>

#include "builder/encode/encoder.h"
#include "builder/image/manifest_level.h"
#include "builder/image/pe_editor.h"
#include "builder/image/version_resource.h"
#include "builder/platform/file_walk.h"
#include "builder/platform/utf8_path.h"
#include "builder/project/destinations.h"
#include "builder/project/project_toml.h"
#include "builder/project/windows_names.h"
#include "builder/reader/installer_reader.h"
#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/deletion_date.h"
#include "package/firewall_lines.h"
#include "package/package_header.h"
#include "package/pe_format.h"
#include "package/scramble.h"

namespace tess::builder {
namespace {

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(PathToUtf8(path) + ": cannot be opened");
  // In large blocks: a character at a time costs more than the disk on some C libraries.
  std::string bytes;
  constexpr size_t kBlock = 1 << 20;
  for (;;) {
    const size_t used = bytes.size();
    // The string grows by a full block and is then cut to what was really read. A file of 2.5 MiB
    // takes three reads; one of exactly 1 MiB needs a second read that returns nothing, because
    // only that one meets the end.
    bytes.resize(used + kBlock);
    in.read(bytes.data() + used, kBlock);
    bytes.resize(used + static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  // Reaching the end also puts the stream in a failed state, so only bad() tells a read error from
  // a normal finish.
  if (in.bad()) throw BuildError(PathToUtf8(path) + ": cannot be read");
  bytes.shrink_to_fit();  // the last block's spare room
  return bytes;
}

// Splits the time into calendar day and time of day without any time zone conversion, so the
// stored fields are UTC.
StoredDateTime ModificationTime(const std::filesystem::path& path) {
  std::error_code ec;
  const std::chrono::sys_seconds sys = ModificationSeconds(path, ec);
  if (ec == std::errc::no_such_file_or_directory)
    throw BuildError(PathToUtf8(path) + ": the file does not exist");
  if (ec) throw BuildError(PathToUtf8(path) + ": modification time unreadable: " + ec.message());
  // Rounding down rather than towards zero keeps the time of day positive before 1970: one second
  // before the epoch becomes 31 December 1969, 23:59:59.
  auto days = std::chrono::floor<std::chrono::days>(sys);
  std::chrono::year_month_day ymd(days);
  std::chrono::hh_mm_ss hms(std::chrono::floor<std::chrono::seconds>(sys - days));
  return {static_cast<int32_t>(int(ymd.year())),       static_cast<int32_t>(unsigned(ymd.month())),
          static_cast<int32_t>(unsigned(ymd.day())),   static_cast<int32_t>(hms.hours().count()),
          static_cast<int32_t>(hms.minutes().count()), static_cast<int32_t>(hms.seconds().count())};
}

// Why the installer cannot be written where it is asked for; empty when nothing is known
// against it. Checked before the long work of a build.
std::string OutputFolderProblem(const std::filesystem::path& output) {
  const std::filesystem::path folder = output.parent_path();
  // A bare file name has no parent path and goes to the current folder, so there is nothing to
  // look up.
  if (folder.empty()) return "";
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(folder, ec).type();
  if (type == std::filesystem::file_type::not_found)
    return "cannot be created: its folder " + PathToUtf8(folder) + " does not exist";
  // The type none means that the status could not be found out. That is no proof against the
  // folder, so the later write is left to report any real problem.
  if (type != std::filesystem::file_type::directory && type != std::filesystem::file_type::none)
    return "cannot be created: " + PathToUtf8(folder) + " is not a folder";
  return "";
}

// Sets or clears one bit and leaves the others alone: bit 1 of 5 turned on gives 7, and turned off
// again gives 5. The shifted one is 64 bits wide so that bits above 31 can be reached.
void SetBit(uint64_t& word, int bit, bool on) {
  word = on ? (word | (uint64_t{1} << bit)) : (word & ~(uint64_t{1} << bit));
}

}  // namespace

// The least description used when a build has no project setup: one language, whose single message
// is the product name.
SetupData MinimalSetupData(const std::string& product_name) {
  SetupData d;
  d.DisplayName = String(product_name);
  d.Languages.names = {String("English")};
  d.Languages.messages = {Array<String>{String(product_name)}};
  return d;
}

// The engine bytes are copied and setup is taken by value, so the caller's data stay as they were
// while flags and headers are edited here. Both progress and summary may be null.
std::string BuildInstallerBytes(const std::string& engine_bytes, SetupData setup,
                                const std::vector<ArchiveEntry>& entries,
                                const ContainerOptions& options, ProgressSink* progress,
                                BuildSummary* summary) {
  BuildSummary local;
  // Without a summary from the caller the figures go to a local one, which spares the code below a
  // null test.
  BuildSummary& sum = summary ? *summary : local;
  std::string file = engine_bytes;
  EngineLayout layout = InspectEngine(file);
  // This edit belongs before the engine checksum is taken, as it changes the engine's own bytes.
  SetManifestLevel(file,
                   InstallerLevel(setup.AdminRequirement, ScopeOfPackage(setup.ProductFlags2)));
  const bool engine_had_checksum = LoadU32(reinterpret_cast<const uint8_t*>(file.data()) +
                                           layout.pe_offset + pe::kCheckSum) != 0;

  // The storage option decides this bit both ways, whatever the project had set. The options below
  // can only switch something on; when false they leave the project's own choice standing.
  SetBit(setup.ProductFlags, kFlagPackedChunks, options.storage != ChunkStorage::kStore);
  if (options.verify_checksums) SetBit(setup.ProductFlags, kFlagVerifyChecksums, true);
  if (options.strip_uninstaller) setup.ProductFlags2 |= uint32_t{1} << kFlag2StripUninstaller;
  if (options.archive_in_file) setup.ArchiveInFile = 1;
  // Read from setup after the option was merged in, so either the project or the option can move
  // the archive out of the section.
  const bool in_file = setup.ArchiveInFile != 0;

  ArchiveOptions archive_options;
  archive_options.storage = options.storage;
  archive_options.chunk_size = options.chunk_size;
  archive_options.threads = options.threads;
  ArchiveOutput archive = WriteArchive(entries, archive_options, progress);

  if (progress) progress->Stage("description", 1);
  String description = WriteSetupData(setup);
  std::span<const uint8_t> plain(description.bytes(), static_cast<size_t>(description.length()));
  std::vector<uint8_t> packed = EncodePackedBlock(
      plain, options.storage == ChunkStorage::kBest || options.storage == ChunkStorage::kMax
                 ? CompressionLevel::kBest
                 : CompressionLevel::kFast);
  if (progress) progress->Advance(1);

  PackageHeader header;
  // Taken over the plain description, before packing. The same value is the key for ScrambleBlock
  // below, so it must be set by then.
  header.DescriptionChecksum = PackageChecksum(description.bytes(), description.length());
  header.FileCount = static_cast<int32_t>(archive.content_sizes.size());
  for (int32_t size : archive.content_sizes) header.ContentSizes.Add(size);
  // The header grows with the number of files because it lists their content sizes, so FileCount
  // has to be filled in first.
  int64_t header_length = PackageHeaderLength(header.EngineVersion, header.FileCount);
  // With the archive in the file the section must end exactly where the archive
  // begins: the decoder ignores bytes after the stream, so the block is padded.
  if (in_file) {
    int64_t end = header_length + static_cast<int64_t>(packed.size());
    // With a file alignment of 512, an end at 1000 is raised to 1024 by 24 zero bytes; an end
    // already on a boundary gets none.
    packed.resize(packed.size() + (pe::AlignUp(end, layout.file_alignment) - end), 0);
  }
  // Tested after padding, because the padding is part of the stored block and counts towards the
  // limit.
  if (packed.size() >= static_cast<size_t>(kPackedSizeLimit))
    throw BuildError("the packed description is " + std::to_string(packed.size()) +
                     " bytes; at most 52,428,799 fit");
  // Comes after padding, so the added zeros are scrambled with the rest and PackedSize includes
  // them.
  ScrambleBlock(packed.data(), static_cast<int64_t>(packed.size()), header.DescriptionChecksum);
  header.PackedSize = static_cast<int32_t>(packed.size());
  header.ArchiveSize = static_cast<int32_t>(archive.data.size());
  header.ArchiveChecksum = PackageChecksum(archive.data.data(), archive.data.size());
  int64_t payload = header_length + header.PackedSize + header.ArchiveSize;
  // The sum is held in 64 bits and tested before it is narrowed for the header. The bound is
  // 2,147,418,112 bytes, which is 65,536 short of 2 GiB, and it counts the archive even when that
  // lies outside the section.
  if (payload > 0x7FFF0000) throw BuildError("the package would exceed 2 GiB");
  header.PayloadSize = static_cast<int32_t>(payload);

  // The section's size is known now, so the headers can be edited; the engine
  // checksum then covers the edited headers and every section before the package.
  int64_t section_length = header_length + header.PackedSize + (in_file ? 0 : header.ArchiveSize);
  // The package header holds the engine checksum, which cannot be taken until the section is in
  // the headers. Zeros of the right length therefore hold the place until the real bytes are
  // ready.
  std::string placeholder(static_cast<size_t>(section_length), '\0');
  AddedSection added =
      AddPackageSection(file, layout, placeholder, static_cast<uint32_t>(section_length));
  int64_t start = layout.pe_offset + pe::kEngineChecksumStart;
  // The range stops where the package's raw data begins. It could not reach further, since the
  // result is itself stored in the package header.
  header.EngineChecksum = PackageChecksum(file.data() + start, added.pointer_to_raw_data - start);

  String head = WritePackageHeader(header);
  std::string section(head.view());
  section.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  if (!in_file) section += archive.data;
  // Overwrites the zeros in place without making the file longer, so the section must come out at
  // exactly section_length bytes. That requires WritePackageHeader to yield the length computed by
  // PackageHeaderLength.
  std::copy(section.begin(), section.end(), file.begin() + added.pointer_to_raw_data);
  if (in_file) file += archive.data;
  // The image checksum covers the whole file, so it comes after the last change to it, the
  // appended archive included.
  FinishImageChecksum(file, layout, engine_had_checksum);

  sum.engine_size = static_cast<int64_t>(engine_bytes.size());
  sum.installer_size = static_cast<int64_t>(file.size());
  sum.description_size = description.length();
  sum.packed_size = header.PackedSize;
  sum.archive_size = header.ArchiveSize;
  sum.stream_size = archive.stream_size;
  sum.chunk_count = archive.chunk_count;
  sum.file_count = header.FileCount;
  // The caller's summary may hold a figure from an earlier build, so the sum starts again from
  // zero.
  sum.content_size = 0;
  for (int32_t size : archive.content_sizes) sum.content_size += size;

  // Read it back exactly as the engine will; a failure here is a builder fault.
  InstallerReport report = ReadInstaller(file);
  // Texts that the engine parses only while installing come from the project as written.
  if (report.result == kCorruptDeletionDate || report.result == kCorruptFirewallLine)
    throw BuildError("the installer would stop as corrupt: " + report.failure);
  if (report.result != 0)
    throw BuildError("internal error: the built installer does not read back: " + report.failure);
  return file;
}

std::vector<BuildFile> FilesFromFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw BuildError(PathToUtf8(folder) + ": not a folder");
  const std::vector<std::filesystem::path> found = RegularFilesBelow(folder, ec);
  if (ec) throw BuildError(PathToUtf8(folder) + ": cannot be listed: " + ec.message());
  std::vector<BuildFile> files;
  // Names that Windows takes for one ("README.TXT" beside "readme.txt") would leave one
  // file where the folder holds two.
  std::map<std::string, std::filesystem::path> keys;
  for (const std::filesystem::path& path : found) {
    // Names are stored relative to the folder and with backslashes: docs/a/readme.txt below it
    // becomes docs\a\readme.txt.
    std::string name = PathToUtf8(path.lexically_relative(folder));
    std::replace(name.begin(), name.end(), '/', '\\');
    std::string stored;
    if (!Utf8ToFileLayerText(name, stored))
      throw BuildError(PathToUtf8(path) + ": its name is not UTF-8");
    if (const std::string problem = RelativeNameProblem(stored); !problem.empty()) {
      throw BuildError(PathToUtf8(path) + ": its name " + problem);
    }
    // On a clash emplace keeps the earlier entry and returns it, which lets the message name both
    // files.
    if (const auto [it, fresh] =
            keys.emplace(FileDestinationKey(FileKind::kAppFile, stored, "", false), path);
        !fresh) {
      throw BuildError(PathToUtf8(it->second) + " and " + PathToUtf8(path) +
                       ": names that differ only in letter case are one file on Windows");
    }
    BuildFile f;
    f.source = path;
    f.record.name = String(stored);
    files.push_back(std::move(f));
  }
  // Sorting by stored name makes the order independent of how the folder was listed.
  std::sort(files.begin(), files.end(),
            [](const BuildFile& a, const BuildFile& b) { return a.record.name < b.record.name; });
  return files;
}

BuildSummary BuildInstaller(const BuildInput& input, ProgressSink* progress) {
  if (const std::string problem = OutputFolderProblem(input.output); !problem.empty())
    throw BuildError(PathToUtf8(input.output) + ": " + problem);
  std::string engine = ReadFileBytes(input.engine);
  try {
    // The result is dropped, since BuildInstallerBytes inspects the engine again. Doing it here
    // reports a bad engine before any source is looked at, and with its path in the message.
    InspectEngine(engine);
  } catch (const BuildError& e) {
    throw BuildError(PathToUtf8(input.engine) + ": " + e.what());
  }
  // Contents are read while the archive is written; here each file is only looked at
  // (and an executable whose version a record needs is read for it).
  std::vector<ArchiveEntry> entries;
  entries.reserve(input.files.size());
  if (progress) progress->Stage("reading", static_cast<int64_t>(input.files.size()));
  for (const BuildFile& f : input.files) {
    ArchiveEntry e;
    e.record = f.record;
    if (e.record.name.empty()) throw BuildError(PathToUtf8(f.source) + ": no destination name");
    // Month 0 marks a record without a date of its own; a date given by the project is kept.
    if (e.record.date.month == 0) e.record.date = ModificationTime(f.source);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(f.source, ec);
    if (ec) throw BuildError(PathToUtf8(f.source) + ": cannot be read: " + ec.message());
    // A file of exactly kMaxContentSize bytes is still accepted.
    if (size > static_cast<uintmax_t>(kMaxContentSize))
      throw BuildError(PathToUtf8(f.source) + ": larger than 1 GiB, the most a file record holds");
    e.source = f.source;
    e.source_size = static_cast<int64_t>(size);
    // Kinds that compare versions take the file's own version unless the project gives one.
    if (e.record.text.empty() && KindComparesVersions(e.record.kind))
      e.record.text = String(PeFileVersion(ReadFileBytes(f.source)));
    entries.push_back(std::move(e));
    if (progress) progress->Advance(1);
  }
  SetupData setup = input.setup ? *input.setup : MinimalSetupData(input.product_name);
  BuildSummary summary;
  // The image is complete and read back before the output is touched, so an error thrown here
  // leaves an earlier installer in place.
  std::string installer =
      BuildInstallerBytes(engine, std::move(setup), entries, input.options, progress, &summary);

  // Written next to the target and renamed, so a failed build never leaves half a file.
  std::filesystem::path temp = input.output;
  // The suffix is added to the whole name, so setup.exe is written as setup.exe.partial. Being in
  // the same folder, it can be renamed without a copy between file systems.
  temp += ".partial";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      throw BuildError(PathToUtf8(input.output) + ": cannot be created: " +
                       std::error_code(errno, std::generic_category()).message());
    }
    out.write(installer.data(), static_cast<std::streamsize>(installer.size()));
    // Closing writes out what is still buffered, which can fail as well, so the stream is tested
    // only afterwards.
    out.close();
    if (!out) {
      std::filesystem::remove(temp);
      throw BuildError(PathToUtf8(input.output) + ": cannot be written");
    }
  }
  std::error_code ec;
  // An existing file of that name is replaced in this one step.
  std::filesystem::rename(temp, input.output, ec);
  if (ec) {
    std::filesystem::remove(temp);
    throw BuildError(PathToUtf8(input.output) + ": cannot be written: " + ec.message());
  }
  // Adds the execute bits to the permissions already there. The error code is not looked at, so a
  // file system that refuses them does not fail the build.
  std::filesystem::permissions(input.output,
                               std::filesystem::perms::owner_exec |
                                   std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  if (progress) progress->Done();
  return summary;
}

}  // namespace tess::builder
