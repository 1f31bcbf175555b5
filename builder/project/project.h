// A publisher's project: the product description and the files to install, loaded
// from one readable TOML file (documented key by key in docs/project-file.md).
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/file_record.h"
#include "package/setup_data.h"

namespace tess::builder {

// A load error that names the file, the line and the key at fault.
class ProjectError : public std::runtime_error {
 public:
  ProjectError(std::string file, int line, std::string key, const std::string& message);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& key() const { return key_; }

 private:
  std::string file_;
  int line_;
  std::string key_;
};

// File kinds and overwrite modes are those of the archive's file records.
using ProjectFileKind = tess::FileKind;
using OverwriteMode = tess::OverwriteMode;

// One file to install: where its bytes come from and its record's fields.
struct ProjectFile {
  std::filesystem::path source;  // absolute, resolved against the project's folder
  std::string name;              // relative destination name; may hold sub-folders
  ProjectFileKind kind = ProjectFileKind::kAppFile;
  OverwriteMode overwrite = OverwriteMode::kAlways;
  bool desktop_shortcut = false;
  bool start_menu_shortcut = false;
  bool keep_on_uninstall = false;
  bool to_uninstall_data_folder = false;
  bool remove_msi_on_uninstall = false;
  int32_t attributes = -1;  // -1: as the system sets them
  // Modification time in UTC; month 0 takes the source file's time at build time.
  StoredDateTime date{};
  std::string text;  // version, font title, applet name or shortcut title by kind
  std::string shortcut_icon;
  std::string shortcut_arguments;
  std::string target;
  std::string shortcut_working_folder;
  int32_t package_option = 0;  // kind 11 only
  int line = 0;                // the line of its [[file]] table in the project

  // The record's flags word: shortcut bits, overwrite mode in bits 2-4, then the rest.
  int32_t Flags() const;
};

struct Project {
  std::filesystem::path file;  // the project file as given
  SetupData setup;             // every field of the description, messages included
  std::vector<ProjectFile> files;
  // Build settings the project may carry; the command line can override them.
  std::string compression = "best";  // "best", "fast", "store" or "max"
};

// Where the default message catalogues live unless a project or the command line
// names another folder.
std::filesystem::path DefaultCatalogDir();

// Loads and checks a project file. Relative paths in it are resolved against the
// folder that holds it. Throws ProjectError.
Project LoadProject(const std::filesystem::path& file,
                    const std::filesystem::path& catalog_dir = DefaultCatalogDir());
// The same from text, with `file` used for messages and relative paths.
Project LoadProjectFromString(const std::string& text, const std::filesystem::path& file,
                              const std::filesystem::path& catalog_dir = DefaultCatalogDir());

}  // namespace tess::builder
