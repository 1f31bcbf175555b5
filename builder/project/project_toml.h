// Reading one TOML table of a project with the checks every key needs: its type, its
// range, its allowed names, and no keys that nothing reads (a misspelt key is an error,
// not a silent default). Every error names the file, the line and the full key.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "builder/project/project.h"

namespace tess::builder {

class TomlSection {
 public:
  TomlSection(const toml::table& table, std::string path, const std::filesystem::path& file)
      : table_(table), path_(std::move(path)), file_(file) {}

  bool Has(std::string_view key) const { return table_.contains(key); }
  // A UTF-8 text as written; empty when absent.
  std::string Utf8(std::string_view key, std::string fallback = "");
  // A text converted to the engine's code page 1252, line breaks made CR LF.
  String Text(std::string_view key, std::string fallback = "");
  // A displayed text: code page 1252 when it fits, else UTF-8 behind a byte-order mark.
  String DisplayText(std::string_view key, std::string fallback = "");
  bool Bool(std::string_view key, bool fallback = false);
  int64_t Int(std::string_view key, int64_t min, int64_t max, int64_t fallback = 0);
  double Real(std::string_view key, double fallback = 0);
  // A colour as "#RRGGBB", stored as COLORREF 0x00BBGGRR.
  uint32_t Color(std::string_view key, uint32_t fallback = 0);
  // One of the given names; its value.
  int64_t Choice(std::string_view key, std::initializer_list<std::pair<const char*, int64_t>> names,
                 int64_t fallback);
  // A date "YYYY-MM-DD" or date-time "YYYY-MM-DDTHH:MM:SS"; absent: no date.
  StoredDateTime Date(std::string_view key);
  // The bytes of a file named relative to the project; empty when the key is absent.
  std::string FileBytes(std::string_view key);
  std::filesystem::path FilePath(std::string_view key);

  const toml::table* Table(std::string_view key);
  const toml::array* Array(std::string_view key);
  // Marks a key as read without reading it (for keys handled elsewhere).
  void Accept(std::string_view key) { read_.insert(std::string(key)); }

  // A required key that is absent. The failure waits for Finish, which reports an
  // unknown key first: a misspelt required key ("nmae") is then named as misspelt, not
  // as missing. The first such failure counts.
  void Require(bool present, std::string_view key, const std::string& message);

  // Fails on the first key that was not read, suggesting the nearest key that is read
  // here, then on a missing required key. With a parent, a missing required key is
  // handed to it instead, so that its own unknown keys are reported first.
  void Finish(TomlSection* parent = nullptr);

  [[noreturn]] void Fail(std::string_view key, const std::string& message) const;
  [[noreturn]] void FailAt(const toml::node& node, std::string_view key,
                           const std::string& message) const;
  std::string FullKey(std::string_view key) const;
  int LineOf(std::string_view key) const;
  const std::filesystem::path& file() const { return file_; }
  const toml::table& table() const { return table_; }
  const std::string& path() const { return path_; }

 private:
  const toml::node* Get(std::string_view key);

  const toml::table& table_;
  std::string path_;
  const std::filesystem::path& file_;
  std::set<std::string> read_;
  std::optional<ProjectError> missing_;
};

// The name among known that is nearest to key, within two edits (one for names of up
// to three letters; swapping two neighbours counts as one edit); empty when none is.
std::string NearestName(std::string_view key, const std::set<std::string>& known);

// Reads a table of numbered messages ("13" = "text") into messages, replacing what is
// there; numbers run from 0 to 9,999.
void ReadMessageTable(TomlSection& section, std::map<int32_t, String>& messages);

// UTF-8 to code page 1252; false when a character has no place in it (out is then the
// text with '?' in those places). Invalid UTF-8 also gives false.
bool Utf8ToCp1252(std::string_view utf8, std::string& out);
// A file name or path for the engine's file layer: code page 1252 when every character
// has a place there, else "|" and the UTF-8 text, which the layer hands to the wide
// system calls. Invalid UTF-8 gives false.
bool Utf8ToFileLayerText(std::string_view utf8, std::string& out);
// A licence or readme file's bytes as the package stores them: a file that begins with a
// byte-order mark as it is; valid UTF-8 that is not plain ASCII in code page 1252 when
// every character fits, else behind a UTF-8 byte-order mark; anything else as code page
// 1252. Line breaks of unmarked files become CR LF.
std::string PackageTextFile(const std::string& bytes);
// A text file's bytes as the text of one message: UTF-16 with its byte-order mark and
// UTF-8 with or without one are taken as PackageTextFile takes unmarked UTF-8, since a
// message's line breaks are rewritten byte by byte and UTF-16 would not survive that.
// False for UTF-16 that is not valid.
bool MessageTextFile(const std::string& bytes, std::string& out);
// Lone LF, lone CR and LF CR become CR LF.
std::string ToCrLf(std::string_view text);

}  // namespace tess::builder
