/*
 * Loads project texts and checks the description, file records or error that comes out. The
 * fixture's Load resolves names against a temporary folder, so a test must Write the files that a
 * project names before it calls Load. Accepted projects are compared field by field, and some are
 * also written as setup data and read again through ReadBack. Refused projects throw ProjectError,
 * whose key, line and message are compared as each test requires. Further tests hold the message
 * catalogues, the example project, the option documentation and the description dumps to the same
 * code.
 */
#include "builder/project/project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "builder/project/message_catalog.h"
#include "builder/project/project_options.h"
#include "builder/project/toml_text.h"
#include "builder/reader/description_dump.h"
#include "builder/reader/offline_setup_hooks.h"
#include "package/setup_data.h"

namespace tess::builder {
namespace {

namespace fs = std::filesystem;

// The source folder comes from the build, so the tests read the real catalogues, example and
// documentation, and a change to any of those can fail them.
const fs::path kSource = TESS_SOURCE_DIR;
const fs::path kCatalogs = kSource / "builder" / "catalog";

// Writes and reads back as the builder's installer reader does.
SetupData ReadBack(const SetupData& written, int* code) {
  // The description is turned into bytes and parsed again. The reader's result goes to the caller
  // through code, where 0 means success; callers must check it before they compare the returned
  // data.
  const String bytes = WriteSetupData(written);
  OfflineSetupHooks hooks;
  SetupReadOptions options;
  options.verify_checksum = false;
  SetupData read;
  *code = ReadSetupData(bytes.bytes(), bytes.length(), options, hooks, read);
  return read;
}

// Gives each test a folder of its own for the files a project refers to, created before the test
// and deleted after it.
class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the folders of different tests apart. The seed alone could not, since
    // it is the same for all tests of a run.
    dir_ =
        fs::temp_directory_path() /
        ("tess-project-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was broken off can leave a folder of the same name; stale files in it would make
    // a missing-file case pass wrongly.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps line feeds and zero bytes as given, which the tests of line ends and UTF-16
  // depend on. The temporary stream is closed at the end of the statement, so the bytes are on
  // disk before Load runs.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // The text is handed over directly and project.toml is not written. Its path serves to find the
  // files named in the project and appears in the error messages.
  Project Load(const std::string& toml) {
    return LoadProjectFromString(toml, dir_ / "project.toml", kCatalogs);
  }

  // Base for the relative names in a project; an error's file must be project.toml in this folder.
  fs::path dir_;
};

// A project that sets every field of the description.
const char kEveryField[] = R"(
[product]
name = "Widget"
version = "2.5"
publisher = "Acme"
description = "Widget tools"
key_name = "AcmeWidget"
registry_key = "Acme\\Widget"
bitness = "64"
uninstaller_time = 2024-05-17T13:45:59

[folders]
install_dir = "D:\\Apps\\Widget"
start_menu = "Acme\\Widget Tools"
shared = "D:\\Shared\\Acme"
shared_base = "common_app_data"
uninstall_subdir = "uninst"
uninstaller_name = "remove.exe"
install_dir_value = "HKLM\\Software\\Acme\\InstallDir"
extra_disk_space = 65536

[options]
must_uninstall_older = true
single_instance = true
verify_checksums = true
maximized_window = true
grant_shared_folder_rights = true
restore_point = true
button_images = true
extra_flags = 8

[run]
mode = "automatic"
admin = "required"
shortcuts_for = "all_users"
archive_in_file = true
pacing_ms = 250
warn_below_version = "1.0"
must_uninstall_below_version = "0.5"
firewall = "widget.exe;Widget;1;0"
registry_items = "\\HKAU\\Software\\Acme\\Widget\\Dir=%InstallDir%"
password = "swordfish"
excluded_systems = ["win95", "win98", "me"]

[window]
title = "Widget Über-Setup"
taskbar_text = "Widget"
title_size = 1.5
title_color = "#FF8000"
title_shadow = 1
title_position = 2
title_font = "Tahoma"
top_color = "#000080"
bottom_color = "#102030"
header_title = "<product> Setup"
side_image_frame = "border"
progress_position = 5
background_bitmap = "back.bmp"
bitmap_size = 80
stretch_mode = 2
bitmap_tpi = 96
copyright = { position = 3, color = "#C0C0C0", size = 0.75, text = "(c) Acme", font = "Arial" }
page_styles = { greeting = 1, language = 2, license = 3, readme = 1, destination = 2, start_menu = 3, progress = 1, summary = 2 }

[texts]
license_files = ["license.txt"]
readme_files = ["readme.txt", "readme2.txt"]

[master]
product = "Acme Base"
title = "Acme Base Suite"

[batches]
pre_install = "echo pre"
post_install = "echo post"
exit = "echo exit"
uninstall1 = "echo u1"
uninstall2 = "echo u2"
upgrade = "echo up"
reinstall = "echo re"

[launch]
program = "%InstallDir%\\widget.exe"
document = "%InstallDir%\\readme.txt"
document2 = "%InstallDir%\\guide.html"

[notify]
new = "https://example.invalid/new"
upgrade = "https://example.invalid/up"
downgrade = "https://example.invalid/down"
reinstall = "https://example.invalid/re"
uninstall = "https://example.invalid/gone"

[desktop_folder]
name = "Widget Folder"
icon = "folder.ico"

[uninstaller]
icon = "remove.ico"
display_icon = "%InstallDir%\\widget.exe,0"
no_repair = false

[root_shortcut]
target = "widget.exe"
name = "Widget Root"

[[deletion]]
pattern = "%InstallDir%\\*.tmp"
condition = 2
value = "1/31/2024"
flags = 1

[[association]]
flags = 3
extension = ".wdg"
type_name = "Widget.Document"
description = "Widget document"
verb = "edit"
verb_text = "&Edit"
command = "\"%InstallDir%\\widget.exe\" \"%1\""
language = "en"
icon = "%InstallDir%\\widget.exe,0"

[[shortcut]]
target = "%InstallDir%\\widget.exe"
name = "Widget"
icon = "widget.ico"
arguments = "--start"
working_folder = "%InstallDir%"
desktop = true
start_menu = true
startup = true
folder = "Tools"
show_state = 3
permanent = true

[[uninstall_value]]
name = "HelpLink"
type = 1
data = "https://example.invalid/help"

[[close_program]]
class = "WidgetWindow"
title = "*Widget"
program = "Widget"
action = "ask"
phase = 3

[[file]]
source = "widget.exe"
name = "bin\\widget.exe"
kind = "versioned_app"
overwrite = "unless_existing_newer"
desktop_shortcut = true
start_menu_shortcut = true
keep_on_uninstall = true
to_uninstall_data_folder = true
remove_msi_on_uninstall = true
attributes = 32
date = 2024-05-17T13:45:59
text = "2.5.0.1"
shortcut_icon = "widget.ico"
shortcut_arguments = "-x"
target = "%SharedDir%\\"
shortcut_working_folder = "%InstallDir%"
package_option = 7

[languages]
use = ["en", "de"]

[messages.de]
1 = "Willkommen!\nZweite Zeile"

[build]
compression = "fast"
strip_uninstaller = true
)";

// Checks a project that sets the fields twice: first the loaded description against literal
// values, then the same description after a trip through its stored form.
TEST_F(ProjectTest, EveryFieldReachesTheDescriptionAndReadsBack) {
  // The file record and the icons name these files, so they have to exist before the project is
  // loaded.
  for (const char* name : {"widget.exe", "folder.ico", "remove.ico"}) {
    Write(name, std::string("bytes of ") + name);
  }
  // A BMP file: the package keeps what follows its 14-byte file header.
  Write("back.bmp", std::string("BM0123456789ab") + "bytes of back.bmp");
  // Plain line feeds, so that the conversion to CR LF can be seen in LicenseTexts below.
  Write("license.txt", "Licence\nline two\n");
  Write("readme.txt", "Readme");
  // The length is given because the text holds zero bytes; without it the string would end after
  // the R.
  Write("readme2.txt", std::string("\xFF\xFE"
                                   "R\0e\0",
                                   6));  // UTF-16 kept as it is
  const Project p = Load(kEveryField);
  const SetupData& d = p.setup;

  // The project's "name" arrives as DisplayName. ProductName is filled when the description is
  // read, as the expected copy near the end of this test shows.
  EXPECT_EQ(d.DisplayName, "Widget");
  // The text "64" is stored as 1, the same value that selects x64 in a manifest.
  EXPECT_EQ(d.Bitness, 1);
  EXPECT_EQ(d.UninstallerTime, (StoredDateTime{2024, 5, 17, 13, 45, 59}));
  // The two UTF-8 bytes of the capital U with dots become the single byte DC. The literal is split
  // because the b and e that follow are hexadecimal digits and would be read as part of the
  // escape.
  EXPECT_EQ(d.DisplayTitle,
            "Widget \xDC"
            "ber-Setup");                // code page 1252
  // A COLORREF holds red in the lowest byte: red FF, green 80 and blue 00 become 0x000080FF, the
  // reverse of the order in the project.
  EXPECT_EQ(d.TitleColor, 0x000080FFu);  // COLORREF of #FF8000
  // One bit for each of the three names in excluded_systems, 28 in all.
  EXPECT_EQ(d.ExcludedSystems, 4u | 8u | 16u);
  EXPECT_EQ(d.RunMode, 1);
  EXPECT_EQ(d.PacingTime, 250);
  EXPECT_EQ(d.CopyrightPos, 3);
  // The styles are stored in page order: greeting, language, license, readme, destination, start
  // menu, progress, summary.
  EXPECT_EQ(d.Styles, (PageStyles{1, 2, 3, 1, 2, 3, 1, 2}));
  EXPECT_EQ(d.LicenseTexts[0], "Licence\r\nline two\r\n");
  // A text with a UTF-16 mark keeps its six bytes, mark included, with no change of encoding.
  EXPECT_EQ(d.ReadmeTexts[1], String("\xFF\xFE"
                                     "R\0e\0",
                                     6));
  // The filler "BM0123456789ab" is exactly 14 bytes long, 2 + 10 + 2, so nothing of it may remain.
  EXPECT_EQ(d.BackgroundBitmap, "bytes of back.bmp");
  // The list of programs' icon and its Repair offer, then the project's own values.
  ASSERT_EQ(d.UninstallValues.Count(), 3);
  EXPECT_EQ(d.UninstallValues[0], (UninstallData{"DisplayIcon", 1, "%InstallDir%\\widget.exe,0"}));
  // Writing no_repair = false still produces a value, the number 0 with type 4 (a DWORD). Leaving
  // the key out produces none, as the test of the defaults shows.
  EXPECT_EQ(d.UninstallValues[1], (UninstallData{"NoRepair", 4, "0"}));
  EXPECT_EQ(d.UninstallValues[2].name, "HelpLink");
  const uint64_t expected_flags = (1ull << 0) | (1ull << 2) | (1ull << 3) | (1ull << 7) |
                                  (1ull << 8) | (1ull << 15) | (1ull << 16) | (1ull << 32) |
                                  (1ull << 40) | (1ull << 51) | (1ull << 52) | (1ull << 62);
  // The comparison is exact, so a bit set without being asked for fails just like a missing one.
  // Bits 2, 7 and 51 are also set in a project that has nothing but a name.
  EXPECT_EQ(d.ProductFlags, expected_flags);
  EXPECT_EQ(d.ProductFlags2, (1u << 1) | (1u << 5) | (1u << 10));
  // The codes "en" and "de" are replaced by the names the catalogues give for their languages.
  EXPECT_EQ(d.Languages.names, (Array<String>{"English", "Deutsch"}));
  // StoredMessage takes the message number first and the language second. The project's text
  // replaces the German catalogue's message 1, and its line feed is stored as CR LF.
  EXPECT_EQ(d.Languages.StoredMessage(1, 1), "Willkommen!\r\nZweite Zeile");
  EXPECT_EQ(p.compression, "fast");

  ASSERT_EQ(p.files.size(), 1u);
  const ProjectFile& f = p.files[0];
  // The relative source has been joined to the project's folder, while the name below keeps its
  // sub-folder as written.
  EXPECT_EQ(f.source, dir_ / "widget.exe");
  EXPECT_EQ(f.name, "bin\\widget.exe");
  EXPECT_EQ(f.kind, ProjectFileKind::kVersionedAppFile);
  // The overwrite choice is a number that starts at bit 2, here 4 << 2 = 16; the five switches of
  // the record are single bits around it. Together they give 243.
  EXPECT_EQ(f.Flags(), 1 | 2 | (4 << 2) | 32 | 64 | 128);
  EXPECT_EQ(f.package_option, 7);

  // Starting at -1 makes the check below fail if the reader does not set a result.
  int code = -1;
  SetupData read = ReadBack(d, &code);
  ASSERT_EQ(code, 0);
  // Reading settles three fields itself: the product name, taken from the display name, and two
  // switches. Everything else has to come back exactly as it was written, so a field that the
  // writer or reader forgets shows up here.
  SetupData expected = d;
  expected.ProductName = d.DisplayName;
  expected.MonoColor = false;
  expected.FsRedirectionDisabled = true;
  EXPECT_EQ(read, expected);
}

// Fixes what a project with nothing but a name gets. A changed default alters existing projects
// that rely on it.
TEST_F(ProjectTest, DefaultsAreThoseOfATypicalProduct) {
  const Project p = Load("[product]\nname = \"Tiny\"\n");
  const SetupData& d = p.setup;
  EXPECT_TRUE(d.Flag(2)) << "uninstall support";
  EXPECT_TRUE(d.Flag(51)) << "progress page";
  EXPECT_TRUE(d.Flag(7)) << "destination page";
  EXPECT_FALSE(d.Flag(29)) << "installer window";
  EXPECT_EQ(d.UninstallSubdir, "Uninstall");
  EXPECT_EQ(d.UninstallValues.Count(), 0) << "the engine's list icon, no Change, no Repair";
  EXPECT_EQ(d.ProgressPosition, 27u);
  // The window's look starts from the engine's own defaults.
  EXPECT_EQ(d.TitleSize, 1.0);
  EXPECT_EQ(d.StretchMode, 2);
  EXPECT_EQ(d.BitmapTPI, -1);
  EXPECT_EQ(d.Languages.names, Array<String>{"English"});
  EXPECT_TRUE(d.DefaultInstallDir.empty()) << "the engine computes it from the product name";
  int code = -1;
  SetupData read = ReadBack(d, &code);
  ASSERT_EQ(code, 0);
  // The description stores no install folder, as checked above; reading supplies it from the
  // product name, "Tiny" under Program Files.
  EXPECT_EQ(read.DefaultInstallDir, "C:\\Program Files\\Tiny");
  // The English catalogue's texts travel inside the description, so message 21 can still be looked
  // up after reading.
  EXPECT_EQ(read.Languages.LookupMessage(21), "Error");
}

// The project sets offer_view_log alone, yet bit 6 must be set too. The second project shows that
// the bit is not there by default.
TEST_F(ProjectTest, OfferingTheLogImpliesWritingIt) {
  // The engine withdraws the summary page's offer of a log it does not write.
  EXPECT_TRUE(Load("[product]\nname = \"L\"\n[options]\noffer_view_log = true\n").setup.Flag(6));
  EXPECT_FALSE(Load("[product]\nname = \"L\"\n").setup.Flag(6));
}

TEST_F(ProjectTest, ErrorsNameFileLineAndKey) {
  // A missing key has no line of its own, so the line of its table is expected: product.name is
  // reported at [product] and file[0].source at [[file]]. Entries of a list are counted from 0 in
  // the key.
  struct Case {
    const char* toml;
    int line;
    const char* key;
    const char* says;
  };
  const Case cases[] = {
      {"[product]\nname = \"A\"\nversoin = \"1\"\n", 3, "product.versoin", "not a known key"},
      {"[product]\nname = 5\n", 2, "product.name", "must be a text"},
      {"[product]\nversion = \"1\"\n", 1, "product.name", "must name the product"},
      {"[product]\nname = \"A\"\n[run]\npacing_ms = 10000\n", 4, "run.pacing_ms",
       "between 0 and 9999"},
      {"[product]\nname = \"A\"\n[run]\nadmin = \"always\"\n", 4, "run.admin", "one of"},
      {"[product]\nname = \"A\"\n[window]\ntop_color = \"blue\"\n", 4, "window.top_color",
       "#RRGGBB"},
      {"[product]\nname = \"A\"\n[window]\nbackground_bitmap = \"plain.bmp\"\n", 4,
       "window.background_bitmap", "not a BMP file"},
      {"[product]\nname = \"A\"\n[texts]\nlicense_files = [\"nope.txt\"]\n", 4,
       "texts.license_files", "names a file that does not exist: "},
      {"[product]\nname = \"A\"\n\n[[file]]\nsource = \"nope.exe\"\n", 5, "file[0].source",
       "names a file that does not exist: "},
      {"[product]\nname = \"A\"\n\n[[file]]\nsource = \".\"\n", 5, "file[0].source",
       "names a folder, not a file"},
      // A misspelt key is named as unknown, with the key meant, even when the key meant
      // is required and so missing.
      {"[product]\nnmae = \"A\"\n", 2, "product.nmae",
       "is not a known key here; did you mean 'name'?"},
      {"[product]\nname = \"A\"\n\n[[file]]\nsorce = \"a.txt\"\n", 5, "file[0].sorce",
       "did you mean 'source'?"},
      {"[prodcut]\nname = \"A\"\n", 1, "prodcut", "did you mean 'product'?"},
      {"[product]\nname = \"A\"\n[window]\nbackground = \"#000000\"\n", 4, "window.background",
       "is not a known key here"},
      {"[product]\nname = \"A\"\nregistry_key = \"SOFTWARE\\\\Acme\\\\Tool\"\n", 3,
       "product.registry_key",
       "is relative to Software\\; write \"Acme\\Tool\", not \"SOFTWARE\\Acme\\Tool\""},
      {"[product]\nname = \"A\"\n[messages.fr]\n1 = \"x\"\n", 3, "messages.fr",
       "names a language that is not in use ('languages.use' lists \"en\")"},
      {"[product]\nname = \"A\"\n[texts.license_by_language]\nde = \"a.txt\"\n", 4,
       "texts.license_by_language.de", "names a language that is not in use"},
      {"[product]\nname = \"A\"\n[texts]\nlicense_files = [\"a.txt\", \"a.txt\"]\n"
       "license_by_language = { en = \"a.txt\" }\n",
       5, "texts.license_by_language", "needs at most one file in 'texts.license_files'"},
      {"[product]\nname = \"A\\u0100\"\n", 2, "product.name", "code page 1252"},
      {"[product]\nname = \"A\"\n\n[[file]]\nname = \"x\"\n", 4, "file[0].source",
       "must name the file"},
      {"[product]\nname = \"A\"\n[[deletion]]\npattern = \"~~THE END~~\"\n", 4,
       "deletion[0].pattern", "file pattern"},
      {"[product]\nname = \"A\"\n[languages]\nuse = [\"xx\"]\n", 4, "languages.use",
       "missing catalogue"},
      {"[product]\nname = \"A\"\n[messages.en]\nabc = \"x\"\n", 4, "messages.en.abc",
       "message number"},
      {"[product]\nname = \"A\"\n[options]\nprogres_page = true\n", 4, "options.progres_page",
       "not a known key"},
      {"[product]\nname = \"A\"\nname = \"B\"\n", 3, "", ""},  // a TOML syntax error
  };
  // The picture exists but does not start like a BMP file, so that case tests the content check
  // and not the check for a missing file.
  Write("plain.bmp", "not a picture");
  Write("a.txt", "a");
  for (const Case& c : cases) {
    try {
      Load(c.toml);
      // Reached only when Load returned; an accepted project is the failure here. An exception of
      // another type is not caught and fails the test as well.
      ADD_FAILURE() << "no error for " << c.toml;
    } catch (const ProjectError& e) {
      EXPECT_EQ(e.file(), (dir_ / "project.toml").string());
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_EQ(e.key(), c.key) << e.what();
      // The syntax error's case has an empty text, which is found in any message, because its
      // wording belongs to the TOML library.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      // Searching backwards from position 0 tests for a prefix: the message must begin with file,
      // line and a colon, as in "project.toml:3: ".
      EXPECT_EQ(std::string(e.what()).rfind(e.file() + ":" + std::to_string(c.line) + ": ", 0), 0u)
          << e.what();
    }
  }
}

// Texts that the installer parses only when it runs are read with its own readers when
// the project is loaded: what it would stop on as corrupt, or pass over as illegal, is
// refused with the line of its key.
TEST_F(ProjectTest, TextsTheInstallerParsesAreCheckedWithItsReaders) {
  struct Case {
    const char* toml;  // after [product]; the key is on line 4
    const char* key;   // "" when accepted
    const char* says;
  };
  // Accepted texts stand beside refused ones to mark the limit. A firewall line needs four fields,
  // and an empty line counts as a line with none. A registry record may be a key alone or have six
  // fields, where a quoted comma does not separate; three fields are refused. Conditions 1, 2 and
  // 3 read the deletion's value as a date, and condition 4 does not, so "many" passes there.
  const Case cases[] = {
      {"[run]\nfirewall = \"8080;Acme web\\r\\n\"", "run.firewall",
       "line 1 (\"8080;Acme web\\r\\n\") has 2 fields; a firewall line has four"},
      {"[run]\nfirewall = \"8080;Acme web;1;0\\r\\n%InstallDir%\\\\a.exe;A;0\"", "run.firewall",
       "line 2 (\"%InstallDir%\\a.exe;A;0\") has 3 fields"},
      {"[run]\nfirewall = \"8080;Acme;1;0\\n\\n\"", "run.firewall",
       "line 2 (\"\\r\\n\") has 0 fields;"},
      {"[run]\nfirewall = \"8080;Acme web;3;0\\r\\n%InstallDir%\\\\a.exe;A;0;1\"", "", ""},
      {"[run]\nregistry_items = \"\\\\HKLM\\\\Software\\\\A,V,1\\n\"", "run.registry_items",
       "record 1 (\"\\HKLM\\Software\\A,V,1\") has 3 fields"},
      {"[run]\nregistry_items = "
       "\"\\\\HKLM\\\\Software\\\\A\\n\\\\HKLM\\\\Software\\\\A,V,1,\\\"a,b\\\",0,0\"",
       "", ""},
      {"[[deletion]]\npattern = \"*.bak\"\ncondition = 2\nvalue = \"2024-13-01\"",
       "deletion[0].value", "\"2024-13-01\" is not a date"},
      {"[[deletion]]\npattern = \"*.bak\"\ncondition = 1\n", "deletion[0].condition",
       "\"\" is not a date"},
      {"[[deletion]]\npattern = \"*.bak\"\ncondition = 3\nvalue = \"1/31/2024 10:00 pm\"", "", ""},
      {"[[deletion]]\npattern = \"*.bak\"\ncondition = 4\nvalue = \"many\"", "", ""},
  };
  for (const Case& c : cases) {
    const std::string toml = "[product]\nname = \"A\"\n" + std::string(c.toml) + "\n";
    try {
      Load(toml);
      // Load returned, which is right only for a case whose key is empty.
      EXPECT_STREQ(c.key, "") << c.toml << " accepted";
    } catch (const ProjectError& e) {
      EXPECT_EQ(e.key(), c.key) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST_F(ProjectTest, AUtf16ProjectFileIsRefusedWithTheFix) {
  // One text has the byte order mark and one has none, so the second can be recognised only by its
  // zero bytes. The explicit lengths keep those zeros in the strings.
  for (const std::string& text : {std::string("\xFF\xFE[\0p\0", 6), std::string("[\0p\0r\0", 6)}) {
    try {
      Load(text);
      ADD_FAILURE() << "a UTF-16 project accepted";
    } catch (const ProjectError& e) {
      EXPECT_NE(std::string(e.what()).find("save the project file as UTF-8"), std::string::npos)
          << e.what();
    }
  }
}

// Licence and readme files: marked files as they are; unmarked UTF-8 that is not ASCII
// in code page 1252 where it fits, else marked as UTF-8; anything else is code page 1252.
TEST_F(ProjectTest, TextFilesAreReadAsUtf8WhenTheyAreUtf8) {
  struct Case {
    std::string file, stored;
  };
  // The euro sign fits code page 1252 as byte 80, but the Japanese text does not, so all of that
  // text stays UTF-8 behind a mark, its accented letter included. Unmarked texts get CR LF line
  // ends in either encoding; the two marked ones keep their single line feeds.
  const Case cases[] = {
      {"plain\ntext", "plain\r\ntext"},
      {"Mod\xC3\xA8les \xC3\xA9t\xC3\xA9\n\xE2\x82\xAC", "Mod\xE8les \xE9t\xE9\r\n\x80"},
      {"\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9\n", "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9\r\n"},
      {"Mod\xE8les \xE9t\xE9\n", "Mod\xE8les \xE9t\xE9\r\n"},  // not UTF-8: code page 1252
      {"\xEF\xBB\xBF\xC3\xA9\n", "\xEF\xBB\xBF\xC3\xA9\n"},
      {std::string("\xFF\xFE\xE9\0\n\0", 6), std::string("\xFF\xFE\xE9\0\n\0", 6)},
  };
  for (const Case& c : cases) {
    // The same file is overwritten for each case, so the project text can stay the same.
    Write("license.txt", c.file);
    const Project p = Load("[product]\nname = \"A\"\n[texts]\nlicense_files = [\"license.txt\"]\n");
    // The next line reads the first entry, so an empty list must stop the test.
    ASSERT_EQ(p.setup.LicenseTexts.Count(), 1);
    EXPECT_EQ(p.setup.LicenseTexts[0].str(), c.stored) << c.file;
  }
}

// Each language shows its own licence and readme (messages 63 and 64); a language without
// one shows the shared text, which then moves out of the list every language shows.
TEST_F(ProjectTest, LicenceAndReadmeMayBeGivenPerLanguage) {
  // Three source encodings are used, plain ASCII, UTF-8 and UTF-16, to show that they end up alike
  // as messages.
  Write("license.txt", "English licence\n");
  Write("lizenz.txt", "Lizenz f\xC3\xBCr <product>\n");
  Write("liesmich.txt", std::string("\xFF\xFE"
                                    "L\0\xFC\0\n\0",
                                    8));  // UTF-16: "Lü"
  // German has its own licence and readme, English and French have neither, and there is a shared
  // licence but no shared readme. The checks below follow from these gaps.
  const Project p = Load(R"(
[product]
name = "A"
[languages]
use = ["en", "de", "fr"]
[texts]
license_files = ["license.txt"]
license_by_language = { de = "lizenz.txt" }
readme_by_language = { de = "liesmich.txt" }
)");
  const SetupData& d = p.setup;
  // The shared licence has moved into the messages. Left in the list as well, it would be shown to
  // German users beside their own.
  EXPECT_EQ(d.LicenseTexts.Count(), 0);
  EXPECT_EQ(d.ReadmeTexts.Count(), 0);
  int code = -1;
  SetupData read = ReadBack(d, &code);
  ASSERT_EQ(code, 0);
  // The messages are indexed by number first and language second, the reverse of this helper's
  // arguments. Language 0 is English, 1 German and 2 French, as listed in the project.
  auto message = [&](int language, int number) {
    return read.Languages.messages[number][language].str();
  };
  EXPECT_EQ(message(0, 63), "English licence\r\n");
  // The placeholder for the product is stored as written, not replaced while loading.
  EXPECT_EQ(message(1, 63), "Lizenz f\xFCr <product>\r\n");
  EXPECT_EQ(message(2, 63), "English licence\r\n");
  // No readme exists for English and none is shared, so its message stays empty.
  EXPECT_EQ(message(0, 64), "");
  // The UTF-16 file is converted to code page 1252 with CR LF, since it becomes a message here. In
  // the shared list such a file keeps its bytes.
  EXPECT_EQ(message(1, 64), "L\xFC\r\n");
  EXPECT_EQ(message(2, 64), "");
  // Without a table the shared list stays as it is, shown in every language.
  const Project shared =
      Load("[product]\nname = \"A\"\n[texts]\nlicense_files = [\"license.txt\"]\n");
  EXPECT_EQ(shared.setup.LicenseTexts.Count(), 1);
}

// A product that may be installed for one user is refused every item that only the
// machine can have, at the key that asks for it; the same items pass in a machine-wide
// project.
TEST_F(ProjectTest, PerUserProductsRefuseMachineOnlyItems) {
  struct Case {
    const char* body;
    int line;
    const char* key;
    const char* says;
  };
  const Case cases[] = {
      {"[[file]]\nsource = \"f.bin\"\nkind = \"font\"\n", 7, "file[0].kind", "a font"},
      {"[[file]]\nsource = \"f.bin\"\nkind = \"driver_inf\"\n", 7, "file[0].kind", "a driver"},
      {"[[file]]\nsource = \"f.bin\"\nkind = \"system_com_server\"\n", 7, "file[0].kind",
       "COM server"},
      {"[[file]]\nsource = \"f.bin\"\nkind = \"shared\"\n", 7, "file[0].kind", "shared file"},
      {"[run]\nfirewall = \"%InstallDir%\\\\a.exe;A;0;0\"\n", 6, "run.firewall", "a firewall exception"},
      {"[options]\nadd_to_path = true\n", 6, "options.add_to_path", "the system PATH"},
  };
  Write("f.bin", "x");
  // "ask" must be as strict as "user", because the person installing may still choose an
  // installation for one user.
  for (const char* scope : {"user", "ask"}) {
    for (const Case& c : cases) {
      const std::string toml =
          std::string("[product]\nname = \"A\"\nscope = \"") + scope + "\"\n\n" + c.body;
      try {
        Load(toml);
        ADD_FAILURE() << "no error for " << toml;
      } catch (const ProjectError& e) {
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_EQ(e.key(), c.key) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        // The message also has to quote the scope that causes the refusal, since the line it
        // points to holds just the item.
        EXPECT_NE(std::string(e.what()).find(std::string("scope = \"") + scope), std::string::npos)
            << e.what();
      }
    }
  }
  // The same bodies load without an error once the scope is the machine, so the refusals above
  // come from the scope and not from the items.
  for (const Case& c : cases) {
    const Project p =
        Load(std::string("[product]\nname = \"A\"\nscope = \"machine\"\n\n") + c.body);
    EXPECT_EQ(p.setup.ProductFlags2 & (kFlag2PerUser | kFlag2AskScope), 0u);
  }
  // Both bits are masked out and compared with one, which shows that the two scopes exclude each
  // other.
  EXPECT_EQ(Load("[product]\nname = \"A\"\nscope = \"user\"\n").setup.ProductFlags2 &
                (kFlag2PerUser | kFlag2AskScope),
            kFlag2PerUser);
  EXPECT_EQ(Load("[product]\nname = \"A\"\nscope = \"ask\"\n").setup.ProductFlags2 &
                (kFlag2PerUser | kFlag2AskScope),
            kFlag2AskScope);
  try {
    Load("[product]\nname = \"A\"\nscope = \"everyone\"\n");
    ADD_FAILURE() << "no error for an unknown scope";
  } catch (const ProjectError& e) {
    // An unknown scope is reported at its own line, the third, before any item matters.
    EXPECT_EQ(e.line(), 3) << e.what();
    EXPECT_EQ(e.key(), "product.scope") << e.what();
  }
}

// A record's name stays below its destination folder and must be a name Windows can
// hold as written; a target may leave the folder but must still be a Windows path.
TEST_F(ProjectTest, FileNamesAndTargetsWindowsCannotHoldAreRefused) {
  Write("a.txt", "a");
  struct Case {
    const char* fields;  // the [[file]] keys after source, each on its own line
    const char* key;     // "" when the file is accepted
    const char* says;
  };
  // Device names count as a whole part of the path, with or without an extension: "NUL.txt" and
  // "com1" are refused, "console" and "NULL.txt" are not. Slashes and backslashes both separate
  // parts, so "bin/../../x.txt" climbs out too. A target may climb, name a drive or a share, but
  // its parts follow the same rules about characters and devices.
  const Case cases[] = {
      {"name = \"..\\\\..\\\\windows\\\\x.txt\"", "file[0].name", "'..' climbs out"},
      {"name = \"bin/../../x.txt\"", "file[0].name", "'..' climbs out"},
      {"name = \"C:\\\\x.txt\"", "file[0].name", "must not name a drive"},
      {"name = \"\\\\x.txt\"", "file[0].name", "not an absolute path"},
      {"name = \"\\\\\\\\server\\\\share\\\\x.txt\"", "file[0].name", "not an absolute path"},
      {"name = \"x.txt:stream\"", "file[0].name", "must not hold a colon"},
      {"name = \"bin\\\\NUL.txt\"", "file[0].name", "device name 'NUL'"},
      {"name = \"com1\"", "file[0].name", "device name 'com1'"},
      {"name = \"readme.\"", "file[0].name", "dot or a blank ('readme.')"},
      {"name = \"docs \\\\x.txt\"", "file[0].name", "dot or a blank ('docs ')"},
      {"name = \"what?.txt\"", "file[0].name", "character '?'"},
      {"name = \"a\\tb.txt\"", "file[0].name", "control characters"},
      {"name = \"bin\\\\\"", "file[0].name", "must end with a file name"},
      // A target without a backslash renames the file, so it is a name too.
      {"target = \"y.txt:x\"", "file[0].target", "must not hold a colon"},
      {"target = \"%InstallDir%\\\\AUX\\\\\"", "file[0].target", "device name 'AUX'"},
      {"target = \"D:\\\\data\\\\a|b.txt\"", "file[0].target", "character '|'"},
      {"target = \"D:\\\\data\\\\x.txt:s\"", "file[0].target", "colon other than the drive's"},
      // Accepted: sub-folders, a climbing or absolute target, a drive, a UNC share.
      {"name = \"bin\\\\tools/a b.txt\"", "", ""},
      {"name = \"console\\\\NULL.txt\"", "", ""},
      {"target = \"..\\\\Shared\\\\\"", "", ""},
      {"target = \"C:\\\\Data\\\\a.txt\"", "", ""},
      {"target = \"\\\\\\\\server\\\\share\\\\\"", "", ""},
      {"target = \"%ProgramsDir%\\\\Acme\\\\\"", "", ""},
  };
  for (const Case& c : cases) {
    const std::string toml =
        "[product]\nname = \"A\"\n\n[[file]]\nsource = \"a.txt\"\n" + std::string(c.fields) + "\n";
    try {
      const Project p = Load(toml);
      // A case with an empty key is meant to load; for the others, arriving here is the failure.
      EXPECT_STREQ(c.key, "") << c.fields << " accepted";
    } catch (const ProjectError& e) {
      EXPECT_EQ(e.key(), c.key) << e.what();
      EXPECT_EQ(e.line(), 6) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A record's name keeps every character: code page 1252 where it fits, else UTF-8 behind
// the "|" marker that sends it to the wide file functions; the name rules still hold.
TEST_F(ProjectTest, FileNamesOutsideCodePage1252AreStoredAsMarkedUtf8) {
  Write("a.txt", "a");
  struct Case {
    const char* name;    // as written in the project (UTF-8, a literal TOML string)
    const char* stored;  // the record's name; nullptr when refused
  };
  // An accented Latin letter fits in one byte and needs no marker. One Cyrillic or Japanese
  // character is enough to store the whole name as UTF-8 behind "|". The last two cases show that
  // a question mark and a climb are still found in such names.
  const Case cases[] = {
      {"caf\u00e9 au lait.txt", "caf\xE9 au lait.txt"},
      {"\u0414\u0430\\\u0444.txt", "|\xD0\x94\xD0\xB0\\\xD1\x84.txt"},
      {"\u65e5\u672c.txt", "|\xE6\x97\xA5\xE6\x9C\xAC.txt"},
      {"\u0444?.txt", nullptr},
      {"\u0444\\..\\..\\x.txt", nullptr},
  };
  for (const Case& c : cases) {
    // Single quotes make a literal TOML string, in which the backslashes of a name need no
    // doubling.
    const std::string toml = "[product]\nname = \"A\"\n\n[[file]]\nsource = \"a.txt\"\nname = '" +
                             std::string(c.name) + "'\n";
    try {
      const Project p = Load(toml);
      // Ends the test when a name that should be refused was accepted, because the next line must
      // not compare a string with a null pointer.
      ASSERT_NE(c.stored, nullptr) << c.name << " accepted";
      EXPECT_EQ(p.files.at(0).name, c.stored);
    } catch (const ProjectError& e) {
      EXPECT_EQ(c.stored, nullptr) << e.what();
      EXPECT_EQ(e.key(), "file[0].name") << e.what();
    }
  }
  // Windows holds 255 UTF-16 units in a name: 200 Cyrillic letters (400 bytes of UTF-8).
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "\u0414";
  const Project p =
      Load("[product]\nname = \"A\"\n\n[[file]]\nsource = \"a.txt\"\nname = '" + long_name + "'\n");
  // Two bytes for each of 200 letters and one for the marker make 401. The name passes because its
  // length is counted in UTF-16 units, 200, and not in bytes, which would exceed 255.
  EXPECT_EQ(p.files.at(0).name.size(), 401u);
}

TEST_F(ProjectTest, ListLimitsAreCheckedWhenLoading) {
  std::string toml = "[product]\nname = \"A\"\n";
  // One record more than the limit of 1000, each complete in itself, so the count is the thing
  // that is refused.
  for (int i = 0; i < 1001; ++i) toml += "[[close_program]]\nclass = \"C\"\n";
  try {
    Load(toml);
    ADD_FAILURE() << "1,001 programs to close accepted";
  } catch (const ProjectError& e) {
    // The key has no index because the list as a whole is too long, not one of its records.
    EXPECT_EQ(e.key(), "close_program");
    EXPECT_NE(std::string(e.what()).find("at most 1000"), std::string::npos) << e.what();
  }
}

// Records that Windows would put in one place are refused, the later one named with
// its line and the earlier one's: one of the two files (or links) would silently remain.
TEST_F(ProjectTest, RecordsWithOneDestinationAreRefusedWithBothPlaces) {
  Write("quill.exe", "program");
  Write("readme.txt", "read me");
  // Two names that differ in letter case alone. Where the file system ignores case this write
  // replaces the previous file, and the cases still work, as they need the names to exist and not
  // their contents.
  Write("README.TXT", "READ ME");
  const std::string head = "[product]\nname = \"A\"\n\n";
  auto file = [](const std::string& keys) { return "[[file]]\n" + keys + "\n"; };
  // Places are compared after targets are resolved: "bin\" keeps the name, "Quill.exe" renames the
  // file, and a part "." drops out. Case is ignored beyond ASCII too, for Latin and Greek letters,
  // but a sharp s is not the same as "SS", so those two files may stand together. The kind
  // "shared", the uninstall-data folder and a different set of link places all count as other
  // places.
  const struct {
    std::string records;
    bool refused;
    const char* says;
  } cases[] = {
      {file("source = \"quill.exe\"\nname = \"bin\\\\quill.exe\"") +
           file("source = \"readme.txt\"\nname = \"bin\\\\quill.exe\""),
       true, "the same destination as file[0]"},
      {file("source = \"readme.txt\"") + file("source = \"readme.txt\""), true,
       "the same source, installed to the same place, as file[0]"},
      {file("source = \"README.TXT\"") + file("source = \"readme.txt\""), true,
       "the installation folder\\README.TXT"},
      {file("source = \"readme.txt\"\nname = '\xC3\x84rger.txt'") +
           file("source = \"quill.exe\"\nname = '\xC3\xA4rger.txt'"),
       true, "letter case"},
      {file("source = \"readme.txt\"\nname = '\xCE\xA3.txt'") +
           file("source = \"quill.exe\"\nname = '\xCF\x83.txt'"),
       true, "letter case"},
      // A target names the same place in other words.
      {file("source = \"quill.exe\"\nname = \"bin\\\\quill.exe\"") +
           file("source = \"readme.txt\"\nname = \"x.txt\"\ntarget = "
                "\"%InstallDir%\\\\BIN\\\\.\\\\quill.exe\""),
       true, "the installation folder\\BIN\\QUILL.EXE"},
      {file("source = \"quill.exe\"") + file("source = \"readme.txt\"\ntarget = \"Quill.exe\""),
       true, "the same destination"},
      {file("source = \"quill.exe\"\nname = \"bin\\\\quill.exe\"") +
           file("source = \"readme.txt\"\nname = \"quill.exe\"\ntarget = \"bin\\\\\""),
       true, "the same destination"},
      {"[[shortcut]]\ntarget = \"%InstallDir%\\\\quill.exe\"\nname = \"Quill\"\n\n"
       "[[shortcut]]\ntarget = \"%InstallDir%\\\\readme.txt\"\nname = \"QUILL\"\n",
       true, "a link of the same name in the same place as shortcut[0]"},
      // Different places: other kinds' folders, the uninstall-data folder, other links.
      {file("source = \"readme.txt\"") + file("source = \"README.TXT\"\nkind = \"shared\"") +
           file("source = \"quill.exe\"\nname = \"readme.txt\"\nto_uninstall_data_folder = true"),
       false, ""},
      {file("source = \"readme.txt\"\nname = \"stra\xC3\x9F"
            "e.txt\"") +
           file("source = \"quill.exe\"\nname = \"STRASSE.txt\""),
       false, ""},
      {file("source = \"readme.txt\"") +
           file("source = \"readme.txt\"\nname = \"doc\\\\readme.txt\""),
       false, ""},
      {"[[shortcut]]\ntarget = \"a\"\nname = \"Quill\"\ndesktop = true\nstart_menu = false\n\n"
       "[[shortcut]]\ntarget = \"b\"\nname = \"Quill\"\n",
       false, ""},
  };
  for (const auto& c : cases) {
    const std::string toml = head + c.records;
    // Accepted cases need only load without an exception; the rest of the loop examines the error.
    if (!c.refused) {
      EXPECT_NO_THROW(Load(toml)) << toml;
      continue;
    }
    try {
      Load(toml);
      ADD_FAILURE() << "no error for\n" << toml;
    } catch (const ProjectError& e) {
      const std::string what = e.what();
      // The second record's table is on the line after the first record's keys.
      const int second =
          static_cast<int>(
              std::count(toml.begin(), toml.begin() + static_cast<long>(toml.rfind("[[")), '\n')) +
          1;
      EXPECT_EQ(e.line(), second) << what;
      // The earlier record's place has to be in the message as well, as the file and line in
      // brackets.
      EXPECT_NE(what.find("(" + (dir_ / "project.toml").string() + ":4)"), std::string::npos)
          << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

// Joins equal parts with dots: three parts give "a.a.a". A part can carry its own quotes, to test
// quoted keys.
std::string DottedKey(int parts, const std::string& part = "a") {
  std::string key = part;
  for (int i = 1; i < parts; ++i) key += "." + part;
  return key;
}

// Keys of tens of thousands of parts overflowed the stack inside the TOML library: they
// are refused before it reads them, with their line.
TEST_F(ProjectTest, OverDeepKeysAreRefusedWithTheirLine) {
  const std::string head = "[product]\nname = \"A\"\n";
  const struct {
    std::string toml;
    int line;
  } refused[] = {
      {head + "[" + DottedKey(50000) + "]\n", 3},
      {head + "[[" + DottedKey(65) + "]]\n", 3},
      {head + "\n" + DottedKey(100000) + " = 1\n", 4},
      {head + DottedKey(20000, "\"a\"") + " = 1\n", 3},
      {head + "x = { " + DottedKey(70, "'b'") + " = 1 }\n", 3},
      // Lines inside a multi-line string still count.
      {head + "description = \"\"\"\n1.2.3\n\"\"\"\n" + DottedKey(65) + " = 1\n", 6},
  };
  for (const auto& c : refused) {
    try {
      Load(c.toml);
      ADD_FAILURE() << "no error for line " << c.line;
    } catch (const ProjectError& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      // The limit must be the reason given, so that an error from the TOML library itself does not
      // pass for it.
      EXPECT_NE(std::string(e.what()).find("more than 64 parts"), std::string::npos) << e.what();
    }
  }
  // Dots that are not parts of one key: in texts, comments, numbers and separate keys.
  const std::string dots(5000, '.');
  // A key of 64 parts is the longest allowed. In the text with three quotes an escaped quote comes
  // before the dots and must not end the string. The long array and inline table hold a thousand
  // short items, which checks that the count starts again at each number or key.
  const std::string kept[] = {
      DottedKey(64) + " = 1\n",
      "name = \"" + dots + "\"\n",
      "name = '" + dots + "'\n",
      "name = '''" + dots + "'''\n",
      "name = \"\"\"a\\\"" + dots + "\"\"\"\n",
      "# " + dots + "\n",
      "x = [" +
          [] {
            std::string numbers;
            for (int i = 0; i < 1000; ++i) numbers += "1.5, ";
            return numbers;
          }() +
          "]\n",
      "x = {" +
          [] {
            std::string keys;
            for (int i = 0; i < 1000; ++i) keys += "a" + std::to_string(i) + ".b.c = 1, ";
            return keys;
          }() +
          "}\n",
  };
  // The check is called by itself, with 0 meaning that no key is too deep. Load would refuse some
  // of these texts for other reasons, such as the unknown key x.
  for (const std::string& toml : kept) EXPECT_EQ(OverDeepKeyLine(toml), 0) << toml.substr(0, 40);
}

// The placeholders of a message, in order: a translation must take the same arguments.
std::string Conversions(const String& text) {
  // Matches a percent sign with optional flags, width and precision before a letter or a second
  // percent sign. The expression is static so that it is built once and not for each message.
  static const std::regex kConversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?[a-zA-Z%]");
  std::string out;
  // The iterator refers to the characters of s, so the text has to be a named variable that
  // outlives the loop.
  const std::string s = text.str();
  for (auto it = std::sregex_iterator(s.begin(), s.end(), kConversion);
       it != std::sregex_iterator(); ++it) {
    // The whole placeholder is kept, not just its letter, so a changed width or precision counts
    // as a difference: "%s of %d" gives "%s %d ".
    out += it->str() + " ";
  }
  return out;
}

// Where a message breaks its lines: a translation keeps its paragraphs.
int LineEnds(const String& text) {
  int count = 0;
  // Counts CR LF pairs. Stopping one short of the end keeps the look at the next character inside
  // the text, and an empty text gives 0.
  for (int32_t i = 0; i + 1 < text.length(); ++i) count += text[i] == '\r' && text[i + 1] == '\n';
  return count;
}

TEST(MessageCatalogTest, TranslationsCoverEveryMessageWithTheSameArguments) {
  const MessageCatalog en = LoadMessageCatalog(kCatalogs / "en.toml");
  // Every number the engine shows.
  std::set<int32_t> shown;
  // From the 105 numbers 0 to 104 six are taken out, which leaves 99 that the English catalogue
  // must have. The numbers taken out are not required but may be present.
  for (int32_t n = 0; n <= 104; ++n) shown.insert(n);
  for (int32_t unused : {26, 27, 30, 39, 60, 71}) shown.erase(unused);
  for (int32_t n : shown) EXPECT_TRUE(en.messages.count(n)) << "English lacks message " << n;
  EXPECT_EQ(en.language, "English");
  const std::vector<fs::path> files = CatalogFiles(kCatalogs);
  ASSERT_GE(files.size(), 30u);
  // English has to come first: when a project asks for "auto" alone, the languages are expected in
  // this order.
  EXPECT_EQ(files.front().stem(), "en");
  std::set<uint16_t> ids;
  for (const fs::path& file : files) {
    const MessageCatalog other = LoadMessageCatalog(file);
    const std::string code = other.code;
    EXPECT_FALSE(other.language.empty()) << code;
    // insert reports false for a value already in the set, so two catalogues with one language id
    // are caught.
    EXPECT_TRUE(ids.insert(other.language_id).second) << code << " repeats a language id";
    for (const auto& [number, text] : en.messages) {
      auto it = other.messages.find(number);
      // Must end the test, because the following lines read through the iterator.
      ASSERT_NE(it, other.messages.end()) << code << " lacks message " << number;
      // A translation with other placeholders, or the same ones in another order, would make the
      // message read its arguments wrongly.
      EXPECT_EQ(Conversions(it->second), Conversions(text)) << code << " message " << number;
      EXPECT_EQ(it->second.empty(), text.empty()) << code << " message " << number;
      EXPECT_EQ(LineEnds(it->second), LineEnds(text)) << code << " message " << number;
    }
    // Each English number has been found in the translation above, so equal sizes mean that it
    // holds no additional ones.
    EXPECT_EQ(other.messages.size(), en.messages.size()) << code;
  }
}

TEST(MessageCatalogTest, MissingTranslationsFallBackToTheFirstCatalogue) {
  MessageCatalog en, de;
  en.language = "English";
  en.messages = {{0, "Title"}, {2, "Two"}};
  de.language = "Deutsch";
  de.messages = {{0, "Titel"}};
  // German is passed first and so becomes language 0, with English as language 1; the numbers
  // below refer to this order.
  const LanguageTable t = MakeLanguageTable({de, en});
  // The count is the highest number, 2, plus one. Message 1 is included although neither catalogue
  // has it.
  EXPECT_EQ(t.MessageCount(), 3);
  EXPECT_EQ(t.StoredMessage(2, 1), "Two");
  EXPECT_EQ(t.StoredMessage(2, 0), "");  // the first catalogue has none either
  // A gap in the numbering reads as an empty text and not as an error.
  EXPECT_EQ(t.StoredMessage(1, 1), "");
  // The current language is English even though it is second in the table.
  EXPECT_EQ(t.current_language(), 1);  // English
}

TEST(ExampleProjectTest, LoadsAndDumpsStably) {
  // Loads the example that ships with the source, through the file-based entry point that the
  // other tests do not use.
  const Project p = LoadProject(kSource / "examples" / "hello" / "project.toml", kCatalogs);
  EXPECT_EQ(p.setup.DisplayName, "Hello");
  // The third name is split after the escape because the a that follows would count as a
  // hexadecimal digit.
  EXPECT_EQ(p.setup.Languages.names, (Array<String>{"English", "Deutsch",
                                                    "Fran\xE7"
                                                    "ais"}));
  EXPECT_EQ(p.files.size(), 3u);
  const String bytes = WriteSetupData(p.setup);
  // The same bytes are decoded into two separate objects. Equal dumps show that the output depends
  // on the description alone and not on leftover memory or addresses.
  SetupData a, b;
  ASSERT_EQ(DecodeDescriptionForInspect(bytes.bytes(), bytes.length(), a), 0);
  ASSERT_EQ(DecodeDescriptionForInspect(bytes.bytes(), bytes.length(), b), 0);
  const std::string json = DescribeSetupDataJson(a);
  EXPECT_EQ(json, DescribeSetupDataJson(b));
  EXPECT_NE(json.find("\"DisplayName\": \"Hello\""), std::string::npos);
  EXPECT_NE(json.find("\"uninstaller_start_menu_shortcut\""), std::string::npos);
  // The byte E7 of code page 1252 has to appear as the UTF-8 pair C3 A7, since JSON is not written
  // in a Windows code page.
  EXPECT_NE(json.find("\"name\": \"Fran\xC3\xA7"
                      "ais\""),
            std::string::npos)
      << "UTF-8 in JSON";
  const std::string text = DescribeSetupDataText(a);
  EXPECT_NE(text.find("DisplayVersion: \"1.0.0\""), std::string::npos) << text.substr(0, 400);
}

TEST(ProjectDocsTest, EveryNamedOptionIsDocumented) {
  // The path leads into the source tree, so an option added to the code without its entry in this
  // document fails the test.
  std::ifstream in(kSource / "docs" / "project-file.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as an empty text; this stops the test with one clear
  // failure in place of one for each option.
  ASSERT_FALSE(doc.empty());
  for (auto names : {ProductOptionNames(), ProductOption2Names(), ExcludedSystemNames()}) {
    for (const NamedBit& option : names) {
      // The backquotes on both sides demand the exact name, so an option is not taken as
      // documented because a longer name contains it.
      EXPECT_NE(doc.find("`" + std::string(option.name) + "`"), std::string::npos) << option.name;
    }
  }
}

TEST(DescriptionDumpTest, PasswordIsNeverShown) {
  SetupData d;
  d.InstallPassword = "swordfish";
  // Both forms of the dump have to hide the text, while the word "set" still tells the reader that
  // a password exists.
  for (const std::string& out : {DescribeSetupDataJson(d), DescribeSetupDataText(d)}) {
    EXPECT_EQ(out.find("swordfish"), std::string::npos);
    EXPECT_NE(out.find("\"set\""), std::string::npos);
  }
}

}  // namespace
}  // namespace tess::builder

namespace tess::builder {
namespace {

TEST_F(ProjectTest, LanguagesAreNamedByCodeAndIdAndAutoFollowsTheUser) {
  struct Case {
    const char* use;
    // Ids are written as the language code, a colon and the Windows language id in four
    // hexadecimal digits, so English is "en:0409".
    const char* ids_start;  // how the written ids begin; "" when none are written
    const char* start;
    int32_t count;
  };
  // "auto" is not a language itself: it makes the start language "user" and adds nothing to the
  // count, so with "fr" and "ar" there are two. On its own it brings in all catalogues, which -1
  // stands for. A single language writes no ids.
  const Case cases[] = {
      {"[\"en\"]", "", "", 1},
      {"[\"en\", \"de\", \"ja\"]", "en:0409,de:0407,ja:0411", "", 3},
      {"[\"auto\", \"fr\", \"ar\"]", "fr:040C,ar:0401", "user", 2},
      {"[\"auto\"]", "en:0409,ar:0401,bg:0402,", "user", -1},
  };
  // Counted from the folder and not written as a number, so a new catalogue does not break the
  // test.
  const size_t catalogues = CatalogFiles(kCatalogs).size();
  for (const Case& c : cases) {
    const Project p =
        Load(std::string("[product]\nname = \"A\"\n[languages]\nuse = ") + c.use + "\n");
    const SetupData& d = p.setup;
    EXPECT_TRUE(d.Extensions.language_ids.StartsWith(c.ids_start))
        << c.use << ": " << d.Extensions.language_ids.c_str();
    // An empty beginning matches any text, so the check above cannot tell that no ids were
    // written; this one does.
    EXPECT_EQ(d.Extensions.language_ids.empty(), *c.ids_start == 0) << c.use;
    EXPECT_EQ(d.Extensions.start_language, c.start) << c.use;
    EXPECT_EQ(d.Languages.LanguageCount(), c.count < 0 ? static_cast<int32_t>(catalogues) : c.count)
        << c.use;
  }
  // Every language keeps its own letters: a name beyond code page 1252 is marked UTF-8.
  const Project all =
      Load("[product]\nname = \"A\"\n[languages]\nuse = [\"ja\", \"ar\", \"de\"]\n");
  // The mark EF BB BF comes first and the three Japanese characters follow in UTF-8. The German
  // name needs no mark although it is in the same list, so the choice is made for each name.
  EXPECT_EQ(all.setup.Languages.names[0], "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  EXPECT_EQ(all.setup.Languages.names[2], "Deutsch");
}

}  // namespace
}  // namespace tess::builder
