// The uninstall data file "Uninstall.DAT": what an installation leaves for its removal.
//
// Layout, all 8-bit text with CR LF line ends, in one piece:
//   the UninstallList text (one line per file, "~" and the path per folder);
//   "[Strings]" with the texts the uninstaller shows ("~number" then the text), always;
//   then, each only when it has content and each after a blank line: "[AutoClose]"
//   (CSV: class pattern, title pattern, program name, action), "[Associations]"
//   ("extension~!~type name~!~verb"), "[Firewall]", "[INF]", "[MSI]" ("\"path\",level"),
//   "[Registry]" (full value paths), "[Registry2]" (the package's registry item text),
//   "[RegistryData]" (CSV: key path, value name, type, hexadecimal bytes: what the
//   installation wrote into each value, so that the removal deletes a value only while
//   it holds that) and "[ConditionalDelete]" (CSV: pattern, condition, value, flags).
//   Records written before "[RegistryData]" existed have none; their values are judged
//   by the key rules alone.
// Between "[Strings]" and "[AutoClose]" come, each only when it has content,
// "[CreatedFolders]" and "[CreatedKeys]": the folders and registry keys (full paths with
// their root prefix) that the installation made for the product's own items and that
// the removal takes away again once they are empty. They follow a "~0" line: a reader
// that does not know these headers takes them and their lines as the text of a message
// numbered 0, which it drops, so it never mistakes a folder or a key for a file or a
// registry item to delete.
// The section names and the message numbers are part of the stored format: files
// written by earlier installations are read back by later uninstallers.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "install/uninstall_list.h"
#include "package/setup_data.h"
#include "system/file_layer.h"

namespace tess {

inline constexpr char kUninstallDatName[] = "Uninstall.DAT";

// The messages saved for the uninstaller, in the order they are written.
inline constexpr int32_t kUninstallMessageNumbers[] = {10, 15, 20, 30, 34, 35,  49, 53, 55,
                                                       56, 57, 58, 59, 65, 67,  68, 69, 70,
                                                       71, 74, 79, 80, 99, 100, 101};
// The number under which the wizard pages' heading text is saved.
inline constexpr int32_t kHeaderTitleMessage = 999;

// Section headers, exactly as written and recognised.
inline constexpr char kSectionStrings[] = "[Strings]";
inline constexpr char kSectionAutoClose[] = "[AutoClose]";
inline constexpr char kSectionAssociations[] = "[Associations]";
inline constexpr char kSectionFirewall[] = "[Firewall]";
inline constexpr char kSectionInf[] = "[INF]";
inline constexpr char kSectionMsi[] = "[MSI]";
inline constexpr char kSectionRegistry[] = "[Registry]";
inline constexpr char kSectionRegistry2[] = "[Registry2]";
inline constexpr char kSectionRegistryData[] = "[RegistryData]";
inline constexpr char kSectionConditionalDelete[] = "[ConditionalDelete]";
inline constexpr char kSectionCreatedFolders[] = "[CreatedFolders]";
inline constexpr char kSectionCreatedKeys[] = "[CreatedKeys]";
// The line before the sections that earlier readers must skip (see above).
inline constexpr char kSkippedByEarlierReaders[] = "~0";

// The separator between the parts of an association line.
inline constexpr char kAssociationSeparator[] = "~!~";

// The in-memory uninstall record. Line lists hold their lines without line ends.
struct UninstallRecord {
  UninstallList uninstall_list;
  String header_title;
  Array<AutoCloseEntry> auto_close;  // the entries for uninstallation
  Array<String> association_lines;   // "extension~!~type name~!~verb"
  Array<String> firewall_lines;      // the package's firewall lines that were applied
  Array<String> inf_lines;           // installed driver INF files
  Array<String> msi_lines;           // "\"package path\",user-interface level"
  Array<String> registry_lines;      // full value paths to delete
  String registry_items;             // the package's registry item text as it stands
  Array<String> registry_data;       // FormatWrittenValue lines (install/registry_items.h)
  Array<FileDeletion> deletions;     // those flagged for uninstallation are saved
  Array<String> created_folders;     // folders made outside the listed ones, full paths
  Array<String> created_keys;        // keys made, "\HKLM\Software\Vendor" and the like
};

// What the integration steps of an installation add to the uninstall record besides
// the file list: lines of "Uninstall.DAT" and two values of the Uninstall key.
struct UninstallLines {
  Array<String> association_lines;
  Array<String> firewall_lines;
  Array<String> inf_lines;
  Array<String> msi_lines;
  Array<String> registry_lines;
  Array<String> registry_data;  // what was written into values (FormatWrittenValue)
  String product_fonts;         // "ProductFonts": quoted name and file name pairs
  String shared_files;          // "SharedFiles": quoted paths with their markers, ";"-separated
};

// "extension~!~type name~!~verb".
String FormatAssociationLine(const String& extension, const String& type_name, const String& verb);

// The current language's text of a message number.
using MessageText = std::function<String(int32_t number)>;

// The whole file as it is written.
String ComposeUninstallDat(const UninstallRecord& record, const MessageText& message);

// Writes the composed file as "Uninstall.DAT" in the uninstall-data folder, replacing
// an earlier one; true when the write reported no error.
bool WriteUninstallDat(FileSystem& fs, const String& uninstall_folder,
                       const UninstallRecord& record, const MessageText& message);

}  // namespace tess
