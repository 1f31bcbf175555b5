// TOML project file -> Project. Each top-level table has one reader below; each reader
// reads every key of its table and finishes it, so an unknown key is reported.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "builder/platform/data_files.h"
#include "builder/platform/utf8_path.h"
#include "builder/project/destinations.h"
#include "builder/project/engine_texts.h"
#include "builder/project/message_catalog.h"
#include "builder/project/project.h"
#include "builder/project/project_options.h"
#include "builder/project/project_toml.h"
#include "builder/project/toml_text.h"
#include "builder/project/windows_names.h"
#include "crash/crash_submission.h"

namespace tess::builder {

// The base text is put together while the arguments are still whole, since the base is built
// before the members move from them. With a key the text reads like "app.toml:12: 'run.admin' must
// be ...". An empty key drops the quotes and leaves just the message after the line number.
ProjectError::ProjectError(std::string file, int line, std::string key, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " +
                         (key.empty() ? message : "'" + key + "' " + message)),
      file_(std::move(file)),
      line_(line),
      key_(std::move(key)) {}

// The bits are package data, so their places are fixed. Example: desktop_shortcut with overwrite 4
// and keep_on_uninstall gives 1 | 4 << 2 | 32 = 49.
int32_t ProjectFile::Flags() const {
  int32_t f = 0;
  if (desktop_shortcut) f |= 1 << 0;
  if (start_menu_shortcut) f |= 1 << 1;
  // The mask keeps the mode inside its three bits. The modes that ReadFiles offers run from 0 to
  // 4, so a larger number here would otherwise spill into the keep_on_uninstall bit.
  f |= (static_cast<int32_t>(overwrite) & 7) << 2;
  if (keep_on_uninstall) f |= 1 << 5;
  if (to_uninstall_data_folder) f |= 1 << 6;
  if (remove_msi_on_uninstall) f |= 1 << 7;
  return f;
}

std::filesystem::path DefaultCatalogDir() { return FindCatalogDir(); }

namespace {

// ProductFlags bits: "always_write_log" and "offer_view_log".
constexpr int kFlagAlwaysWriteLog = 6;
// This bit lies above 31, so code that sets it must shift a 64-bit one, as ReadOptions does with
// uint64_t{1}.
constexpr int kFlagOfferViewLog = 57;

// Only text is lowered before the comparison, so lower_prefix has to be given in lower case or its
// capitals would not match. A text shorter than the prefix is refused first, which keeps the index
// inside text.
bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    if (AsciiLower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

// Turns a parsed TOML tree into one Project. The readers share project_ and two notes that pass
// between them: scope_, set by ReadProduct and asked by later checks, and language_texts_, filled
// by ReadTexts and used up by ReadLanguages. The first problem that throws ends the load, so a
// caller does not get a half-filled Project.
class Loader {
 public:
  Loader(const toml::table& root, const std::filesystem::path& file,
         const std::filesystem::path& catalog_dir)
      : root_(root, "", file), file_(file), catalog_dir_(catalog_dir) {
    project_.file = file;
  }

  // The order matters. ReadProduct sets the scope that the machine-only checks in ReadOptions,
  // ReadRun and ReadFiles ask for. ReadOptions assigns ProductFlags outright, so it must precede
  // ReadWindow and ReadMaster, which add bits to it. ReadTexts must precede ReadLanguages, which
  // needs its language texts.
  Project Load() {
    ReadProduct();
    ReadFolders();
    ReadOptions();
    ReadRun();
    ReadWindow();
    ReadTexts();
    ReadMaster();
    ReadBatches();
    ReadLaunch();
    ReadDesktopFolder();
    ReadLists();
    ReadFiles();
    ReadLanguages();
    ReadBuild();
    // The root is finished last, when the readers have asked for their tables. Finished earlier, a
    // table whose reader had not yet run would look like an unknown key.
    root_.Finish();
    // The project is moved out, which leaves the loader without it, so Load is good for one call
    // per Loader.
    return std::move(project_);
  }

 private:
  SetupData& d() { return project_.setup; }

  // A table of the root; an absent table reads as empty.
  template <typename F>
  void Section(const char* name, F&& read) {
    // The reader runs even when the table is absent, so defaults such as uninstall_support = true
    // and checks such as the one for product.name still take effect. A reader that must tell an
    // absent table from an empty one cannot use Section; see ReadMaster.
    static const toml::table kEmpty;
    const toml::table* table = root_.Table(name);
    TomlSection s(table ? *table : kEmpty, name, file_);
    read(s);
    s.Finish(&root_);
  }

  // An array of tables ([[name]]), each read by read.
  template <typename F>
  void Records(const char* name, F&& read) {
    const toml::array* array = root_.Array(name);
    if (!array) return;
    int index = 0;
    for (const toml::node& node : *array) {
      // The index counts from 0, so the third [[file]] table appears in errors as "file[2]". Claim
      // prints the same path when it names an earlier record.
      const std::string path = std::string(name) + "[" + std::to_string(index++) + "]";
      const auto* table = node.as_table();
      if (!table) {
        throw ProjectError(PathToUtf8(file_), static_cast<int>(node.source().begin.line), path,
                           "must be a table ([[" + std::string(name) + "]])");
      }
      TomlSection s(*table, path, file_);
      read(s);
      s.Finish(&root_);
    }
  }

  void ReadProduct() {
    Section("product", [&](TomlSection& s) {
      d().DisplayName = s.Text("name");
      s.Require(!d().DisplayName.empty(), "name", "must name the product");
      d().DisplayVersion = s.Text("version");
      d().Publisher = s.Text("publisher");
      d().ProductDescription = s.Text("description");
      d().ProductKeyName = s.Text("key_name");
      d().ProductRegistry = s.Text("registry_key");
      // The engine puts the key below HKLM\Software or HKCU\Software itself.
      if (const std::string key = d().ProductRegistry.str(); StartsWithNoCase(key, "software\\")) {
        // The prefix "software\" has nine characters, so substr(9) is the key without it: for
        // "Software\Tools\App" the message proposes "Tools\App".
        s.Fail("registry_key",
               "is relative to Software\\; write \"" + key.substr(9) + "\", not \"" + key + "\"");
      }
      d().Bitness =
          static_cast<uint8_t>(s.Choice("bitness", {{"any", 0}, {"64", 1}, {"32", 2}}, 0));
      d().UninstallerTime = s.Date("uninstaller_time");
      // Scope "machine" sets neither flag, "user" and "ask" set one each. The word itself stays in
      // scope_ because later checks compare it and quote it in their messages.
      scope_ = s.Utf8("scope", "machine");
      if (scope_ == "user") {
        d().ProductFlags2 |= kFlag2PerUser;
      } else if (scope_ == "ask") {
        d().ProductFlags2 |= kFlag2AskScope;
      } else if (scope_ != "machine") {
        s.Fail("scope", "must be one of \"machine\", \"user\", \"ask\"");
      }
    });
  }

  // A product that can be installed for one user only must not hold what only the
  // machine can have: the key that asks for it is named, at its line.
  void RefuseMachineOnly(TomlSection& s, std::string_view key, const std::string& what) {
    // "ask" is refused just like "user", because the person installing may then choose a single
    // user. The check reads scope_, which starts as "machine", so a call made before ReadProduct
    // would let everything through.
    if (scope_ == "machine") return;
    s.Fail(key, "asks for " + what + ", which only the whole machine can have; a product with " +
                    "scope = \"" + scope_ + "\" can be installed for one user");
  }

  void ReadFolders() {
    Section("folders", [&](TomlSection& s) {
      d().DefaultInstallDir = s.Text("install_dir");
      d().ProductStartMenu = s.Text("start_menu");
      d().SharedPath = s.Text("shared");
      d().SharedFolderBase = static_cast<uint8_t>(
          s.Choice("shared_base", {{"common_files", 0}, {"common_app_data", 1}}, 0));
      d().UninstallSubdir = s.Text("uninstall_subdir", "Uninstall");
      d().UninstallerName = s.Text("uninstaller_name", "Uninstall.exe");
      d().InstallDirValuePath = s.Text("install_dir_value");
      d().ExtraDiskSpace = static_cast<int32_t>(s.Int("extra_disk_space", 0, INT32_MAX));
    });
  }

  void ReadOptions() {
    Section("options", [&](TomlSection& s) {
      // Typical products keep uninstall support, the progress page and icons.
      d().ProductFlags = s.Bool("uninstall_support", true) ? kFlagUninstallSupport : 0;
      // The option names come from a table that pairs each name with its bit, so a new option
      // needs an entry there and a change here only if it is on by default. An absent [options]
      // table gives uninstall support plus the three typical options below.
      for (const NamedBit& option : ProductOptionNames()) {
        // This key was read above with the default true. The loop's default for it would be false.
        if (option.name == "uninstall_support") continue;
        const bool typical = option.name == "progress_page" || option.name == "icons_on_pages" ||
                             option.name == "destination_page";
        if (s.Bool(option.name, typical)) d().ProductFlags |= uint64_t{1} << option.bit;
      }
      for (const NamedBit& option : ProductOption2Names()) {
        if (s.Bool(option.name)) d().ProductFlags2 |= uint32_t{1} << option.bit;
      }
      // Offering the log implies writing it: the engine withdraws the offer of a log it
      // is not going to write.
      if (d().Flag(kFlagOfferViewLog)) d().ProductFlags |= uint64_t{1} << kFlagAlwaysWriteLog;
      if (d().Flag(12)) RefuseMachineOnly(s, "add_to_path", "the system PATH");
      // Bits without a name of their own, for completeness.
      d().ProductFlags |= static_cast<uint64_t>(s.Int("extra_flags", 0, INT64_MAX));
      // The extra words are ORed in, so they can add bits but cannot clear one that a named option
      // or the scope has set: extra_flags2 = 5 adds bits 0 and 2. For extra_flags the upper limit
      // INT64_MAX leaves bit 63 out of reach.
      d().ProductFlags2 |= static_cast<uint32_t>(s.Int("extra_flags2", 0, UINT32_MAX));
      d().Extensions.exit_codes = s.Bool("conventional_exit_codes") ? kConventionalExitCodes : "";
    });
  }

  void ReadRun() {
    Section("run", [&](TomlSection& s) {
      d().RunMode = static_cast<uint8_t>(
          s.Choice("mode", {{"command_line", 0}, {"automatic", 1}, {"interactive", 2}}, 0));
      d().AdminRequirement = static_cast<uint8_t>(
          s.Choice("admin", {{"none", 0}, {"required", 1}, {"recommended", 2}}, 0));
      d().ShortcutMode = static_cast<uint8_t>(
          s.Choice("shortcuts_for", {{"current_user", 0}, {"all_users", 1}}, 0));
      d().ArchiveInFile = s.Bool("archive_in_file") ? 1 : 0;
      d().PacingTime = static_cast<uint16_t>(s.Int("pacing_ms", 0, kMaxPacingTime));
      d().WarnBelowVersion = s.Text("warn_below_version");
      d().MustUninstallBelowVersion = s.Text("must_uninstall_below_version");
      d().FirewallText = s.Text("firewall");
      // The problem functions return an empty string when the text is acceptable and otherwise the
      // words for the error message. The form is checked before the scope, so a malformed rule is
      // reported as such even in a product for one user.
      if (const std::string problem = FirewallTextProblem(d().FirewallText); !problem.empty())
        s.Fail("firewall", problem);
      if (!d().FirewallText.empty()) RefuseMachineOnly(s, "firewall", "a firewall exception");
      // Narrower than the other machine-only checks: only scope "user" is refused here, while
      // "ask" may be combined with all_users.
      if (d().ShortcutMode == 1 && scope_ == "user")
        RefuseMachineOnly(s, "shortcuts_for", "shortcuts for all users");
      d().RegistryItems = s.Text("registry_items");
      if (const std::string problem = RegistryItemsProblem(d().RegistryItems); !problem.empty())
        s.Fail("registry_items", problem);
      // The password gate: a project may keep the password out of the file by naming an
      // environment variable that holds it.
      d().InstallPassword = s.Text("password");
      const std::string env = s.Utf8("password_env");
      // The variable is read when the project is loaded. An unset or empty one is an error,
      // because going on would leave InstallPassword empty and build a package without the
      // password the project asked for. Giving both keys is refused rather than letting one win.
      if (!env.empty()) {
        if (!d().InstallPassword.empty()) s.Fail("password_env", "conflicts with 'run.password'");
        const char* value = std::getenv(env.c_str());
        if (!value || !*value) s.Fail("password_env", "names an unset environment variable");
        std::string cp;
        // The value must fit code page 1252. A character outside it stops the load instead of
        // being replaced, which would give a password nobody could type as intended.
        if (!Utf8ToCp1252(value, cp)) s.Fail("password_env", "value is not code page 1252");
        d().InstallPassword = String(cp);
      }
      // Each name sets one bit, so the order of the list and repeated names make no difference.
      if (const toml::array* systems = s.Array("excluded_systems")) {
        for (const toml::node& node : *systems) {
          const auto* name = node.as_string();
          bool known = false;
          for (const NamedBit& sys : ExcludedSystemNames()) {
            if (name && name->get() == sys.name) {
              d().ExcludedSystems |= uint32_t{1} << sys.bit;
              known = true;
            }
          }
          // A node that is not a string leaves known false too, so a number in the list gets the
          // same error as a misspelt name, at the line of that node.
          if (!known) s.FailAt(node, "excluded_systems", "holds an unknown system name");
        }
      }
    });
  }

  void ReadWindow() {
    Section("window", [&](TomlSection& s) {
      d().DisplayTitle = s.DisplayText("title");
      d().TaskbarText = s.DisplayText("taskbar_text");
      d().TitleSize = s.Real("title_size", 1.0);
      d().TitleColor = s.Color("title_color", 0xFFFFFF);
      d().TitleShadow = static_cast<uint8_t>(s.Int("title_shadow", 0, 255));
      d().TitlePosition = static_cast<uint8_t>(s.Int("title_position", 0, 255));
      d().TitleFont = s.Text("title_font");
      d().TopColor = s.Color("top_color", 0x800000);
      d().BottomColor = s.Color("bottom_color", 0x000000);
      d().HeaderTitle = s.DisplayText("header_title");
      d().SideImageFrame = static_cast<uint8_t>(
          s.Choice("side_image_frame", {{"none", 0}, {"sunken", 1}, {"border", 2}}, 0));
      d().ProgressPosition = static_cast<uint32_t>(s.Int("progress_position", 0, UINT32_MAX, 27));
      // The package holds the picture without the file's 14-byte header.
      const std::string bmp = s.FileBytes("background_bitmap");
      if (!bmp.empty()) {
        // A file of 14 bytes or fewer would leave nothing after the header is cut. A file of 1078
        // bytes that begins with "BM" is stored as the 1064 bytes from offset 14 on.
        if (bmp.size() <= 14 || bmp.compare(0, 2, "BM") != 0) {
          s.Fail("background_bitmap", "is not a BMP file");
        }
        d().BackgroundBitmap = String(std::string_view(bmp).substr(14));
      }
      d().BitmapSize = static_cast<int32_t>(s.Int("bitmap_size", 0, kMaxBitmapSize));
      d().StretchMode = static_cast<int32_t>(s.Int("stretch_mode", INT32_MIN, INT32_MAX, 2));
      d().BitmapTPI = static_cast<int32_t>(s.Int("bitmap_tpi", INT32_MIN, INT32_MAX, -1));
      // The bit follows from the picture, so the project needs no switch for it. It is added to
      // the ProductFlags that ReadOptions has already assigned; with the two readers swapped it
      // would be lost.
      if (!d().BackgroundBitmap.empty()) d().ProductFlags |= uint64_t{1} << 15;
      if (const toml::table* c = s.Table("copyright")) {
        TomlSection cs(*c, s.FullKey("copyright"), file_);
        d().CopyrightPos = static_cast<uint8_t>(cs.Int("position", 1, 255, 1));
        d().CopyrightColor = cs.Color("color", 0xFFFFFF);
        d().CopyrightSize = cs.Real("size", 1.0);
        d().CopyrightText = cs.DisplayText("text");
        d().CopyrightFont = cs.Text("font");
        cs.Finish();
      }
      if (const toml::table* p = s.Table("page_styles")) {
        TomlSection ps(*p, s.FullKey("page_styles"), file_);
        PageStyles& st = d().Styles;
        // Each key is paired with the address of its field, and a missing key gives 2. A table
        // that sets only greeting = 0 therefore leaves the other seven at 2.
        for (auto [key, field] : {std::pair{"greeting", &st.greeting},
                                  {"language", &st.language},
                                  {"license", &st.license},
                                  {"readme", &st.readme},
                                  {"destination", &st.destination},
                                  {"start_menu", &st.start_menu},
                                  {"progress", &st.progress},
                                  {"summary", &st.summary}}) {
          *field = static_cast<int32_t>(ps.Int(key, 0, 255, 2));
        }
        ps.Finish();
      } else {
        // This matches what an empty page_styles table would give. A field added to PageStyles
        // needs a value here and a pair in the list above, or the two cases drift apart.
        d().Styles = {2, 2, 2, 2, 2, 2, 2, 2};
      }
    });
  }

  // The shared lists must be read first: ReadLanguageTexts looks at them, takes over a single
  // shared text and empties the list it came from.
  void ReadTexts() {
    Section("texts", [&](TomlSection& s) {
      ReadTextFiles(s, "license_files", d().LicenseTexts, kMaxLicenseTexts);
      ReadTextFiles(s, "readme_files", d().ReadmeTexts, kMaxReadmeTexts);
      ReadLanguageTexts(s, "license_by_language", "license_files", kLicenseMessage);
      ReadLanguageTexts(s, "readme_by_language", "readme_files", kReadmeMessage);
    });
  }

  // The bytes of a text file the project names at node (relative to the project).
  std::string ReadProjectFile(TomlSection& s, const toml::node& node, std::string_view key,
                              const std::string& name) {
    // The name is UTF-8 from the project file, so it is converted as such and not by the system's
    // narrow code page. A relative name starts at the folder of the project file, not at the
    // current folder of the process.
    std::filesystem::path p = std::filesystem::u8path(name);
    if (p.is_relative()) p = file_.parent_path() / p;
    std::error_code ec;
    if (std::filesystem::status(p, ec).type() == std::filesystem::file_type::not_found)
      s.FailAt(node, key, "names a file that does not exist: " + PathToUtf8(p));
    // Binary mode keeps line ends and byte order marks as they are in the file; the later UTF-16
    // test depends on the first two bytes.
    std::ifstream in(p, std::ios::binary);
    if (!in) s.FailAt(node, key, "names a file that cannot be read: " + PathToUtf8(p));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Licence and readme texts as PackageTextFile stores them.
  void ReadTextFiles(TomlSection& s, const char* key, Array<String>& out, int32_t max) {
    const toml::array* files = s.Array(key);
    if (!files) return;
    // The limit is checked before a file is opened, so a list that is too long is reported ahead
    // of a missing file in it.
    if (static_cast<int32_t>(files->size()) > max) {
      s.Fail(key, "lists more than " + std::to_string(max) + " files");
    }
    for (const toml::node& node : *files) {
      const auto* name = node.as_string();
      if (!name) s.FailAt(node, key, "must list file names");
      out.Add(String(PackageTextFile(ReadProjectFile(s, node, key, name->get()))));
    }
  }

  // A table of one text file per language ("de" = "lizenz.txt"). Each becomes that
  // language's message; the shared list, of at most one file, becomes the message of
  // every language without a file of its own, so that no language shows another's text.
  void ReadLanguageTexts(TomlSection& s, const char* key, const char* shared_key, int32_t message) {
    // Without the table the shared list stays as ReadTextFiles filled it, and the texts go into
    // the package as a list rather than as messages.
    const toml::table* table = s.Table(key);
    if (!table) return;
    LanguageTexts texts;
    texts.message = message;
    texts.key = s.FullKey(key);
    // The message number also picks the list, so this method serves the licence and the readme
    // only; another message would be taken for the readme.
    Array<String>& shared = message == kLicenseMessage ? d().LicenseTexts : d().ReadmeTexts;
    // A message holds one text. With two shared files there would be no telling which of them a
    // language without its own file should show.
    if (shared.Count() > 1) {
      s.Fail(key, "needs at most one file in '" + s.FullKey(shared_key) +
                      "' (the text of the languages without one of their own)");
    }
    if (shared.Count() == 1) {
      // A file kept as it is may be UTF-16, which a message cannot hold.
      std::string text = shared[0].str();
      const bool utf16 = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
      // The conversion writes back into the same string. Text without a UTF-16 mark skips it and
      // is kept as PackageTextFile left it.
      if (utf16 && !MessageTextFile(text, text))
        s.Fail(shared_key, "names a UTF-16 file that is not valid UTF-16");
      texts.fallback = String(text);
      // The shared text now lives in fallback and reaches the package through the messages. Left
      // in the list as well, it would be stored a second time as a text for no particular
      // language.
      shared = Array<String>();
    }
    TomlSection t(*table, s.FullKey(key), file_);
    for (auto&& [code, node] : *table) {
      // The value is read through the section and not straight from the node, so that the section
      // knows the key was used before t.Finish() looks for unknown ones.
      const std::string name = t.Utf8(code.str());
      std::string text;
      if (!MessageTextFile(ReadProjectFile(t, node, code.str(), name), text))
        t.FailAt(node, code.str(), "names a UTF-16 file that is not valid UTF-16");
      // The line is kept because the code cannot be checked yet: the languages in use are known
      // only once ReadLanguages has run, and its error must still point here.
      texts.own.push_back(
          {std::string(code.str()), String(text), static_cast<int>(node.source().begin.line)});
    }
    t.Finish();
    language_texts_.push_back(std::move(texts));
  }

  void ReadMaster() {
    // The presence of the table is what sets the flag, even when the table is empty, which is why
    // this reader does not go through Section.
    const toml::table* table = root_.Table("master");
    if (!table) return;
    TomlSection s(*table, "master", file_);
    d().ProductFlags |= kFlagMasterProduct;
    d().MasterProduct = s.Text("product");
    d().MasterProductTitle = s.Text("title");
    s.Finish();
  }

  void ReadBatches() {
    Section("batches", [&](TomlSection& s) {
      d().PreInstallBatch = s.Text("pre_install");
      d().PostInstallBatch = s.Text("post_install");
      d().ExitBatch = s.Text("exit");
      d().UninstallBatch1 = s.Text("uninstall1");
      d().UninstallBatch2 = s.Text("uninstall2");
      d().UpgradeBatch = s.Text("upgrade");
      d().ReinstallBatch = s.Text("reinstall");
    });
  }

  void ReadLaunch() {
    Section("launch", [&](TomlSection& s) {
      d().LaunchProgram = s.Text("program");
      d().LaunchDocument = s.Text("document");
      d().LaunchDocument2 = s.Text("document2");
    });
    Section("notify", [&](TomlSection& s) {
      d().NotifyUrlNew = s.Text("new");
      d().NotifyUrlUpgrade = s.Text("upgrade");
      d().NotifyUrlDowngrade = s.Text("downgrade");
      d().NotifyUrlReinstall = s.Text("reinstall");
      d().NotifyURL = s.Text("uninstall");
    });
    Section("crash_report", [&](TomlSection& s) {
      SetupExtensions& x = d().Extensions;
      x.crash_vendor_name = s.Text("vendor");
      x.crash_sender_address = s.Text("sender");
      x.crash_report_endpoint = s.Text("endpoint");
      // Needed only for the check. The parsed parts are dropped and the address is stored as the
      // project wrote it; an empty endpoint or sender is accepted and stays empty.
      HttpEndpoint endpoint;
      // The report holds the user's address and comments: https only (plain http to
      // the loopback address alone, which never leaves the machine).
      if (!x.crash_report_endpoint.empty() &&
          !ParseReportEndpoint(x.crash_report_endpoint, &endpoint)) {
        s.Fail("endpoint", "is not an https:// address");
      }
      if (!x.crash_sender_address.empty() && !IsAcceptableSenderAddress(x.crash_sender_address)) {
        s.Fail("sender", "is not one e-mail address");
      }
    });
  }

  void ReadDesktopFolder() {
    Section("desktop_folder", [&](TomlSection& s) {
      d().DesktopFolderName = s.Text("name");
      d().DesktopFolderIcon = String(s.FileBytes("icon"));
    });
    Section("uninstaller", [&](TomlSection& s) {
      d().UninstallerIcon = String(s.FileBytes("icon"));
      // The engine writes the list of programs its defaults (the uninstaller's icon, no
      // Change, no Repair); what differs goes in as the key's own values, which the
      // engine writes after them.
      const String display_icon = s.Text("display_icon");
      // Values added here come before those of the [[uninstall_value]] records, since ReadLists
      // runs later and appends to the same array. They count towards its limit too: with three
      // added here, three fewer records fit.
      if (!display_icon.empty()) d().UninstallValues.Add({"DisplayIcon", 1, display_icon});
      // Only an explicit false adds a value. An absent key or true adds nothing and leaves the
      // engine's default standing.
      if (!s.Bool("no_modify", true)) d().UninstallValues.Add({"NoModify", 4, "0"});
      if (!s.Bool("no_repair", true)) d().UninstallValues.Add({"NoRepair", 4, "0"});
    });
    Section("root_shortcut", [&](TomlSection& s) {
      d().RootShortcutTarget = s.Text("target");
      d().RootShortcutName = s.Text("name");
    });
  }

  void ReadLists() {
    Records("deletion", [&](TomlSection& s) {
      FileDeletion r;
      r.pattern = s.Text("pattern");
      s.Require(!r.pattern.empty(), "pattern", "must be a file pattern");
      // The end text is reserved for closing the stored list, so it cannot serve as a pattern.
      if (r.pattern.Equals(kFileDeletionListEnd)) s.Fail("pattern", "must be a file pattern");
      r.condition = static_cast<uint8_t>(s.Int("condition", 0, 255));
      r.value = s.Text("value");
      // The condition decides what value may hold, so the two are checked together. The error
      // points at value if the record has one and otherwise at condition, so that it names a key
      // the user can find.
      if (const std::string problem = DeletionValueProblem(r.condition, r.value); !problem.empty())
        s.Fail(s.Has("value") ? "value" : "condition", problem);
      r.flags = static_cast<uint8_t>(s.Int("flags", 0, 255));
      d().FileDeletions.Add(std::move(r));
    });
    CheckCount("deletion", d().FileDeletions.Count(), kMaxFileDeletions);
    Records("association", [&](TomlSection& s) {
      FileAssociation a;
      a.flags = static_cast<int32_t>(s.Int("flags", INT32_MIN, INT32_MAX));
      a.extension = s.Text("extension");
      a.type_name = s.Text("type_name");
      a.description = s.Text("description");
      a.verb = s.Text("verb", "open");
      a.verb_text = s.Text("verb_text");
      a.command = s.Text("command");
      a.language = s.Text("language");
      a.icon = s.Text("icon");
      d().FileAssociations.Add(std::move(a));
    });
    CheckCount("association", d().FileAssociations.Count(), kMaxListRecords);
    // One map serves the whole list of shortcuts, so a record is compared with those before it.
    // Claim stores a pointer to nothing in the project, just names and lines, so moving the
    // records afterwards does no harm.
    std::map<std::string, Place> places;
    Records("shortcut", [&](TomlSection& s) {
      ShortcutRecord r;
      r.target = s.Text("target");
      r.name = s.Text("name");
      r.icon = s.Text("icon");
      r.arguments = s.Text("arguments");
      r.working_folder = s.Text("working_folder");
      r.desktop = s.Bool("desktop") ? 1 : 0;
      // The start menu is the default place: a record that names no place still gets a link there,
      // and must say start_menu = false to be without it.
      r.start_menu = s.Bool("start_menu", true) ? 1 : 0;
      r.startup = s.Bool("startup") ? 1 : 0;
      r.folder = s.Text("folder");
      r.show_state = static_cast<uint8_t>(s.Int("show_state", 0, 255));
      r.permanent = s.Bool("permanent") ? 1 : 0;
      r.from_package = true;
      // A shortcut can take several places at once, for example the desktop and the start menu.
      // Each place is claimed on its own, so two records clash as soon as one place is the same.
      for (const std::string& key : ShortcutPlaceKeys(r)) {
        Claim(places, key, s, "a link of the same name in the same place");
      }
      d().Shortcuts.Add(std::move(r));
    });
    CheckCount("shortcut", d().Shortcuts.Count(), kMaxListRecords);
    Records("uninstall_value", [&](TomlSection& s) {
      UninstallData u;
      u.name = s.Text("name");
      s.Require(!u.name.empty(), "name", "must name the value");
      u.type = static_cast<uint8_t>(s.Int("type", 0, 255));
      u.data = s.Text("data");
      d().UninstallValues.Add(std::move(u));
    });
    CheckCount("uninstall_value", d().UninstallValues.Count(), kMaxListRecords);
    Records("close_program", [&](TomlSection& s) {
      AutoCloseEntry e;
      e.class_pattern = s.Text("class");
      if (e.class_pattern.Equals(kAutoCloseListEnd)) s.Fail("class", "is the list's end text");
      e.title_pattern = s.Text("title");
      e.program_name = s.Text("program");
      e.action =
          static_cast<int32_t>(s.Choice("action", {{"close", 0}, {"quit", 1}, {"ask", 2}}, 0));
      e.phase = static_cast<uint8_t>(s.Int("phase", 0, 255, 1));
      d().AutoCloseEntries.Add(std::move(e));
    });
    CheckCount("close_program", d().AutoCloseEntries.Count(), kMaxAutoCloseEntries);
  }

  // The record that first took a destination or a link's place.
  struct Place {
    std::string record;  // "file[2]"
    int line = 0;
    int index = 0;
  };

  static int RecordLine(const TomlSection& s) {
    return static_cast<int>(s.table().source().begin.line);
  }

  // The paths are resolved first, so "bin/../app.exe" and "app.exe" count as one file. The answer
  // decides just the wording of a refusal, not whether the record is refused.
  static bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
  }

  // Takes key for the record s reads, or refuses the record with both places named:
  // Windows would keep only one of the two (names compare without letter case).
  void Claim(std::map<std::string, Place>& taken, const std::string& key, const TomlSection& s,
             const char* what, int index = 0) {
    // When the key is taken, emplace changes nothing and returns the earlier entry, which is what
    // the message needs. The index matters for files alone; shortcuts leave it at 0.
    const auto [it, fresh] = taken.emplace(key, Place{s.path(), RecordLine(s), index});
    if (fresh) return;
    throw ProjectError(PathToUtf8(file_), RecordLine(s), s.path(),
                       std::string("has ") + what + " as " + it->second.record + " (" +
                           PathToUtf8(file_) + ":" + std::to_string(it->second.line) +
                           "): " + DestinationKeyText(key) +
                           "; Windows compares names without letter case, so only one would "
                           "remain");
  }

  void CheckCount(const char* key, int32_t count, int32_t max) {
    // A count equal to the limit is accepted. The error goes through root_ because it concerns the
    // whole list and not one record.
    if (count > max) {
      root_.Fail(key, "has " + std::to_string(count) + " entries; at most " + std::to_string(max) +
                          " are allowed");
    }
  }

  void ReadFiles() {
    // Maps each destination to the file that took it first. The key comes from FileDestinationKey,
    // so kind, name, target and the uninstall-data switch together decide whether two files
    // collide.
    std::map<std::string, Place> destinations;
    Records("file", [&](TomlSection& s) {
      ProjectFile f;
      f.source = s.FilePath("source");
      s.Require(!f.source.empty(), "source", "must name the file to install");
      if (!f.source.empty()) {
        // Looked at while loading, so a wrong source is reported at its line in the project. Other
        // states, such as a status that cannot be read, pass this check.
        std::error_code ec;
        const auto type = std::filesystem::status(f.source, ec).type();
        if (type == std::filesystem::file_type::not_found)
          s.Fail("source", "names a file that does not exist: " + PathToUtf8(f.source));
        if (type == std::filesystem::file_type::directory)
          s.Fail("source", "names a folder, not a file: " + PathToUtf8(f.source));
      }
      // Without a name the file keeps that of its source: "bin/app.exe" is installed as "app.exe",
      // without the folder.
      f.name = s.Utf8("name", PathToUtf8(f.source.filename()));
      // Names outside code page 1252 are stored as UTF-8 behind the "|" marker.
      std::string stored;
      if (!f.source.empty() || s.Has("name")) {
        if (f.name.empty() || !Utf8ToFileLayerText(f.name, stored)) {
          s.Fail("name", "must be a file name in UTF-8");
        }
        // The check runs on the stored form, which is also what f.name holds from here on; the
        // destination key below is made from it.
        if (const std::string problem = RelativeNameProblem(stored); !problem.empty()) {
          s.Fail("name", problem);
        }
      }
      f.name = stored;
      // The numbers are cast straight to the record's kind, so they must stay equal to the values
      // of FileKind. They have a gap: 2 and 3 cannot be chosen here.
      f.kind = static_cast<ProjectFileKind>(s.Choice("kind",
                                                     {{"app", 0},
                                                      {"shared", 1},
                                                      {"font", 4},
                                                      {"startup_app", 5},
                                                      {"system", 6},
                                                      {"system_com_server", 7},
                                                      {"system_type_library", 8},
                                                      {"versioned_app", 9},
                                                      {"driver_inf", 10},
                                                      {"msi_package", 11},
                                                      {"control_panel_applet", 12}},
                                                     0));
      RefuseMachineOnlyKind(s, f.kind);
      // These numbers too are cast as they stand, and ProjectFile::Flags packs them into three
      // bits, so a new mode must not exceed 7.
      f.overwrite = static_cast<OverwriteMode>(s.Choice("overwrite",
                                                        {{"always", 0},
                                                         {"never", 1},
                                                         {"only_if_present", 2},
                                                         {"only_if_absent", 3},
                                                         {"unless_existing_newer", 4}},
                                                        0));
      f.desktop_shortcut = s.Bool("desktop_shortcut");
      f.start_menu_shortcut = s.Bool("start_menu_shortcut");
      f.keep_on_uninstall = s.Bool("keep_on_uninstall");
      f.to_uninstall_data_folder = s.Bool("to_uninstall_data_folder");
      f.remove_msi_on_uninstall = s.Bool("remove_msi_on_uninstall");
      f.attributes = static_cast<int32_t>(s.Int("attributes", -1, INT32_MAX, -1));
      f.date = s.Date("date");
      f.text = s.Text("text").str();
      f.shortcut_icon = s.Text("shortcut_icon").str();
      f.shortcut_arguments = s.Text("shortcut_arguments").str();
      f.target = s.Text("target").str();
      // A target without a backslash is the file's new name in its folder.
      if (const std::string problem = f.target.find('\\') == std::string::npos
                                          ? RelativeNameProblem(f.target)
                                          : DestinationPathProblem(f.target);
          !f.target.empty() && !problem.empty()) {
        // An empty target is left alone. "tool.exe" has been checked as a relative name,
        // "sub\tool.exe" as a destination path.
        s.Fail("target", problem);
      }
      f.shortcut_working_folder = s.Text("shortcut_working_folder").str();
      f.package_option = static_cast<int32_t>(s.Int("package_option", INT32_MIN, INT32_MAX));
      f.line = RecordLine(s);
      const std::string key =
          FileDestinationKey(f.kind, f.name, f.target, f.to_uninstall_data_folder);
      // Looked up before Claim, because the message should say whether the two records name the
      // same source, and Claim receives its wording ready made.
      const auto earlier = destinations.find(key);
      const bool same_source =
          earlier != destinations.end() &&
          SameFile(project_.files[static_cast<size_t>(earlier->second.index)].source, f.source);
      // The size before push_back is the index this file is about to get: the third file is
      // claimed with index 2. Claiming and appending must stay together, or the index would lead
      // to another file's source.
      Claim(destinations, key, s,
            same_source ? "the same source, installed to the same place," : "the same destination",
            static_cast<int>(project_.files.size()));
      project_.files.push_back(std::move(f));
    });
  }

  void RefuseMachineOnlyKind(TomlSection& s, ProjectFileKind kind) {
    switch (kind) {
      case FileKind::kSharedFile:
        return RefuseMachineOnly(s, "kind", "a shared file (counted for the whole machine)");
      case FileKind::kFontFile:
        return RefuseMachineOnly(s, "kind", "a font (installed for all users)");
      case FileKind::kSystemFile:
        return RefuseMachineOnly(s, "kind", "a file in the system folder");
      case FileKind::kSystemComServer:
        return RefuseMachineOnly(s, "kind", "a COM server (registered in the machine's classes)");
      case FileKind::kSystemTypeLibrary:
        return RefuseMachineOnly(s, "kind", "a type library (registered in the machine's classes)");
      case FileKind::kDriverInf:
        return RefuseMachineOnly(s, "kind", "a driver");
      case FileKind::kControlPanelApplet:
        return RefuseMachineOnly(s, "kind", "a control-panel applet (registered for the machine)");
      // The application kinds and the MSI package end up here and are allowed in any scope. A new
      // kind would pass as well, so one that needs the whole machine must be added above.
      default:
        return;
    }
  }

  // codes and catalogs run in parallel: catalogs[i] was loaded for codes[i]. The steps build on
  // each other: catalogue, then single messages, then licence and readme texts, then the table. A
  // licence file therefore wins over the same message set in [messages.<code>].
  void ReadLanguages() {
    std::vector<MessageCatalog> catalogs;
    std::map<std::string, std::map<int32_t, String>> overrides;
    std::vector<std::string> codes;
    bool follow_user = false;
    Section("languages", [&](TomlSection& s) {
      std::filesystem::path dir = catalog_dir_;
      if (s.Has("catalog_dir")) dir = s.FilePath("catalog_dir");
      const toml::array* use = s.Array("use");
      // An absent list means English alone. An empty list is different: it leaves codes empty and
      // is refused below.
      if (!use) {
        codes = {"en"};
      } else {
        for (const toml::node& node : *use) {
          const auto* code = node.as_string();
          if (!code || code->get().empty()) s.FailAt(node, "use", "must list catalogue names");
          // "auto": start in the user's language; alone, it takes every catalogue.
          if (code->get() == "auto") {
            follow_user = true;
          } else {
            codes.push_back(code->get());
          }
        }
        // "auto" next to other names adds no language: ["auto", "de"] packs German alone, while
        // ["auto"] packs what the folder holds. CatalogFiles puts English first, which matters
        // because the first catalogue fills the gaps of the others.
        if (follow_user && codes.empty()) {
          for (const std::filesystem::path& p : CatalogFiles(dir))
            codes.push_back(PathToUtf8(p.stem()));
        }
      }
      if (codes.empty() || codes.size() > static_cast<size_t>(kMaxLanguages)) {
        s.Fail("use", "must list 1 to 200 languages");
      }
      for (const std::string& code : codes) {
        // A name with ".toml" is a file of the project, else a catalogue of the builder.
        std::filesystem::path p = std::filesystem::u8path(code);
        // "de" becomes de.toml in the catalogue folder, while "texts/sv.toml" is taken relative to
        // the project file. The entry stays in codes as written, so the tables below must use that
        // same spelling.
        if (p.extension() == ".toml") {
          if (p.is_relative()) p = file_.parent_path() / p;
        } else {
          p = dir / (code + ".toml");
        }
        if (!std::filesystem::exists(p))
          s.Fail("use", "names a missing catalogue: " + PathToUtf8(p));
        catalogs.push_back(LoadMessageCatalog(p));
      }
    });
    // [messages.<code>] tables override single messages of one language.
    if (const toml::table* table = root_.Table("messages")) {
      TomlSection all(*table, "messages", file_);
      for (size_t i = 0; i < codes.size(); ++i) {
        if (const toml::table* t = all.Table(codes[i])) {
          TomlSection one(*t, all.FullKey(codes[i]), file_);
          ReadMessageTable(one, catalogs[i].messages);
        }
      }
      // Checked separately so that the error can list the languages in use; all.Finish() would
      // know just that the key was not read.
      for (auto&& [code, node] : *table) {
        if (std::find(codes.begin(), codes.end(), std::string(code.str())) == codes.end())
          all.FailAt(node, code.str(), NotInUse(codes));
      }
      all.Finish();
    }
    for (const LanguageTexts& texts : language_texts_) {
      for (const LanguageText& own : texts.own) {
        // The check put off by ReadLanguageTexts. A text for a language that is not packed is an
        // error rather than silently dropped.
        if (std::find(codes.begin(), codes.end(), own.code) == codes.end()) {
          throw ProjectError(PathToUtf8(file_), own.line, texts.key + "." + own.code,
                             NotInUse(codes));
        }
      }
      for (size_t i = 0; i < codes.size(); ++i) {
        auto own = std::find_if(texts.own.begin(), texts.own.end(),
                                [&](const LanguageText& t) { return t.code == codes[i]; });
        // With use = ["en", "de"], one shared licence and a file for "de", German gets its own
        // text and English the shared one. If both are missing the text is empty, and the
        // catalogue's message stays as it was.
        const String& text = own != texts.own.end() ? own->text : texts.fallback;
        if (!text.empty()) catalogs[i].messages[texts.message] = text;
      }
    }
    // Must follow the overrides: here a message that a language lacks is filled from the first
    // catalogue, including what the project changed in it.
    d().Languages = MakeLanguageTable(catalogs);
    // The languages by code and id, for /lang: and the user's language; a package of
    // one language has no choice to make.
    if (catalogs.size() > 1) d().Extensions.language_ids = LanguageIdsOf(catalogs);
    if (follow_user) d().Extensions.start_language = kStartInUserLanguage;
  }

  void ReadBuild() {
    Section("build", [&](TomlSection& s) {
      // The position in this list is the number Choice returns, so the two lists must keep the
      // same order.
      static const char* const kLevels[] = {"best", "fast", "store", "max"};
      project_.compression =
          kLevels[s.Choice("compression", {{"best", 0}, {"fast", 1}, {"store", 2}, {"max", 3}}, 0)];
      if (s.Bool("strip_uninstaller")) d().ProductFlags2 |= uint32_t{1} << 5;
    });
  }

  static std::string NotInUse(const std::vector<std::string>& codes) {
    std::string list;
    // For "en" and "de" this gives "en", "de" with the quotes; the empty list marks the first
    // entry, which takes no comma.
    for (const std::string& code : codes) list += (list.empty() ? "\"" : ", \"") + code + "\"";
    return "names a language that is not in use ('languages.use' lists " + list + ")";
  }

  // The licence or readme message of every language: its own text, else the fallback.
  struct LanguageText {
    std::string code;
    String text;
    int line = 0;
  };
  // What one by-language table yields, held from ReadTexts until ReadLanguages knows the
  // languages. An empty fallback means that no shared file was given.
  struct LanguageTexts {
    int32_t message = 0;
    std::string key;  // the table's full key, for errors
    String fallback;
    std::vector<LanguageText> own;
  };
  // These are message numbers of the catalogues; a text put under one of them replaces what the
  // catalogue has there.
  static constexpr int32_t kLicenseMessage = 63;
  static constexpr int32_t kReadmeMessage = 64;

  std::vector<LanguageTexts> language_texts_;
  // Declared before file_ and so built before it, which is why the constructor hands over its
  // parameter and not the member.
  TomlSection root_;
  // Both paths are references, so the caller's objects must outlive the loader.
  // LoadProjectFromString meets this by using a temporary Loader within one statement.
  const std::filesystem::path& file_;
  const std::filesystem::path& catalog_dir_;
  Project project_;
  std::string scope_ = "machine";  // product.scope: "machine", "user" or "ask"
};

}  // namespace

Project LoadProjectFromString(const std::string& text, const std::filesystem::path& file,
                              const std::filesystem::path& catalog_dir) {
  // UTF-16 (with its mark, or without: then every other byte of ASCII text is NUL)
  // would otherwise be reported as a syntax error on line 1.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
      text.find('\0') != std::string::npos) {
    // There is no key to name yet, so the key is empty. A single NUL anywhere in the text is
    // enough to end here.
    throw ProjectError(PathToUtf8(file), 1, "",
                       "is not UTF-8 (it looks like UTF-16); save the project file as UTF-8");
  }
  const toml::table root = ParseProjectToml(text, file);
  // The tree is a local that lives until the load is done; the finished Project is returned by
  // value.
  return Loader(root, file, catalog_dir).Load();
}

Project LoadProject(const std::filesystem::path& file, const std::filesystem::path& catalog_dir) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ProjectError(PathToUtf8(file), 0, "", "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return LoadProjectFromString(text.str(), file, catalog_dir);
}

}  // namespace tess::builder
