/*
 * Decodes the setup description of a package and prints it as indented text or as JSON. Decoding
 * runs with hooks that put fixed tokens in place of the machine's folders, so the dump shows what
 * is stored and not what an installation would resolve. Describe then turns the SetupData into one
 * tree of nodes, and Plain and Json each walk that tree, so both forms carry the same fields in
 * the same order. A field added to Describe therefore appears in both. Binary contents are reduced
 * to size and checksum, and a password to whether it is set.
 */
#include "builder/description_dump.h"

#include <cstdio>
#include <utility>
#include <variant>
#include <vector>

#include "builder/project_options.h"
#include "builder/report_text.h"
#include "core/checksum.h"

namespace tess::builder {
namespace {

// Declared ahead because Object and List hold nodes while a Node can itself hold either of them.
// Object is a vector of pairs and not a map, so fields are printed in the order in which they were
// added.
struct Node;
using Object = std::vector<std::pair<std::string, Node>>;
using List = std::vector<Node>;

// One value of the tree: a scalar, or a container of further nodes. Literals are wrapped in
// std::string where a Node is made, since a character pointer also converts to bool.
struct Node {
  std::variant<std::string, int64_t, double, bool, Object, List> value;
};

Node Text(const String& s) { return {PackageTextUtf8(s.view())}; }
// Widens each integer to int64_t, the one integer alternative; unsigned 32-bit values keep their
// value instead of turning negative.
Node Int(int64_t v) { return {v}; }
Node Bool(bool v) { return {v}; }

// Stands in for contents that are too long or not readable as text: the size and an eight-digit
// checksum still show whether two packages differ there.
Node Bytes(const String& bytes) {
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08X",
                static_cast<unsigned>(PackageChecksum(bytes.data(), bytes.length())));
  return {Object{{"size", Int(bytes.length())}, {"checksum", {std::string(sum)}}}};
}

// The lowest byte is red and the third is blue, the reverse of the printed order: 0x00FF8000 gives
// "#0080FF". The top byte is ignored.
Node Color(uint32_t colorref) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", colorref & 0xFF, (colorref >> 8) & 0xFF,
                (colorref >> 16) & 0xFF);
  return {std::string(hex)};
}

Node Date(const StoredDateTime& d) {
  // Month 0 marks a missing date, and a negative hour below marks a date without a time.
  if (d.month == 0) return {std::string("none")};
  char text[48];
  if (d.hour < 0) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
  }
  return {std::string(text)};
}

// Lists the set bits of a word by name, then those that have no name by number. With names for
// bits 0 and 2, the word 13 (bits 0, 2 and 3) gives both names and "bit 3", so no set bit goes
// unreported.
template <typename Names>
Node Flags(uint64_t word, Names names) {
  List set;
  uint64_t named = 0;
  for (const NamedBit& bit : names) {
    // Collected whether or not the bit is set in the word, so that the second loop can mask out
    // the known ones. The 64-bit one is needed because shifting an int by 32 or more is undefined.
    named |= uint64_t{1} << bit.bit;
    if ((word >> bit.bit) & 1) set.push_back({std::string(bit.name)});
  }
  for (int bit = 0; bit < 64; ++bit) {
    if (((word & ~named) >> bit) & 1) set.push_back({"bit " + std::to_string(bit)});
  }
  return {set};
}

// With as_bytes each text is shown as size and checksum only, as Describe asks for the license and
// readme texts.
Node TextList(const Array<String>& texts, bool as_bytes) {
  List list;
  for (const String& t : texts) list.push_back(as_bytes ? Bytes(t) : Text(t));
  return {list};
}

// Builds the tree for a whole description. The order of the add calls is the order of the output,
// and fields that depend on a flag or on another field are left out when that condition does not
// hold.
Node Describe(const SetupData& d) {
  char flags[40];
  // Sixteen digits cover the 64 bits. The cast gives the argument the type that %llX expects, as
  // uint64_t is a different type on some platforms.
  std::snprintf(flags, sizeof flags, "0x%016llX", static_cast<unsigned long long>(d.ProductFlags));
  char flags2[16];
  std::snprintf(flags2, sizeof flags2, "0x%08X", d.ProductFlags2);
  Object o;
  auto add = [&](const char* name, Node n) { o.emplace_back(name, std::move(n)); };
  add("ProductFlags", {std::string(flags)});
  // The raw word above and the names here belong together: one is exact, the other readable.
  add("Options", Flags(d.ProductFlags, ProductOptionNames()));
  add("ProductFlags2", {std::string(flags2)});
  add("Options2", Flags(d.ProductFlags2, ProductOption2Names()));
  add("RunMode", Int(d.RunMode));
  add("TaskbarText", Text(d.TaskbarText));
  add("DisplayTitle", Text(d.DisplayTitle));
  add("TitleSize", {d.TitleSize});
  add("ProgressPosition", Int(d.ProgressPosition));
  add("PacingTime", Int(d.PacingTime));
  add("ShortcutMode", Int(d.ShortcutMode));
  add("UninstallerTime", Date(d.UninstallerTime));
  add("Publisher", Text(d.Publisher));
  add("DisplayName", Text(d.DisplayName));
  add("ProductDescription", Text(d.ProductDescription));
  add("Bitness", Int(d.Bitness));
  add("SharedFolderBase", Int(d.SharedFolderBase));
  add("SharedPath", Text(d.SharedPath));
  add("ProductStartMenu", Text(d.ProductStartMenu));
  add("DisplayVersion", Text(d.DisplayVersion));
  add("DefaultInstallDir", Text(d.DefaultInstallDir));
  add("ProductRegistry", Text(d.ProductRegistry));
  add("RegistryItems", Text(d.RegistryItems));
  add("BitmapSize", Int(d.BitmapSize));
  add("StretchMode", Int(d.StretchMode));
  add("LicenseTexts", TextList(d.LicenseTexts, true));
  add("ReadmeTexts", TextList(d.ReadmeTexts, true));
  add("UninstallSubdir", Text(d.UninstallSubdir));
  add("UninstallerName", Text(d.UninstallerName));
  add("ProductKeyName", Text(d.ProductKeyName));
  add("InstallDirValuePath", Text(d.InstallDirValuePath));
  add("HeaderTitle", Text(d.HeaderTitle));
  add("SideImageFrame", Int(d.SideImageFrame));
  add("TitleColor", Color(d.TitleColor));
  add("TitleShadow", Int(d.TitleShadow));
  add("TitlePosition", Int(d.TitlePosition));
  add("TitleFont", Text(d.TitleFont));
  add("TopColor", Color(d.TopColor));
  add("BottomColor", Color(d.BottomColor));
  add("BackgroundBitmap", Bytes(d.BackgroundBitmap));
  // Added only with a bitmap, so a missing BitmapTPI means that BackgroundBitmap is empty.
  if (!d.BackgroundBitmap.empty()) add("BitmapTPI", Int(d.BitmapTPI));
  add("CopyrightPos", Int(d.CopyrightPos));
  // Position 0 leaves out the color, size, text and font, even if the package stores values for
  // them.
  if (d.CopyrightPos != 0) {
    add("CopyrightColor", Color(d.CopyrightColor));
    add("CopyrightSize", {d.CopyrightSize});
    add("CopyrightText", Text(d.CopyrightText));
    add("CopyrightFont", Text(d.CopyrightFont));
  }
  if (d.ProductFlags & kFlagMasterProduct) {
    add("MasterProduct", Text(d.MasterProduct));
    add("MasterProductTitle", Text(d.MasterProductTitle));
  }
  add("DesktopFolderName", Text(d.DesktopFolderName));
  add("DesktopFolderIcon", Bytes(d.DesktopFolderIcon));
  add("PreInstallBatch", Text(d.PreInstallBatch));
  add("PostInstallBatch", Text(d.PostInstallBatch));
  add("ExitBatch", Text(d.ExitBatch));
  add("UninstallBatch1", Text(d.UninstallBatch1));
  add("UninstallBatch2", Text(d.UninstallBatch2));
  add("UpgradeBatch", Text(d.UpgradeBatch));
  add("ReinstallBatch", Text(d.ReinstallBatch));
  add("ExcludedSystems", Flags(d.ExcludedSystems, ExcludedSystemNames()));
  add("ArchiveInFile", Int(d.ArchiveInFile));
  add("AdminRequirement", Int(d.AdminRequirement));
  add("LaunchDocument", Text(d.LaunchDocument));
  add("LaunchProgram", Text(d.LaunchProgram));
  add("LaunchDocument2", Text(d.LaunchDocument2));
  add("NotifyUrlNew", Text(d.NotifyUrlNew));
  add("NotifyUrlUpgrade", Text(d.NotifyUrlUpgrade));
  add("NotifyUrlDowngrade", Text(d.NotifyUrlDowngrade));
  add("NotifyUrlReinstall", Text(d.NotifyUrlReinstall));
  add("NotifyURL", Text(d.NotifyURL));
  add("WarnBelowVersion", Text(d.WarnBelowVersion));
  // Shows only whether a password exists; the password itself must not get into a report.
  add("InstallPassword", {std::string(d.InstallPassword.empty() ? "none" : "set")});
  add("MustUninstallBelowVersion", Text(d.MustUninstallBelowVersion));
  add("FirewallText", Text(d.FirewallText));
  add("ExtraDiskSpace", Int(d.ExtraDiskSpace));
  const PageStyles& s = d.Styles;
  add("PageStyles", {Object{{"greeting", Int(s.greeting)},
                            {"language", Int(s.language)},
                            {"license", Int(s.license)},
                            {"readme", Int(s.readme)},
                            {"destination", Int(s.destination)},
                            {"start_menu", Int(s.start_menu)},
                            {"progress", Int(s.progress)},
                            {"summary", Int(s.summary)}}});
  if (d.ProductFlags & kFlagUninstallSupport) add("UninstallerIcon", Bytes(d.UninstallerIcon));

  // The lists are filled here and added further down, where the add calls fix their place among
  // the other fields. Each record becomes an object with its own field names.
  List deletions, associations, shortcuts, values, closes;
  for (const FileDeletion& r : d.FileDeletions) {
    deletions.push_back({Object{{"pattern", Text(r.pattern)},
                                {"condition", Int(r.condition)},
                                {"value", Text(r.value)},
                                {"flags", Int(r.flags)}}});
  }
  for (const FileAssociation& a : d.FileAssociations) {
    associations.push_back({Object{{"flags", Int(a.flags)},
                                   {"extension", Text(a.extension)},
                                   {"type_name", Text(a.type_name)},
                                   {"description", Text(a.description)},
                                   {"verb", Text(a.verb)},
                                   {"verb_text", Text(a.verb_text)},
                                   {"command", Text(a.command)},
                                   {"language", Text(a.language)},
                                   {"icon", Text(a.icon)}}});
  }
  for (const ShortcutRecord& r : d.Shortcuts) {
    shortcuts.push_back({Object{{"target", Text(r.target)},
                                {"name", Text(r.name)},
                                {"icon", Text(r.icon)},
                                {"arguments", Text(r.arguments)},
                                {"working_folder", Text(r.working_folder)},
                                {"desktop", Bool(r.desktop)},
                                {"start_menu", Bool(r.start_menu)},
                                {"startup", Bool(r.startup)},
                                {"folder", Text(r.folder)},
                                {"show_state", Int(r.show_state)},
                                {"permanent", Bool(r.permanent)}}});
  }
  for (const UninstallData& u : d.UninstallValues) {
    values.push_back(
        {Object{{"name", Text(u.name)}, {"type", Int(u.type)}, {"data", Text(u.data)}}});
  }
  for (const AutoCloseEntry& e : d.AutoCloseEntries) {
    closes.push_back({Object{{"class", Text(e.class_pattern)},
                             {"title", Text(e.title_pattern)},
                             {"program", Text(e.program_name)},
                             {"action", Int(e.action)},
                             {"phase", Int(e.phase)}}});
  }
  add("FileDeletions", {deletions});
  add("FileAssociations", {associations});
  add("Shortcuts", {shortcuts});
  add("RootShortcutTarget", Text(d.RootShortcutTarget));
  add("RootShortcutName", Text(d.RootShortcutName));
  add("UninstallData", {values});
  add("AutoCloseEntries", {closes});

  const LanguageTable& t = d.Languages;
  List languages;
  // Grouped by language, with the message number as the key: two languages of three messages give
  // two objects, each with the keys "0", "1" and "2". StoredMessage takes the message first and
  // the language second.
  for (int32_t l = 0; l < t.LanguageCount(); ++l) {
    Object messages;
    for (int32_t m = 0; m < t.MessageCount(); ++m) {
      messages.emplace_back(std::to_string(m), Text(t.StoredMessage(m, l)));
    }
    languages.push_back({Object{{"name", Text(t.names[l])}, {"messages", {messages}}}});
  }
  add("Languages", {languages});
  // Stated on its own, so the number is shown even when there is no language to list messages
  // under.
  add("MessageCount", Int(t.MessageCount()));
  // The whole CrashReport object is missing, not empty, when the package has no extensions.
  if (!d.Extensions.empty()) {
    const SetupExtensions& x = d.Extensions;
    add("CrashReport", {Object{{"vendor", Text(x.crash_vendor_name)},
                               {"sender", Text(x.crash_sender_address)},
                               {"endpoint", Text(x.crash_report_endpoint)}}});
  }
  return {o};
}

std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Appends the node at the current position, without indenting its first line or ending its last
// one; the caller has already written the indent and the key. Depth is the level of the node
// itself: at depth 1 its members are indented by four blanks and its closing bracket by two.
void Json(std::string& out, const Node& n, int depth) {
  const std::string pad(static_cast<size_t>(depth + 1) * 2, ' ');
  const std::string close(static_cast<size_t>(depth) * 2, ' ');
  if (auto* s = std::get_if<std::string>(&n.value)) {
    AppendJsonString(out, *s);
  } else if (auto* i = std::get_if<int64_t>(&n.value)) {
    out += std::to_string(*i);
  } else if (auto* r = std::get_if<double>(&n.value)) {
    out += Number(*r);
  } else if (auto* b = std::get_if<bool>(&n.value)) {
    out += *b ? "true" : "false";
  } else if (auto* o = std::get_if<Object>(&n.value)) {
    // Handled before the line break is written, so an empty object stays "{}" on one line.
    if (o->empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    for (size_t k = 0; k < o->size(); ++k) {
      out += pad;
      AppendJsonString(out, (*o)[k].first);
      out += ": ";
      Json(out, (*o)[k].second, depth + 1);
      // The comma goes after every member but the last, because JSON allows no trailing comma.
      out += k + 1 < o->size() ? ",\n" : "\n";
    }
    out += close + "}";
  } else if (auto* l = std::get_if<List>(&n.value)) {
    if (l->empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (size_t k = 0; k < l->size(); ++k) {
      out += pad;
      Json(out, (*l)[k], depth + 1);
      out += k + 1 < l->size() ? ",\n" : "\n";
    }
    out += close + "]";
  }
}

// Text form: "Name: value", nested values indented; long texts on one line with
// their line breaks shown as \r\n.
void Plain(std::string& out, const std::string& name, const Node& n, int depth) {
  // Unlike Json, this indents the node's own line, so depth 0 starts at the margin.
  const std::string pad(static_cast<size_t>(depth) * 2, ' ');
  if (auto* o = std::get_if<Object>(&n.value)) {
    out += pad + name + ":" + (o->empty() ? " (none)\n" : "\n");
    for (const auto& [k, v] : *o) Plain(out, k, v, depth + 1);
  } else if (auto* l = std::get_if<List>(&n.value)) {
    out += pad + name + ":" + (l->empty() ? " (none)\n" : "\n");
    for (size_t k = 0; k < l->size(); ++k) {
      // Built step by step: GCC 12 at -O3 warns wrongly about "[" + to_string(k).
      std::string label = "[";
      // List elements have no name, so their index serves as one: the first is printed as "[0]".
      label += std::to_string(k);
      label += ']';
      Plain(out, label, (*l)[k], depth + 1);
    }
  } else {
    std::string value;
    // Scalars go through Json, which quotes and escapes strings; that is what keeps a text with
    // line breaks on one line. The depth does not matter here, since only containers use it.
    Json(value, n, 0);
    out += pad + name + ": " + value + "\n";
  }
}

// Hooks that leave every value as the package states it.
class AsWrittenHooks : public SetupDataHooks {
 public:
  void CreateInstallerWindow(const SetupData&) override {}
  // Fixed answers, here and in the next hook, so that the result does not depend on the system on
  // which the package is inspected.
  bool IsServer2003OrLaterNotXp() override { return true; }
  bool DisableFsRedirection() override { return true; }
  // The folder hooks return tokens instead of real paths; a value built from one shows the token
  // in the dump.
  String WindowsDirectory() override { return "<os>"; }
  String ProgramFilesFolder() override { return "%ProgramsDir%"; }
  String CommonAppDataFolder() override { return "%AppDataAllDir%"; }
  String CommonFilesFolder() override { return "%CommonDir%"; }
  // Leaves the text untouched, so variables stay visible by name; the placeholder hook below does
  // the same.
  void ExpandPathVariables(String&, const SetupData&) override {}
  void ExpandTextPlaceholders(String&, const SetupData&) override {}
  // Ignores the second argument: a relative path stays relative.
  String ResolvePath(const String& path, const String&) override { return path; }
};

}  // namespace

// Fills out for the two Describe functions below and passes on the result of ReadSetupData, which
// the caller should check before printing. The hooks live only for this call.
int DecodeDescriptionForInspect(const uint8_t* bytes, int32_t length, SetupData& out) {
  AsWrittenHooks hooks;
  SetupReadOptions options;
  // The checksum is not verified here, so a good result says nothing about whether it matches.
  options.verify_checksum = false;
  return ReadSetupData(bytes, length, options, hooks, out);
}

std::string DescribeSetupDataText(const SetupData& data) {
  std::string out;
  // Kept in a variable because the loop below refers into it; a temporary inside the range
  // expression could be gone before the first pass. The loop prints the root's members directly,
  // so they start at depth 0 with no heading above them.
  const Node root = Describe(data);
  for (const auto& [name, node] : std::get<Object>(root.value)) Plain(out, name, node, 0);
  return out;
}

std::string DescribeSetupDataJson(const SetupData& data) {
  std::string out;
  Json(out, Describe(data), 0);
  // Json ends right after the closing brace, so the final line break is added here.
  out += "\n";
  return out;
}

}  // namespace tess::builder
