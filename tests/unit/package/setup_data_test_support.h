// Test doubles for reading setup descriptions: hooks that record what the reader asked
// for, and a description with every field set.
#pragma once

#include <string>
#include <vector>

#include "package/setup_data.h"

namespace tess::testing {

class RecordingHooks : public SetupDataHooks {
 public:
  bool server_2003_or_later = true;
  bool redirection_succeeds = true;
  String windows_dir = "C:\\Windows";
  String program_files = "C:\\Program Files (x86)";
  String common_app_data = "C:\\ProgramData";
  String common_files = "C:\\Program Files (x86)\\Common Files";
  String user_programs = "C:\\users\\u\\AppData\\Local\\Programs";

  int windows_created = 0;
  // What the reader had read when the window was made: the window comes right after
  // the window fields, before PacingTime.
  std::string title_at_window;
  uint16_t pacing_at_window = 0xFFFF;
  int redirection_calls = 0;
  std::vector<std::string> expanded;

  void CreateInstallerWindow(const SetupData& so_far) override {
    ++windows_created;
    title_at_window = so_far.DisplayTitle.str();
    pacing_at_window = so_far.PacingTime;
  }
  bool IsServer2003OrLaterNotXp() override { return server_2003_or_later; }
  bool DisableFsRedirection() override {
    ++redirection_calls;
    return redirection_succeeds;
  }
  String WindowsDirectory() override { return windows_dir; }
  String ProgramFilesFolder() override { return program_files; }
  String CommonAppDataFolder() override { return common_app_data; }
  String CommonFilesFolder() override { return common_files; }
  String UserProgramsFolder() override { return user_programs; }
  // Path variables: only %ProductName% and %Version%, enough to see the values in effect.
  void ExpandPathVariables(String& text, const SetupData& so_far) override {
    expanded.push_back(text.str());
    text.ReplaceAll("%ProductName%", so_far.ProductName.c_str(), kFindIgnoreCase);
    text.ReplaceAll("%Version%", so_far.DisplayVersion.c_str(), kFindIgnoreCase);
  }
  void ExpandTextPlaceholders(String& text, const SetupData& so_far) override {
    text.ReplaceAll("<product>", so_far.ProductName.c_str(), kFindIgnoreCase);
    text.ReplaceAll("<description>", so_far.ProductDescription.c_str(), kFindIgnoreCase);
    text.ReplaceAll("<os>", windows_dir.c_str(), kFindIgnoreCase);
  }
  // Absolute: drive letter with colon and backslash, or UNC.
  String ResolvePath(const String& path, const String& base) override {
    if (path.StartsWith("\\\\") || (path.length() >= 3 && path[1] == ':' && path[2] == '\\')) {
      return path;
    }
    return base + "\\" + path;
  }
};

// A description with every field set to a value the reader keeps unchanged (absolute
// folders, non-empty defaults), so that writing and reading it back must give it again.
SetupData FullSetupData();

// Reads bytes with the recording hooks and no checksum test.
int ReadBack(const String& bytes, SetupData& out, RecordingHooks* hooks = nullptr,
             const char* name_override = "");

}  // namespace tess::testing
