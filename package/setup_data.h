// SetupData: the decoded description of the product, and its one stream format.
//
// The builder writes a SetupData with WriteSetupData and the engine reads it back with
// ReadSetupData, so both sides share these types and this layout. Field names that are
// also registry value names of the product's Uninstall key keep their CamelCase names.
//
// The stream is little-endian; texts end with a 0 byte; a blob is an i32 length and
// that many bytes. The reader works front to back and performs every default, check and
// action at the moment its field is read, so an action sees only the fields before it.
// Actions that touch the system go through SetupDataHooks, so the reader itself is
// portable and can be fed any bytes by tests and fuzzers.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "package/execution_level.h"
#include "package/language_table.h"
#include "package/setup_extensions.h"

namespace tess {

// A date as the package stores it: month 0 means no date, hour -1 no time.
struct StoredDateTime {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = -1;
  int32_t minute = 0;
  int32_t second = 0;
  friend bool operator==(const StoredDateTime&, const StoredDateTime&) = default;
};

// A conditional deletion (installation or uninstallation time).
struct FileDeletion {
  String pattern;
  uint8_t condition = 0;
  String value;
  uint8_t flags = 0;
  friend bool operator==(const FileDeletion&, const FileDeletion&) = default;
};

struct FileAssociation {
  int32_t flags = 0;
  String extension;
  String type_name;
  String description;
  String verb;
  String verb_text;
  String command;
  String language;
  String icon;
  friend bool operator==(const FileAssociation&, const FileAssociation&) = default;
};

struct ShortcutRecord {
  String target;
  String name;
  String icon;
  String arguments;
  String working_folder;
  uint8_t desktop = 0;
  uint8_t start_menu = 0;
  uint8_t startup = 0;
  String folder;
  uint8_t show_state = 0;
  uint8_t permanent = 0;
  // Set for records read from the package; requests made while installing files and
  // the engine's own uninstaller shortcuts leave it clear.
  bool from_package = false;
  friend bool operator==(const ShortcutRecord&, const ShortcutRecord&) = default;
};

// One value written under the product's Uninstall key.
struct UninstallData {
  String name;
  uint8_t type = 0;
  String data;
  friend bool operator==(const UninstallData&, const UninstallData&) = default;
};

// A program to close before installing or removing (phase bits say when).
struct AutoCloseEntry {
  String class_pattern;
  String title_pattern;
  String program_name;
  int32_t action = 0;
  uint8_t phase = 0;
  friend bool operator==(const AutoCloseEntry&, const AutoCloseEntry&) = default;
};

// The page styles in stream order.
struct PageStyles {
  int32_t greeting = 0;
  int32_t language = 0;
  int32_t license = 0;
  int32_t readme = 0;
  int32_t destination = 0;
  int32_t start_menu = 0;
  int32_t progress = 0;
  int32_t summary = 0;
  friend bool operator==(const PageStyles&, const PageStyles&) = default;
};

// List terminators: each ends only its own list.
inline constexpr char kFileDeletionListEnd[] = "~~THE END~~";
inline constexpr char kAutoCloseListEnd[] = "~~THE~END~~";
inline constexpr uint32_t kSetupEndMarker = 0xD3E82B97;
inline constexpr int kSetupReservedBytes = 20;

// Limits of the stream.
inline constexpr int32_t kMaxPacingTime = 9999;
inline constexpr int32_t kMaxBitmapSize = 100;
inline constexpr int32_t kMaxLicenseTexts = 20;
inline constexpr int32_t kMaxReadmeTexts = 20;
inline constexpr int32_t kMaxListRecords = 1000;  // associations, shortcuts, uninstall data
inline constexpr int32_t kMaxFileDeletions = 1001;
inline constexpr int32_t kMaxAutoCloseEntries = 1000;
inline constexpr int32_t kMaxLanguages = 200;
inline constexpr int32_t kMaxMessages = 10000;

// Corrupt-installer codes raised while reading the description.
enum SetupCorruptCode : int {
  kCorruptPacingTime = 19,
  kCorruptLicenseCount = 24,
  kCorruptDescriptionChecksum = 25,
  kCorruptReadmeCount = 26,
  kCorruptLanguageCount = 30,
  kCorruptMessageCount = 31,
  kCorruptEndMarker = 32,
  kCorruptAssociationCount = 36,
  kCorruptUninstallDataCount = 37,
  kCorruptFileDeletionCount = 38,
  kCorruptBitmapSize = 39,
  kCorruptAutoCloseCount = 41,
  kCorruptShortcutCount = 48,
};

// Bits of ProductFlags that the reader and writer themselves depend on.
inline constexpr uint64_t kFlagUninstallSupport = uint64_t{1} << 2;
inline constexpr uint64_t kFlagMasterProduct = uint64_t{1} << 16;
inline constexpr uint64_t kFlagNoInstallerWindow = uint64_t{1} << 29;
inline constexpr uint32_t kFlag2ButtonImages = uint32_t{1} << 10;
// Who the product installs for; engines that do not know these bits install for the
// machine. Per-user: the user's profile and HKEY_CURRENT_USER, no administrator
// rights. Ask: a page lets the user choose (unattended runs install for the user).
inline constexpr uint32_t kFlag2PerUser = uint32_t{1} << 12;
inline constexpr uint32_t kFlag2AskScope = uint32_t{1} << 13;

struct SetupData {
  // --- Stored fields, in stream order.
  uint64_t ProductFlags = 0;  // bit 32 + n is bit n of the high word
  uint32_t ProductFlags2 = 0;
  uint8_t RunMode = 0;  // 1 automatic, 2 interactive, other: the command line decides
  String TaskbarText;
  String DisplayTitle;
  double TitleSize = 0;
  uint32_t ProgressPosition = 0;
  uint16_t PacingTime = 0;
  uint8_t ShortcutMode = 0;
  StoredDateTime UninstallerTime;
  String Publisher;
  String DisplayName;
  String ProductDescription;
  uint8_t Bitness = 0;  // 1 64-bit, 2 32-bit, other either
  uint8_t SharedFolderBase = 0;
  String SharedPath;
  String ProductStartMenu;
  String DisplayVersion;
  String DefaultInstallDir;
  String ProductRegistry;
  String RegistryItems;
  int32_t BitmapSize = 0;
  int32_t StretchMode = 0;
  Array<String> LicenseTexts;
  Array<String> ReadmeTexts;
  String UninstallSubdir;
  String UninstallerName;
  String ProductKeyName;
  String InstallDirValuePath;
  String HeaderTitle;
  uint8_t SideImageFrame = 0;
  uint32_t TitleColor = 0;  // COLORREF 0x00BBGGRR
  uint8_t TitleShadow = 0;
  uint8_t TitlePosition = 0;
  String TitleFont;
  uint32_t TopColor = 0;
  uint32_t BottomColor = 0;
  String BackgroundBitmap;  // bitmap file bytes; empty: none
  int32_t BitmapTPI = 0;    // present in the stream only with a bitmap
  uint8_t CopyrightPos = 0;
  // The four copyright fields are present only when CopyrightPos is not 0.
  uint32_t CopyrightColor = 0;
  double CopyrightSize = 0;
  String CopyrightText;
  String CopyrightFont;
  // Present only with the master-product flag (ProductFlags bit 16).
  String MasterProduct;
  String MasterProductTitle;
  String DesktopFolderName;
  String DesktopFolderIcon;  // ICO file bytes
  String PreInstallBatch;
  String PostInstallBatch;
  String ExitBatch;
  String UninstallBatch1;
  String UninstallBatch2;
  String UpgradeBatch;
  String ReinstallBatch;
  uint32_t ExcludedSystems = 0;
  uint8_t ArchiveInFile = 0;
  uint8_t AdminRequirement = 0;  // 1 required, 2 or 3 recommended
  String LaunchDocument;
  String LaunchProgram;
  String LaunchDocument2;
  String NotifyUrlNew;
  String NotifyUrlUpgrade;
  String NotifyUrlDowngrade;
  String NotifyUrlReinstall;
  String NotifyURL;  // requested after an uninstallation
  String WarnBelowVersion;
  String InstallPassword;  // empty: no password is asked
  String MustUninstallBelowVersion;
  String FirewallText;
  int32_t ExtraDiskSpace = 0;
  PageStyles Styles;
  String UninstallerIcon;  // present only with uninstall support (ProductFlags bit 2)
  Array<FileDeletion> FileDeletions;
  Array<FileAssociation> FileAssociations;
  Array<ShortcutRecord> Shortcuts;
  String RootShortcutTarget;
  String RootShortcutName;
  Array<UninstallData> UninstallValues;
  Array<AutoCloseEntry> AutoCloseEntries;
  LanguageTable Languages;
  // Read from the tagged block after the end marker.
  SetupExtensions Extensions;

  // --- Values the reader derives; the writer ignores them.
  // The product name in effect: the /N: override when one was given, else DisplayName.
  String ProductName;
  bool MonoColor = false;  // TopColor equals BottomColor
  // Bitness 1 switched file-system redirection off while reading; a failure is kept
  // for the start-up checks, which report it.
  bool FsRedirectionDisabled = false;
  bool FsRedirectionFailed = false;
  // The product is installed for the current user only (its scope, or the choice the
  // command line made for a package that asks): the default folders were settled in
  // the user's profile.
  bool PerUser = false;

  bool Flag(int bit) const { return (ProductFlags >> bit) & 1; }
  bool Flag2(int bit) const { return (ProductFlags2 >> bit) & 1; }

  friend bool operator==(const SetupData&, const SetupData&) = default;
};

// What the reader needs from the running system. The engine implements it over its
// window, OS and path-variable layers; tests and fuzzers use simple doubles.
class SetupDataHooks {
 public:
  virtual ~SetupDataHooks() = default;
  // Creates the installer window (minimised when /MIN was given). Called after
  // ProgressPosition unless ProductFlags bit 29 is set; the fields read so far are
  // those that precede PacingTime.
  virtual void CreateInstallerWindow(const SetupData& so_far) = 0;
  // Server 2003 or later, the XP family excluded: button images are allowed.
  virtual bool IsServer2003OrLaterNotXp() = 0;
  // Switches file-system redirection of the 32-bit process off, keeping the previous
  // state for the run; false on failure.
  virtual bool DisableFsRedirection() = 0;
  virtual String WindowsDirectory() = 0;
  virtual String ProgramFilesFolder() = 0;
  virtual String CommonAppDataFolder() = 0;
  virtual String CommonFilesFolder() = 0;
  // The per-user programs folder (%UserProgramsDir%).
  virtual String UserProgramsFolder() = 0;
  // Whether a package of these ProductFlags2 installs for the current user; a package
  // that asks is taken as per-user until the user chooses otherwise.
  virtual bool InstallsPerUser(uint32_t product_flags2) {
    return ScopeOfPackage(product_flags2) != InstallScope::kMachine;
  }
  // Expands the path variables in text in place; the product values read so far
  // (name, version, description) are in so_far.
  virtual void ExpandPathVariables(String& text, const SetupData& so_far) = 0;
  // Replaces "<product>", "<description>" and "<os>" in text in place.
  virtual void ExpandTextPlaceholders(String& text, const SetupData& so_far) = 0;
  // Makes path absolute against base (an absolute path stays as it is).
  virtual String ResolvePath(const String& path, const String& base) = 0;
};

struct SetupReadOptions {
  // The header's DescriptionChecksum, compared with the checksum of the whole
  // description after the window has been created.
  uint32_t description_checksum = 0;
  bool verify_checksum = true;
  // The /N: product name; empty when none was given.
  String product_name_override;
};

// Reads the decoded description into out. Returns 0 when every check passed, else the
// corrupt-installer code of the failing check; out then holds what was read up to the
// failure (the language table in particular, so the corrupt text can be translated).
// A description that ends before the end marker gives code 32 at the read that runs
// out, and no length in the stream is trusted beyond the bytes that remain.
int ReadSetupData(const uint8_t* bytes, int32_t length, const SetupReadOptions& options,
                  SetupDataHooks& hooks, SetupData& out);

// Writes the stored fields of data in stream order, through the end marker. The
// optional fields are written exactly when the reader expects them (BitmapTPI with a
// bitmap, the copyright fields with CopyrightPos, the master fields with bit 16, the
// uninstaller icon with bit 2). Texts are written up to their first 0 byte; the
// builder rejects such texts before it gets here.
String WriteSetupData(const SetupData& data);

// The automatic mode after RunMode: 1 on, 2 off, other values keep the command line's.
bool ResolveAutomaticMode(uint8_t run_mode, bool command_line_automatic);

}  // namespace tess
