// `tessellon extract`: the files of an installer's package written out as the engine
// reads them, one folder per destination kind ("app", "shared", "font", ...) with the
// records' relative paths below it, their dates and their read-only attribute.
//
// Every checksum is checked on the way (the engine's own reader); a corrupt installer
// leaves nothing behind: the files go into a fresh folder beside the destination, which
// takes the destination's name only once the whole archive has been read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "builder/installer_reader.h"

namespace tess::builder {

// The folder of a destination kind below the extraction folder: the kind's name in the
// project file.
const char* KindFolderName(FileKind kind);

// Where a record goes below the extraction folder ("app/bin/tool.dll"), or "" with
// *problem set when its name cannot be written there as it is (a name that climbs out,
// is absolute or that Windows could not hold).
std::string ExtractPath(const FileRecord& record, std::string* problem);

struct ExtractedFile {
  std::string path;  // below the extraction folder, "/"-separated, UTF-8
  FileSummary record;
};

struct ExtractReport {
  InstallerReport installer;  // result 0, or the engine's code for the corrupt part
  std::string problem;        // a refusal that is not a corrupt installer ("" when none)
  std::vector<ExtractedFile> files;
  bool ok() const { return installer.result == 0 && problem.empty(); }
};

// Reads the installer's bytes and, unless list_only, writes its files into dir, which
// must not exist or be empty. On any failure dir is left as it was.
ExtractReport ExtractInstaller(const std::string& installer, const std::filesystem::path& dir,
                               bool list_only);

// The report as text (one line per file, then the outcome) and as one JSON object.
std::string ExtractText(const ExtractReport& report, const std::filesystem::path& dir,
                        bool list_only);
std::string ExtractJson(const ExtractReport& report, const std::filesystem::path& dir,
                        bool list_only);

}  // namespace tess::builder
