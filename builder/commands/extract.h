// `tessellon extract`: the files of an installer's package written out as the engine
// reads them, one folder per destination kind ("app", "shared", "font", ...) with the
// records' relative paths below it, their dates and their read-only attribute.
//
// Every checksum is checked on the way (the engine's own reader); a corrupt installer
// leaves nothing behind: the files go into a fresh folder beside the destination, which
// takes the destination's name only once the whole archive has been read.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/reader/installer_reader.h"

namespace tess::builder {

// The folder of a destination kind below the extraction folder: the kind's name in the
// project file.
const char* KindFolderName(FileKind kind);

// Where a record goes below the extraction folder ("app/bin/tool.dll"), or "" with
// *problem set when its name cannot be written there as it is (a name that climbs out,
// is absolute or that Windows could not hold).
std::string ExtractPath(const FileRecord& record, std::string* problem);

// The paths given out during one extraction. Paths compare without case, as on
// Windows and for the whole of Unicode, so "Read.me" and "READ.ME" are one file, and so
// are "Ärger.txt" and "ärger.txt". A record whose path is taken
// (records of the same name and kind that differ in their target, which can name
// folders of the target machine) is written as "name~2.ext", "name~3.ext", ... in record
// order, so every file comes out, the outcome depends only on the package and the
// listing says which record was renamed. A path that needs an earlier file as a folder
// cannot be written at all and is refused with both paths named.
class ExtractPaths {
 public:
  // The path for the next record that wants `wanted`, or "" with *problem set.
  std::string Place(const std::string& wanted, std::string* problem);

 private:
  // Keyed by WindowsNameKey of the path.
  std::map<std::string, std::string> files_;  // path -> path as placed
  std::set<std::string> folders_;             // folders below the root
  std::map<std::string, int> next_counter_;   // wanted path -> next counter
};

struct ExtractedFile {
  std::string path;  // below the extraction folder, "/"-separated, UTF-8
  FileSummary record;
  std::string clashes_with;  // the path it wanted when that was taken, else ""
};

struct ExtractReport {
  InstallerReport installer;  // result 0, or the engine's code for the corrupt part
  std::string problem;        // a refusal that is not a corrupt installer ("" when none)
  std::vector<ExtractedFile> files;
  bool ok() const { return installer.result == 0 && problem.empty(); }
};

// The folder that DIR names: "out/" is "out".
std::filesystem::path ExtractFolderPath(const std::filesystem::path& dir);

// Reads the installer's bytes and, unless list_only, writes its files into dir, which
// must not exist or be empty; the folders above it are made as needed. On any failure
// dir is left as it was.
ExtractReport ExtractInstaller(const std::string& installer, const std::filesystem::path& dir,
                               bool list_only);

// The report as text (one line per file, then the outcome) and as one JSON object.
std::string ExtractText(const ExtractReport& report, const std::filesystem::path& dir,
                        bool list_only);
std::string ExtractJson(const ExtractReport& report, const std::filesystem::path& dir,
                        bool list_only);

}  // namespace tess::builder
