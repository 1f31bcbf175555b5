// MemorySystemFacts: machine facts for tests, set field by field.
//
// Shell folders, directories and the module path are plain fields; the environment is a
// name/value table used with the ExpandEnvironmentStrings rule; the registry is any
// backend (normally a MemoryRegistry the test seeds).
#pragma once

#include <map>
#include <string>

#include "system/path_variables.h"

namespace tess {

class MemorySystemFacts : public SystemFacts {
 public:
  explicit MemorySystemFacts(RegistryBackend& registry) : registry_(registry) {}

  std::map<int, String> shell_folders;  // by CSIDL number; missing = the call fails
  String windows_directory;
  String system_directory;
  String temp_path;
  String module_file_name;
  std::map<std::string, String> environment;  // names compared upper-cased
  bool environment_fails = false;
  bool is_64bit_windows = false;
  bool is_nt_family = true;
  std::map<std::string, String> long_names;  // by the path as asked for
  Vector<String> known_folders;

  void SetEnvironment(const std::string& name, const String& value);

  String ShellFolder(int csidl) override;
  String WindowsDirectory() override { return windows_directory; }
  String SystemDirectory() override { return system_directory; }
  String TempPath() override { return temp_path; }
  String ModuleFileName() override { return module_file_name; }
  bool ExpandEnvironment(const String& text, String* out) override;
  bool Is64BitWindows() override { return is_64bit_windows; }
  bool IsNtFamily() override { return is_nt_family; }
  RegistryBackend& Registry() override { return registry_; }
  String LongPathName(const String& path) override {
    const auto found = long_names.find(path.str());
    return found == long_names.end() ? String() : found->second;
  }
  Vector<String> KnownFolders() override { return known_folders; }

 private:
  RegistryBackend& registry_;
};

// The ExpandEnvironmentStrings rule over a lookup: each %NAME% whose variable exists is
// replaced by its value, other percent-delimited text stays.
template <typename Lookup>
String ExpandPercentNames(const String& text, Lookup lookup) {
  String out;
  int32_t pos = 0;
  while (pos < text.length()) {
    const int32_t open = text.FindByte('%', pos);
    if (open < 0) break;
    const int32_t close = text.FindByte('%', open + 1);
    if (close < 0) break;
    out.Append(text.Mid(pos, open - pos));
    String value;
    if (close > open + 1 && lookup(text.Mid(open + 1, close - open - 1), &value)) {
      out.Append(value);
      pos = close + 1;
    } else {
      // Not a variable: keep the first '%' and look again from the second one.
      out.Append(text.Mid(open, close - open));
      pos = close;
    }
  }
  out.Append(text.Mid(pos));
  return out;
}

}  // namespace tess
