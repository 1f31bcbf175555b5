/*
 * Builds a Json tree from a decoded SetupData and prints it either as indented text or as a JSON
 * document. Describe makes the tree, with small converters for texts, byte strings, colours, dates
 * and bit words; Plain then walks it recursively for the text form, while JsonDocument takes it
 * whole. Decoding is a separate, earlier step: DecodeDescriptionForInspect fills the SetupData
 * through ReadSetupData, using hooks that answer with fixed values instead of asking the machine.
 * Nothing is kept between calls, so the tree is built anew for each output.
 */
#include "builder/reader/description_dump.h"

#include <cstdio>

#include "builder/output/report_text.h"
#include "builder/project/project_options.h"
#include "core/checksum.h"

namespace tess::builder {
namespace {

// JSON strings have to be UTF-8, so package texts are converted here before they enter the tree
// instead of being stored as raw bytes.
Json Text(const String& s) { return PackageTextUtf8(s.view()); }

// Stands in for contents that are too large or not readable as text: two dumps can still be
// compared by length and checksum. An empty string gives an object with size 0, not a missing
// value.
Json Bytes(const String& bytes) {
  char sum[16];
  // Padded to eight digits, so a checksum of 0x1A reads "0000001A" and values line up and compare
  // as text.
  std::snprintf(sum, sizeof sum, "%08X",
                static_cast<unsigned>(PackageChecksum(bytes.data(), bytes.length())));
  return Json{{"size", bytes.length()}, {"checksum", std::string(sum)}};
}

// A COLORREF holds red in its lowest byte and blue in the third, the reverse of the "#RRGGBB"
// notation, so the bytes are taken from the low end up. For example 0x00FF8000 has red 00, green
// 80 and blue FF and becomes "#0080FF". The top byte is ignored.
Json Color(uint32_t colorref) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", colorref & 0xFF, (colorref >> 8) & 0xFF,
                (colorref >> 16) & 0xFF);
  return std::string(hex);
}

// Month 0 marks a date that is not set, and a negative hour marks a date without a time. So 5
// March 2024 with hour -1 gives "2024-03-05", while hour 0 is a real midnight and gives
// "2024-03-05T00:00:00".
Json Date(const StoredDateTime& d) {
  if (d.month == 0) return "none";
  char text[48];
  if (d.hour < 0) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
  }
  return std::string(text);
}

// Lists the set bits of a word: first the named ones, in the order of names, then the rest by
// number, so that a bit without a name still shows up. With names for bits 0 and 2 and the word
// 1101 in binary, named becomes 0101, the two names are listed, and the remaining 1000 adds "bit
// 3".
template <typename Names>
Json Flags(uint64_t word, Names names) {
  Json set = Json::array();
  uint64_t named = 0;
  for (const NamedBit& bit : names) {
    // The one must be 64 bits wide: shifting a plain int by 32 or more is undefined. For the same
    // reason a NamedBit's bit has to lie in 0..63.
    named |= uint64_t{1} << bit.bit;
    if ((word >> bit.bit) & 1) set.push_back(std::string(bit.name));
  }
  for (int bit = 0; bit < 64; ++bit) {
    if (((word & ~named) >> bit) & 1) set.push_back("bit " + std::to_string(bit));
  }
  return set;
}

// Keeps the order and the number of the texts, so an empty one still takes its place in the list.
// as_bytes chooses size and checksum instead of the wording.
Json TextList(const Array<String>& texts, bool as_bytes) {
  Json list = Json::array();
  for (const String& t : texts) list.push_back(as_bytes ? Bytes(t) : Text(t));
  return list;
}

Json Describe(const SetupData& d) {
  char flags[40];
  // Written as text because many JSON readers hold numbers as doubles, which are exact only up to
  // 2^53, while this word uses 64 bits. The cast matches %llX on platforms where uint64_t is
  // unsigned long.
  std::snprintf(flags, sizeof flags, "0x%016llX", static_cast<unsigned long long>(d.ProductFlags));
  char flags2[16];
  std::snprintf(flags2, sizeof flags2, "0x%08X", d.ProductFlags2);
  Json o = Json::object();
  // Assigns by key, so adding the same name twice would silently replace the first value.
  auto add = [&](const char* name, Json n) { o[name] = std::move(n); };
  add("ProductFlags", std::string(flags));
  // The same word again by option names; the hexadecimal form above stays the exact value.
  add("Options", Flags(d.ProductFlags, ProductOptionNames()));
  add("ProductFlags2", std::string(flags2));
  add("Options2", Flags(d.ProductFlags2, ProductOption2Names()));
  add("RunMode", d.RunMode);
  add("TaskbarText", Text(d.TaskbarText));
  add("DisplayTitle", Text(d.DisplayTitle));
  add("TitleSize", d.TitleSize);
  add("ProgressPosition", d.ProgressPosition);
  add("PacingTime", d.PacingTime);
  add("ShortcutMode", d.ShortcutMode);
  add("UninstallerTime", Date(d.UninstallerTime));
  add("Publisher", Text(d.Publisher));
  add("DisplayName", Text(d.DisplayName));
  add("ProductDescription", Text(d.ProductDescription));
  add("Bitness", d.Bitness);
  add("SharedFolderBase", d.SharedFolderBase);
  add("SharedPath", Text(d.SharedPath));
  add("ProductStartMenu", Text(d.ProductStartMenu));
  add("DisplayVersion", Text(d.DisplayVersion));
  add("DefaultInstallDir", Text(d.DefaultInstallDir));
  add("ProductRegistry", Text(d.ProductRegistry));
  add("RegistryItems", Text(d.RegistryItems));
  add("BitmapSize", d.BitmapSize);
  add("StretchMode", d.StretchMode);
  // Licence and readme texts are passed as bytes, so the dump shows their size and checksum, not
  // their wording.
  add("LicenseTexts", TextList(d.LicenseTexts, true));
  add("ReadmeTexts", TextList(d.ReadmeTexts, true));
  add("UninstallSubdir", Text(d.UninstallSubdir));
  add("UninstallerName", Text(d.UninstallerName));
  add("ProductKeyName", Text(d.ProductKeyName));
  add("InstallDirValuePath", Text(d.InstallDirValuePath));
  add("HeaderTitle", Text(d.HeaderTitle));
  add("SideImageFrame", d.SideImageFrame);
  add("TitleColor", Color(d.TitleColor));
  add("TitleShadow", d.TitleShadow);
  add("TitlePosition", d.TitlePosition);
  add("TitleFont", Text(d.TitleFont));
  add("TopColor", Color(d.TopColor));
  add("BottomColor", Color(d.BottomColor));
  add("BackgroundBitmap", Bytes(d.BackgroundBitmap));
  // Tests the bitmap itself, not a flag, so BitmapTPI appears exactly when there is a bitmap it
  // can apply to.
  if (!d.BackgroundBitmap.empty()) add("BitmapTPI", d.BitmapTPI);
  add("CopyrightPos", d.CopyrightPos);
  if (d.CopyrightPos != 0) {
    add("CopyrightColor", Color(d.CopyrightColor));
    add("CopyrightSize", d.CopyrightSize);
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
  add("ArchiveInFile", d.ArchiveInFile);
  add("AdminRequirement", d.AdminRequirement);
  add("LaunchDocument", Text(d.LaunchDocument));
  add("LaunchProgram", Text(d.LaunchProgram));
  add("LaunchDocument2", Text(d.LaunchDocument2));
  add("NotifyUrlNew", Text(d.NotifyUrlNew));
  add("NotifyUrlUpgrade", Text(d.NotifyUrlUpgrade));
  add("NotifyUrlDowngrade", Text(d.NotifyUrlDowngrade));
  add("NotifyUrlReinstall", Text(d.NotifyUrlReinstall));
  add("NotifyURL", Text(d.NotifyURL));
  add("WarnBelowVersion", Text(d.WarnBelowVersion));
  // Must stay a fixed word: passing the value through Text or Bytes would put the password, or its
  // length and checksum, into both outputs.
  add("InstallPassword", d.InstallPassword.empty() ? "none" : "set");
  add("MustUninstallBelowVersion", Text(d.MustUninstallBelowVersion));
  add("FirewallText", Text(d.FirewallText));
  add("ExtraDiskSpace", d.ExtraDiskSpace);
  const PageStyles& s = d.Styles;
  add("PageStyles", Json{{"greeting", s.greeting},
                         {"language", s.language},
                         {"license", s.license},
                         {"readme", s.readme},
                         {"destination", s.destination},
                         {"start_menu", s.start_menu},
                         {"progress", s.progress},
                         {"summary", s.summary}});
  if (d.ProductFlags & kFlagUninstallSupport) add("UninstallerIcon", Bytes(d.UninstallerIcon));

  // The record lists are filled first and added further down. No loop skips a record, so an
  // element's index in the output is its position in the package, and a package without such
  // records gives an empty array instead of a missing key.
  Json deletions = Json::array(), associations = Json::array(), shortcuts = Json::array(),
       values = Json::array(), closes = Json::array();
  for (const FileDeletion& r : d.FileDeletions) {
    // The condition stays a number and the value is shown as stored, whether or not it parses as a
    // date; DeletionDatesCode is what judges it.
    deletions.push_back(Json{{"pattern", Text(r.pattern)},
                             {"condition", r.condition},
                             {"value", Text(r.value)},
                             {"flags", r.flags}});
  }
  for (const FileAssociation& a : d.FileAssociations) {
    associations.push_back(Json{{"flags", a.flags},
                                {"extension", Text(a.extension)},
                                {"type_name", Text(a.type_name)},
                                {"description", Text(a.description)},
                                {"verb", Text(a.verb)},
                                {"verb_text", Text(a.verb_text)},
                                {"command", Text(a.command)},
                                {"language", Text(a.language)},
                                {"icon", Text(a.icon)}});
  }
  for (const ShortcutRecord& r : d.Shortcuts) {
    // The four switches are compared with 0, so any nonzero stored value reads as true. show_state
    // has more than two meanings and stays a number.
    shortcuts.push_back(Json{{"target", Text(r.target)},
                             {"name", Text(r.name)},
                             {"icon", Text(r.icon)},
                             {"arguments", Text(r.arguments)},
                             {"working_folder", Text(r.working_folder)},
                             {"desktop", r.desktop != 0},
                             {"start_menu", r.start_menu != 0},
                             {"startup", r.startup != 0},
                             {"folder", Text(r.folder)},
                             {"show_state", r.show_state},
                             {"permanent", r.permanent != 0}});
  }
  for (const UninstallData& u : d.UninstallValues) {
    values.push_back(Json{{"name", Text(u.name)}, {"type", u.type}, {"data", Text(u.data)}});
  }
  for (const AutoCloseEntry& e : d.AutoCloseEntries) {
    closes.push_back(Json{{"class", Text(e.class_pattern)},
                          {"title", Text(e.title_pattern)},
                          {"program", Text(e.program_name)},
                          {"action", e.action},
                          {"phase", e.phase}});
  }
  add("FileDeletions", deletions);
  add("FileAssociations", associations);
  add("Shortcuts", shortcuts);
  add("RootShortcutTarget", Text(d.RootShortcutTarget));
  add("RootShortcutName", Text(d.RootShortcutName));
  add("UninstallData", values);
  add("AutoCloseEntries", closes);

  const LanguageTable& t = d.Languages;
  Json languages = Json::array();
  for (int32_t l = 0; l < t.LanguageCount(); ++l) {
    // Messages are keyed by their index written as text, because JSON object keys are strings:
    // message 0 of a language is found under "0".
    Json messages = Json::object();
    for (int32_t m = 0; m < t.MessageCount(); ++m) {
      // The message index comes first and the language second. Both are int32_t, so swapping them
      // would compile and read the wrong texts.
      messages[std::to_string(m)] = Text(t.StoredMessage(m, l));
    }
    languages.push_back(Json{{"name", Text(t.names[l])}, {"messages", messages}});
  }
  add("Languages", languages);
  add("MessageCount", t.MessageCount());
  const SetupExtensions& x = d.Extensions;
  // One filled field is enough to show the whole group, so a half-filled setting is visible by its
  // empty fields.
  if (!x.crash_vendor_name.empty() || !x.crash_sender_address.empty() ||
      !x.crash_report_endpoint.empty()) {
    add("CrashReport", Json{{"vendor", Text(x.crash_vendor_name)},
                            {"sender", Text(x.crash_sender_address)},
                            {"endpoint", Text(x.crash_report_endpoint)}});
  }
  // Shown for every package: callers rely on the exit codes, so a reader must see which.
  add("ExitCodes",
      x.ConventionalExitCodes()
          ? "conventional (0 success, 3010 restart needed, 1602 cancelled, 1603 failed)"
          : "1 after every installation, 0 after a removal");
  return o;
}

// Text form: "Name: value", nested values indented; long texts on one line with
// their line breaks shown as \r\n.
void Plain(std::string& out, const std::string& name, const Json& n, int depth) {
  // Two blanks per level, so depth 2 is indented by four.
  const std::string pad(static_cast<size_t>(depth) * 2, ' ');
  // Objects and arrays print a heading and recurse one level deeper; an empty one ends on the
  // heading line with "(none)", so it can't be mistaken for a list whose lines were lost.
  if (n.is_object()) {
    out += pad + name + ":" + (n.empty() ? " (none)\n" : "\n");
    for (const auto& [k, v] : n.items()) Plain(out, k, v, depth + 1);
  } else if (n.is_array()) {
    out += pad + name + ":" + (n.empty() ? " (none)\n" : "\n");
    // Array elements have no name, so their index serves as one. A first shortcut prints as
    // "Shortcuts:", then "[0]:" indented by two blanks, then "target: ..." indented by four.
    for (size_t k = 0; k < n.size(); ++k) {
      // Built step by step: GCC 12 at -O3 warns wrongly about "[" + to_string(k).
      std::string label = "[";
      label += std::to_string(k);
      label += ']';
      Plain(out, label, n[k], depth + 1);
    }
  } else {
    out += pad + name + ": " + JsonValue(n) + "\n";
  }
}

// Hooks that leave every value as the package states it.
class AsWrittenHooks : public SetupDataHooks {
 public:
  void CreateInstallerWindow(const SetupData&) override {}
  bool IsServer2003OrLaterNotXp() override { return true; }
  bool DisableFsRedirection() override { return true; }
  // The characters < and > can't occur in a Windows path, so this text is never confused with a
  // real folder.
  String WindowsDirectory() override { return "<os>"; }
  // The folder hooks answer with variable names instead of real folders, so the dump doesn't
  // depend on the machine it is made on.
  String ProgramFilesFolder() override { return "%ProgramsDir%"; }
  String CommonAppDataFolder() override { return "%AppDataAllDir%"; }
  String CommonFilesFolder() override { return "%CommonDir%"; }
  String UserProgramsFolder() override { return "%UserProgramsDir%"; }
  // The string is passed for changing in place; an empty body leaves its variables as they are
  // written.
  void ExpandPathVariables(String&, const SetupData&) override {}
  void ExpandTextPlaceholders(String&, const SetupData&) override {}
  String ResolvePath(const String& path, const String&) override { return path; }
};

}  // namespace

// Returns ReadSetupData's code unchanged; out is meant for the Describe functions only when that
// code is 0.
int DecodeDescriptionForInspect(const uint8_t* bytes, int32_t length, SetupData& out) {
  AsWrittenHooks hooks;
  SetupReadOptions options;
  // The caller hands over decoded bytes only, without the checksum from the package header, so
  // there is nothing to compare them with. ReadInstaller, which has the header, sets the expected
  // value instead.
  options.verify_checksum = false;
  return ReadSetupData(bytes, length, options, hooks, out);
}

std::string DescribeSetupDataText(const SetupData& data) {
  std::string out;
  const Json root = Describe(data);
  // The root's members are printed one by one at depth 0, because the root itself has no name to
  // head them with.
  for (const auto& [name, node] : root.items()) Plain(out, name, node, 0);
  return out;
}

Json DescribeSetupData(const SetupData& data) { return Describe(data); }

std::string DescribeSetupDataJson(const SetupData& data) { return JsonDocument(Describe(data)); }

}  // namespace tess::builder
