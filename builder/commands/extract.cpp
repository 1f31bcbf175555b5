/*
 * Unpacks an installer into a folder, or only lists what would come out, and renders the outcome
 * as text or JSON. ExtractInstaller makes a staging folder and hands ReadInstaller a FileWriter:
 * Open turns a record into a path, settles clashes through ExtractPaths and adds it to the report,
 * Write appends content, and Close finishes the file with its date and read-only state. The
 * staging folder is renamed to the destination only after a successful read and is deleted
 * otherwise. Listing takes the same route without touching the disk, so it shows the same renames.
 */
#include "builder/commands/extract.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

#include "builder/commands/inspect.h"
#include "builder/output/json.h"
#include "builder/output/report_text.h"
#include "builder/platform/name_case.h"
#include "builder/platform/utf8_path.h"
#include "builder/project/windows_names.h"

namespace tess::builder {
namespace fs = std::filesystem;
namespace {

constexpr int32_t kReadOnlyAttribute = 1;

struct KindName {
  FileKind kind;
  const char* name;
};
// A kind's folder is the first component of its records' paths. The names all differ, so records
// of two listed kinds cannot clash; a kind without a row here goes to "other".
constexpr KindName kKindFolders[] = {
    {FileKind::kAppFile, "app"},
    {FileKind::kSharedFile, "shared"},
    {FileKind::kFontFile, "font"},
    {FileKind::kStartupAppFile, "startup_app"},
    {FileKind::kSystemFile, "system"},
    {FileKind::kSystemComServer, "system_com_server"},
    {FileKind::kSystemTypeLibrary, "system_type_library"},
    {FileKind::kVersionedAppFile, "versioned_app"},
    {FileKind::kDriverInf, "driver_inf"},
    {FileKind::kMsiPackage, "msi_package"},
    {FileKind::kControlPanelApplet, "control_panel_applet"},
};

// Paths compare as Windows compares names, for the whole of Unicode.
std::string Lower(const std::string& s) { return WindowsNameKey(s); }

// The record's date as the file's modification time; false when it has no full date
// and time (the file keeps the time it was written).
bool SetFileDate(const fs::path& path, const StoredDateTime& d) {
  using namespace std::chrono;
  if (d.month == 0 || d.hour < 0) return false;
  const year_month_day date{year{d.year}, month{static_cast<unsigned>(d.month)},
                            day{static_cast<unsigned>(d.day)}};
  // ok() catches days that the month does not have, such as 30 February; the time of day has to be
  // range-checked by hand.
  if (!date.ok() || d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59) {
    return false;
  }
  // sys_days counts in UTC, so the stored fields are taken as UTC, with no time zone conversion.
  const sys_seconds when = sys_days{date} + hours{d.hour} + minutes{d.minute} + seconds{d.second};
  std::error_code error;
  fs::last_write_time(path, file_clock::from_sys(when), error);
  return !error;
}

// A fresh folder beside dir that no one else uses.
fs::path MakeStagingFolder(const fs::path& dir) {
  std::random_device random;
  // A bare name such as "out" has no parent path, so the current folder is used. Sharing the
  // parent lets the final rename move the folder without copying files.
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string name = ".";
    name.append(PathToUtf8(dir.filename())).append(".partial-").append(suffix);
    fs::path staging = parent / PathFromUtf8(name);
    std::error_code ec;
    // For a folder that already exists create_directory returns false without an error, and
    // another suffix is tried. Only true proves that this call made the folder, so that deleting
    // it after a failure removes nothing of anyone else's.
    if (fs::create_directory(staging, ec)) return staging;
    if (ec) throw std::runtime_error(PathToUtf8(staging) + ": cannot be created: " + ec.message());
  }
  throw std::runtime_error("cannot make a folder beside " + PathToUtf8(dir));
}

// Writes each record's content into its file below the staging folder as the reader
// delivers it.
class FileWriter : public RecordVisitor, public ContentSink {
 public:
  FileWriter(const fs::path* root, ExtractReport* report) : root_(root), report_(report) {}

  // Throws for a name that cannot be written or placed. The record enters the report before its
  // file is created, so a failed run still lists the records it reached. With no root (listing
  // only) the returned sink is null.
  ContentSink* Open(const FileRecord& record) override {
    std::string problem;
    const std::string wanted = ExtractPath(record, &problem);
    if (wanted.empty()) throw std::runtime_error(problem);
    std::string path = paths_.Place(wanted, &problem);
    if (path.empty()) throw std::runtime_error(problem);
    report_->files.push_back(
        {path,
         {record.name.str(), record.kind, record.flags, record.attributes, record.date,
          record.text.str(), record.target.str(), record.content_size},
         path == wanted ? std::string() : wanted});
    if (!root_) return nullptr;
    current_ = *root_ / PathFromUtf8(path);
    fs::create_directories(current_.parent_path());
    out_.open(current_, std::ios::binary | std::ios::trunc);
    if (!out_) Fail("cannot be created");
    return this;
  }

  void Write(const uint8_t* bytes, int32_t count) override {
    out_.write(reinterpret_cast<const char*>(bytes), count);
    if (!out_) Fail("cannot be written");
  }

  void Close(const FileRecord& record) override {
    if (!root_) return;
    // Buffered bytes may reach the disk only now, so a full disk can first show at the close.
    out_.close();
    if (!out_) Fail("cannot be written");
    // The date has to follow the close, since a later write would replace it. A date that cannot
    // be set is not an error.
    SetFileDate(current_, record.date);
    // -1 has every bit set and would pass the mask as read-only, so it is excluded first.
    if (record.attributes != -1 && (record.attributes & kReadOnlyAttribute)) {
      fs::permissions(current_,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(PathToUtf8(current_) + ": " + what + ": " + std::strerror(errno));
  }

  const fs::path* root_;
  ExtractReport* report_;
  ExtractPaths paths_;
  fs::path current_;
  std::ofstream out_;
};

}  // namespace

const char* KindFolderName(FileKind kind) {
  for (const KindName& k : kKindFolders)
    if (k.kind == kind) return k.name;
  return "other";
}

// The check looks at the name as stored, while the message shows it in UTF-8. The name
// "bin\tool.dll" of kind kAppFile gives "app/bin/tool.dll".
std::string ExtractPath(const FileRecord& record, std::string* problem) {
  const std::string name = FileNameUtf8(record.name.str());
  if (std::string why = RelativeNameProblem(record.name.view()); !why.empty()) {
    *problem = "the file name '" + name + "' cannot be extracted: " + why;
    return "";
  }
  std::string path = std::string(KindFolderName(record.kind)) + "/" + name;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

namespace {

// "name~2.ext": the counter goes before the extension of the last component, so the
// file keeps its type.
std::string WithCounter(const std::string& path, int n) {
  // Only a dot after the first character of the last component starts an extension: "app/tool.dll"
  // gives "app/tool~2.dll", but "app/a.b/readme" gives "app/a.b/readme~2" and "app/.cfg" gives
  // "app/.cfg~2".
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) dot = path.size();
  return path.substr(0, dot) + "~" + std::to_string(n) + path.substr(dot);
}

}  // namespace

// Refuses before any member changes, then finds a free path and records it. With "app/Read.me"
// placed, "app/READ.ME" has the same key, finds its counter at 2 and becomes "app/READ~2.ME"; the
// next record of that key goes on with 3.
std::string ExtractPaths::Place(const std::string& wanted, std::string* problem) {
  const std::string key = Lower(wanted);
  // A folder of this path that an earlier file already holds as a file cannot be made.
  for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
    if (auto file = files_.find(key.substr(0, slash)); file != files_.end()) {
      *problem = "two files of the package need " + file->second + " as a file and as a folder (" +
                 file->second + ", " + wanted + ")";
      return "";
    }
  }
  std::string path = wanted;
  // Counters go on from the last one this name took, so many records of one name are
  // placed in linear time rather than each trying every counter before it.
  int& counter = next_counter_[key];
  if (counter == 0) counter = 2;
  // Each try starts from wanted, so suffixes do not pile up ("x~3", not "x~2~3"). Folders count as
  // taken too: once "app/x/y.txt" is placed, a file "app/x" becomes "app/x~2".
  while (files_.count(Lower(path)) || folders_.count(Lower(path)))
    path = WithCounter(wanted, counter++);
  const std::string placed = Lower(path);
  // The path as placed is recorded, so a later record whose own name is "tool~2.dll" finds it
  // taken.
  files_.emplace(placed, path);
  for (size_t slash = placed.find('/'); slash != std::string::npos;
       slash = placed.find('/', slash + 1)) {
    folders_.insert(placed.substr(0, slash));
  }
  return path;
}

// The loop also stops at a root such as "/", which has no relative part and is its own parent.
fs::path ExtractFolderPath(const fs::path& dir) {
  // "out/" names the folder "out": without this its name would be empty and the
  // staging folder would go inside it.
  fs::path path = dir;
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

ExtractReport ExtractInstaller(const std::string& installer, const fs::path& given,
                               bool list_only) {
  ExtractReport report;
  const fs::path dir = ExtractFolderPath(given);
  fs::path staging;
  if (!list_only) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::exists(status) && !(fs::is_directory(status) && fs::is_empty(dir, ec) && !ec)) {
      report.problem = PathToUtf8(dir) + " exists and is not an empty folder";
      return report;
    }
    // The folders above it are made as they would be for the files themselves.
    if (dir.has_parent_path() && !fs::create_directories(dir.parent_path(), ec) && ec) {
      report.problem = PathToUtf8(dir.parent_path()) + ": cannot be created: " + ec.message();
      return report;
    }
    try {
      staging = MakeStagingFolder(dir);
    } catch (const std::exception& e) {
      report.problem = e.what();
      return report;
    }
  }
  try {
    // The writer lives inside the try block, so its stream is closed before the cleanup below,
    // whether the read ends with a failure code or an exception; Windows does not delete a file
    // that is still open this way.
    FileWriter writer(list_only ? nullptr : &staging, &report);
    report.installer = ReadInstaller(installer, &writer);
    if (!list_only && report.ok()) {
      // The empty folder goes first, since Windows does not rename onto an existing one.
      // fs::remove throws if the folder has been filled in the meantime, so such files survive and
      // the extraction fails instead.
      if (fs::exists(dir)) fs::remove(dir);
      fs::rename(staging, dir);
      return report;
    }
  } catch (const std::exception& e) {
    report.problem = e.what();
  }
  if (!list_only) {
    std::error_code ignored;
    // Read-only files must become writable for their folder to go.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(staging, ignored)) {
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(staging, ignored);
  }
  return report;
}

// Files reported before a failure are still listed above it. A refusal in problem takes precedence
// over the engine's failure text.
std::string ExtractText(const ExtractReport& r, const fs::path& dir, bool list_only) {
  std::string out;
  int64_t bytes = 0;
  for (const ExtractedFile& f : r.files) {
    char line[64];
    std::snprintf(line, sizeof line, "  %12d  %-19s  ", f.record.size,
                  DateText(f.record.date).c_str());
    out += line + TerminalText(f.path);
    if (!f.record.target.empty()) out += "  -> " + TerminalText(FileNameUtf8(f.record.target));
    if (!f.clashes_with.empty())
      out += "  (renamed: " + TerminalText(f.clashes_with) + " is taken)";
    out += "\n";
    bytes += f.record.size;
  }
  if (!r.ok()) {
    return out + "FAILED: " +
           TerminalText(r.problem.empty() ? PackageTextUtf8(r.installer.failure) : r.problem) +
           (list_only ? "\n" : "; nothing written\n");
  }
  return out + std::to_string(r.files.size()) + " files, " + std::to_string(bytes) + " bytes" +
         (list_only ? ", every checksum consistent\n"
                    : " written into " + TerminalText(PathToUtf8(ExtractFolderPath(dir))) + "\n");
}

// After a failure "files" can still hold the records reached, though none of them is kept on disk,
// so a consumer has to look at "ok" first.
std::string ExtractJson(const ExtractReport& r, const fs::path& dir, bool list_only) {
  Json files = Json::array();
  for (const ExtractedFile& f : r.files) {
    files.push_back(
        Json{{"path", f.path},
             {"name", FileNameUtf8(f.record.name)},
             {"kind", KindFolderName(f.record.kind)},
             {"size", f.record.size},
             {"date", DateText(f.record.date)},
             {"attributes", f.record.attributes},
             {"target", PackageTextUtf8(f.record.target)},
             {"renamed_from", f.clashes_with.empty() ? Json(nullptr) : Json(f.clashes_with)}});
  }
  Json out = Json::object();
  out["ok"] = r.ok();
  out["result"] = r.installer.result;
  out["failure"] = r.problem.empty() ? PackageTextUtf8(r.installer.failure) : r.problem;
  out["dir"] = list_only ? Json(nullptr) : Json(PathToUtf8(ExtractFolderPath(dir)));
  out["files"] = files;
  return JsonDocument(out);
}

}  // namespace tess::builder
