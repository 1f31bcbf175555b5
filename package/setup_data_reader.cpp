// Reads the setup description front to back. Each step reads one field or group of
// fields and makes its checks and actions at once; a step returns 0 or the
// corrupt-installer code that stops the run.
#include "core/checksum.h"
#include "package/setup_data.h"
#include "package/setup_stream.h"

namespace tess {
namespace {

// A stream that ends early gets the same code as one whose end marker is wrong, so the caller
// cannot tell the two apart.
constexpr int kCut = kCorruptEndMarker;

class SetupDataReader {
 public:
  SetupDataReader(const uint8_t* bytes, int32_t length, const SetupReadOptions& options,
                  SetupDataHooks& hooks, SetupData& out)
      : bytes_(bytes),
        length_(length),
        in_(bytes, length),
        options_(options),
        hooks_(hooks),
        d_(out) {}

  // The first nonzero code ends the run, and d_ then keeps whatever was read up to that point.
  // List entries are appended, never cleared first, so a second call on the same target would add
  // to the lists.
  int Read() {
    if (int code = ReadWindowFields()) return code;
    if (int code = ReadProductFields()) return code;
    if (int code = ReadFolderFields()) return code;
    if (int code = ReadTextLists()) return code;
    if (int code = ReadUninstallFields()) return code;
    if (int code = ReadLookFields()) return code;
    if (int code = ReadBatchAndLaunchFields()) return code;
    if (int code = ReadFileDeletions()) return code;
    if (int code = ReadCountedLists()) return code;
    if (int code = ReadAutoCloseEntries()) return code;
    if (int code = ReadLanguageTable()) return code;
    uint32_t marker = 0;
    if (!in_.U32(marker) || marker != kSetupEndMarker) return kCorruptEndMarker;
    if (!ReadSetupExtensions(in_, d_.Extensions)) return kCorruptEndMarker;
    // This runs last because the hook gets the whole of d_ and may need fields that are read long
    // after HeaderTitle, such as the language table.
    hooks_.ExpandTextPlaceholders(d_.HeaderTitle, d_);
    return 0;
  }

 private:
  // Fields 1 to 7, then the installer window and the description checksum. A cut
  // inside these fields is reported after the checksum, so a damaged package whose
  // checksum differs still gets code 25 with the window behind it.
  int ReadWindowFields() {
    uint32_t low = 0, high = 0;
    in_.U32(low);
    in_.U32(high);
    d_.ProductFlags = (uint64_t{high} << 32) | low;
    in_.U32(d_.ProductFlags2);
    if (!hooks_.IsServer2003OrLaterNotXp()) d_.ProductFlags2 &= ~kFlag2ButtonImages;
    d_.PerUser = hooks_.InstallsPerUser(d_.ProductFlags2);
    in_.U8(d_.RunMode);
    in_.Text(d_.TaskbarText);
    in_.Text(d_.DisplayTitle);
    in_.Real(d_.TitleSize);
    in_.U32(d_.ProgressPosition);
    if (!(d_.ProductFlags & kFlagNoInstallerWindow)) hooks_.CreateInstallerWindow(d_);
    if (options_.verify_checksum &&
        PackageChecksum(bytes_, length_ < 0 ? 0 : length_) != options_.description_checksum) {
      return kCorruptDescriptionChecksum;
    }
    return in_.exhausted() ? kCut : 0;
  }

  // Fields 8 to 14.
  int ReadProductFields() {
    if (!in_.U16(d_.PacingTime)) return kCut;
    // The value is unsigned, so an upper bound is enough; kMaxPacingTime itself is accepted.
    if (d_.PacingTime > kMaxPacingTime) return kCorruptPacingTime;
    if (!in_.U8(d_.ShortcutMode) || !in_.Date(d_.UninstallerTime) || !in_.Text(d_.Publisher) ||
        !in_.Text(d_.DisplayName)) {
      return kCut;
    }
    // An override replaces ProductName only; DisplayName keeps the stored text. The name must be
    // settled here because the description, shared folder, start menu folder, install folder and
    // product key all fall back on it.
    d_.ProductName =
        options_.product_name_override.empty() ? d_.DisplayName : options_.product_name_override;
    if (!in_.Text(d_.ProductDescription)) return kCut;
    if (d_.ProductDescription.empty()) d_.ProductDescription = d_.ProductName;
    if (!in_.U8(d_.Bitness)) return kCut;
    // Redirection is switched off before the later steps ask the hooks for folders and resolve
    // paths. A failure does not stop the read; it is only recorded in FsRedirectionFailed.
    if (d_.Bitness == 1) {
      d_.FsRedirectionDisabled = hooks_.DisableFsRedirection();
      d_.FsRedirectionFailed = !d_.FsRedirectionDisabled;
    }
    return 0;
  }

  // Fields 15 to 21.
  int ReadFolderFields() {
    if (!in_.U8(d_.SharedFolderBase) || !in_.Text(d_.SharedPath)) return kCut;
    if (d_.SharedPath.empty()) d_.SharedPath = d_.Publisher.empty() ? d_.ProductName : d_.Publisher;
    if (d_.ProductFlags & kFlagUninstallSupport) {
      String base =
          d_.SharedFolderBase == 1 ? hooks_.CommonAppDataFolder() : hooks_.CommonFilesFolder();
      if (d_.Bitness == 1) base.RemoveOccurrences(" (x86)", 1);
      // A per-user product shares its files in the user's own common programs folder.
      const String user = d_.PerUser ? hooks_.UserProgramsFolder() : String();
      if (!user.empty()) base = hooks_.ResolvePath("Common", user);
      d_.SharedPath = hooks_.ResolvePath(d_.SharedPath, base);
    }
    if (!in_.Text(d_.ProductStartMenu)) return kCut;
    if (d_.ProductStartMenu.empty()) {
      d_.ProductStartMenu =
          d_.Publisher.empty() ? d_.ProductName : d_.Publisher + "\\" + d_.ProductName;
    }
    if (!in_.Text(d_.DisplayVersion) || !in_.Text(d_.DefaultInstallDir)) return kCut;
    SettleDefaultInstallDir();
    if (!in_.Text(d_.ProductRegistry) || !in_.Text(d_.RegistryItems)) return kCut;
    return 0;
  }

  void SettleDefaultInstallDir() {
    String& dir = d_.DefaultInstallDir;
    if (dir.empty()) {
      dir = d_.ProductName;
    } else {
      dir.ReplaceAll("<os>", hooks_.WindowsDirectory().c_str(), kFindIgnoreCase);
      hooks_.ExpandPathVariables(dir, d_);
    }
    // "<master>" is settled by the master-product check; a registry source by the
    // install-target step.
    if (dir.EqualsNoCase("<master>") || dir.StartsWith("HKLM\\") || dir.StartsWith("HKCU\\")) {
      return;
    }
    String base = hooks_.ProgramFilesFolder();
    if (d_.Bitness == 1) base.RemoveSuffix(" (x86)");
    // A per-user product goes to the user's own programs folder; a system that names
    // none keeps the machine's.
    const String user = d_.PerUser ? hooks_.UserProgramsFolder() : String();
    dir = hooks_.ResolvePath(dir, user.empty() ? base : user);
  }

  // Fields 22 to 25.
  int ReadTextLists() {
    if (!in_.I32(d_.BitmapSize)) return kCut;
    // The number is signed in the stream, so both ends of the range are checked. Zero and
    // kMaxBitmapSize are accepted.
    if (d_.BitmapSize < 0 || d_.BitmapSize > kMaxBitmapSize) return kCorruptBitmapSize;
    if (!in_.I32(d_.StretchMode)) return kCut;
    if (int code = ReadBlobList(d_.LicenseTexts, kMaxLicenseTexts, kCorruptLicenseCount)) {
      return code;
    }
    return ReadBlobList(d_.ReadmeTexts, kMaxReadmeTexts, kCorruptReadmeCount);
  }

  // Reads a count and then that many length-prefixed blobs. The caller's code is returned only for
  // a count outside 0 to max; a cut in the count or in a blob gives kCut. A count of 0 leaves the
  // list as it was.
  int ReadBlobList(Array<String>& list, int32_t max, int code) {
    int32_t count = 0;
    if (!in_.I32(count)) return kCut;
    if (count < 0 || count > max) return code;
    for (int32_t i = 0; i < count; ++i) {
      String blob;
      if (!in_.Blob(blob)) return kCut;
      list.Add(std::move(blob));
    }
    return 0;
  }

  // Fields 26 to 30.
  int ReadUninstallFields() {
    if (!in_.Text(d_.UninstallSubdir) || !in_.Text(d_.UninstallerName) ||
        !in_.Text(d_.ProductKeyName)) {
      return kCut;
    }
    // The default is filled in at once, so later users of the key name need no fallback of their
    // own.
    if (d_.ProductKeyName.empty()) d_.ProductKeyName = d_.ProductName;
    if (!in_.Text(d_.InstallDirValuePath) || !in_.Text(d_.HeaderTitle)) return kCut;
    return 0;
  }

  // Fields 31 to 42.
  int ReadLookFields() {
    if (!in_.U8(d_.SideImageFrame) || !in_.U32(d_.TitleColor) || !in_.U8(d_.TitleShadow) ||
        !in_.U8(d_.TitlePosition) || !in_.Text(d_.TitleFont) || !in_.U32(d_.TopColor) ||
        !in_.U32(d_.BottomColor)) {
      return kCut;
    }
    // This is derived, not stored: equal top and bottom colours mean a single-colour background.
    d_.MonoColor = d_.TopColor == d_.BottomColor;
    int32_t bitmap_length = 0;
    if (!in_.I32(bitmap_length)) return kCut;
    // A length of zero or less means no bitmap, and then the stream has no BitmapTPI either.
    // Reading one anyway would shift every later field by four bytes.
    if (bitmap_length > 0) {
      // The length is compared with the bytes left before SetLength, so a damaged length, say
      // 5,000,000 with 200 bytes left, ends the run without allocating that much.
      if (bitmap_length > in_.remaining()) return kCut;
      d_.BackgroundBitmap.SetLength(bitmap_length);
      if (!in_.Bytes(d_.BackgroundBitmap.data(), bitmap_length) || !in_.I32(d_.BitmapTPI)) {
        return kCut;
      }
    }
    if (!in_.U8(d_.CopyrightPos)) return kCut;
    if (d_.CopyrightPos != 0) {
      if (!in_.U32(d_.CopyrightColor) || !in_.Real(d_.CopyrightSize) ||
          !in_.Text(d_.CopyrightText) || !in_.Text(d_.CopyrightFont)) {
        return kCut;
      }
    }
    // The two master-product texts exist only with this flag, which was read with the first
    // fields.
    if (d_.ProductFlags & kFlagMasterProduct) {
      if (!in_.Text(d_.MasterProduct) || !in_.Text(d_.MasterProductTitle)) return kCut;
    }
    if (!in_.Text(d_.DesktopFolderName) || !in_.Blob(d_.DesktopFolderIcon)) return kCut;
    return 0;
  }

  // Fields 43 to 54.
  int ReadBatchAndLaunchFields() {
    // The array order is the stream order. Swapping two entries would still read without an error
    // but put each text in the other's field.
    String* texts[] = {&d_.PreInstallBatch, &d_.PostInstallBatch, &d_.ExitBatch,
                       &d_.UninstallBatch1, &d_.UninstallBatch2,  &d_.UpgradeBatch,
                       &d_.ReinstallBatch};
    for (String* text : texts) {
      if (!in_.Text(*text)) return kCut;
    }
    // The reserved bytes carry no value but must be stepped over to keep the following fields in
    // place.
    if (!in_.Skip(kSetupReservedBytes) || !in_.U32(d_.ExcludedSystems) ||
        !in_.U8(d_.ArchiveInFile) || !in_.U8(d_.AdminRequirement)) {
      return kCut;
    }
    String* launch[] = {&d_.LaunchDocument,
                        &d_.LaunchProgram,
                        &d_.LaunchDocument2,
                        &d_.NotifyUrlNew,
                        &d_.NotifyUrlUpgrade,
                        &d_.NotifyUrlDowngrade,
                        &d_.NotifyUrlReinstall,
                        &d_.NotifyURL,
                        &d_.WarnBelowVersion,
                        &d_.InstallPassword,
                        &d_.MustUninstallBelowVersion,
                        &d_.FirewallText};
    for (String* text : launch) {
      if (!in_.Text(*text)) return kCut;
    }
    PageStyles& s = d_.Styles;
    // ExtraDiskSpace comes first and the page styles follow; this order must match the list in
    // WriteSetupData.
    int32_t* numbers[] = {&d_.ExtraDiskSpace, &s.greeting,   &s.language, &s.license, &s.readme,
                          &s.destination,     &s.start_menu, &s.progress, &s.summary};
    for (int32_t* number : numbers) {
      if (!in_.I32(*number)) return kCut;
    }
    if (d_.ProductFlags & kFlagUninstallSupport) {
      if (!in_.Blob(d_.UninstallerIcon)) return kCut;
    }
    return 0;
  }

  // Field 55: records until the list's end text; at most 1,001 are accepted.
  int ReadFileDeletions() {
    for (;;) {
      FileDeletion record;
      if (!in_.Text(record.pattern)) return kCut;
      // The end text stands where a pattern would and has no condition, value or flags after it,
      // so it is tested before those are read.
      if (record.pattern.Equals(kFileDeletionListEnd)) return 0;
      if (!in_.U8(record.condition) || !in_.Text(record.value) || !in_.U8(record.flags)) {
        return kCut;
      }
      // The limit is tested only once a further record has been read, so a full list followed by
      // its end text is accepted.
      if (d_.FileDeletions.Count() >= kMaxFileDeletions) return kCorruptFileDeletionCount;
      d_.FileDeletions.Add(std::move(record));
    }
  }

  // Fields 56 to 59.
  int ReadCountedLists() {
    // One variable serves the three counts in turn. Each is range-checked before its loop and has
    // its own corrupt code.
    int32_t count = 0;
    if (!in_.I32(count)) return kCut;
    if (count < 0 || count > kMaxListRecords) return kCorruptAssociationCount;
    for (int32_t i = 0; i < count; ++i) {
      // The record is created in the list and filled there, so a cut in the middle leaves a partly
      // filled last entry; the returned code tells the caller not to use it.
      FileAssociation& a = d_.FileAssociations.Emplace();
      if (!in_.I32(a.flags) || !in_.Text(a.extension) || !in_.Text(a.type_name) ||
          !in_.Text(a.description) || !in_.Text(a.verb) || !in_.Text(a.verb_text) ||
          !in_.Text(a.command) || !in_.Text(a.language) || !in_.Text(a.icon)) {
        return kCut;
      }
    }
    if (!in_.I32(count)) return kCut;
    if (count < 0 || count > kMaxListRecords) return kCorruptShortcutCount;
    for (int32_t i = 0; i < count; ++i) {
      ShortcutRecord& s = d_.Shortcuts.Emplace();
      // This mark is not in the stream; it is set for each shortcut that is read from the
      // description.
      s.from_package = true;
      if (!in_.Text(s.target) || !in_.Text(s.name) || !in_.Text(s.icon) || !in_.Text(s.arguments) ||
          !in_.Text(s.working_folder) || !in_.U8(s.desktop) || !in_.U8(s.start_menu) ||
          !in_.U8(s.startup) || !in_.Text(s.folder) || !in_.U8(s.show_state) ||
          !in_.U8(s.permanent)) {
        return kCut;
      }
    }
    if (!in_.Text(d_.RootShortcutTarget) || !in_.Text(d_.RootShortcutName)) return kCut;
    if (!in_.I32(count)) return kCut;
    if (count < 0 || count > kMaxListRecords) return kCorruptUninstallDataCount;
    for (int32_t i = 0; i < count; ++i) {
      UninstallData& u = d_.UninstallValues.Emplace();
      if (!in_.Text(u.name) || !in_.U8(u.type) || !in_.Text(u.data)) return kCut;
    }
    return 0;
  }

  // Field 60: records until the list's end text; at most 1,000 are accepted.
  int ReadAutoCloseEntries() {
    for (;;) {
      AutoCloseEntry entry;
      if (!in_.Text(entry.class_pattern)) return kCut;
      if (entry.class_pattern.Equals(kAutoCloseListEnd)) return 0;
      uint8_t action = 0;
      if (!in_.Text(entry.title_pattern) || !in_.Text(entry.program_name) || !in_.U8(action) ||
          !in_.U8(entry.phase)) {
        return kCut;
      }
      // The action is one byte in the stream, so it is read into a byte and then assigned, the
      // reverse of the cast in WriteLists.
      entry.action = action;
      if (d_.AutoCloseEntries.Count() >= kMaxAutoCloseEntries) return kCorruptAutoCloseCount;
      d_.AutoCloseEntries.Add(std::move(entry));
    }
  }

  // Fields 61 to 64.
  int ReadLanguageTable() {
    uint8_t language_count = 0;
    int32_t message_count = 0;
    if (!in_.U8(language_count)) return kCut;
    // Zero is refused, so the choice of a default language below always has at least one name to
    // work with.
    if (language_count < 1 || language_count > kMaxLanguages) return kCorruptLanguageCount;
    if (!in_.I32(message_count)) return kCut;
    if (message_count < 1 || message_count > kMaxMessages) return kCorruptMessageCount;
    LanguageTable& table = d_.Languages;
    for (int i = 0; i < language_count; ++i) {
      String name;
      if (!in_.Text(name)) return kCut;
      table.names.Add(std::move(name));
    }
    // The default is chosen from the complete list, so this must follow the loop over the names.
    table.SetCurrentLanguage(DefaultLanguageIndex(table.names));
    // Every text takes at least its terminator: more texts than bytes is a cut stream,
    // found before anything is allocated for them.
    if (int64_t{message_count} * language_count > in_.remaining()) {
      // Skipping one byte more than is left puts in_ into its exhausted state, as a real read past
      // the end would. For example, 500 messages in 3 languages need at least 1,500 bytes.
      in_.Skip(in_.remaining() + 1);
      return kCut;
    }
    table.messages.Reserve(message_count);
    // Texts are grouped by message, not by language: with two languages the order is message 0 in
    // both, then message 1 in both.
    for (int32_t m = 0; m < message_count; ++m) {
      Array<String>& entries = table.messages.Emplace();
      entries.Reserve(language_count);
      for (int l = 0; l < language_count; ++l) {
        String& text = entries.Emplace();
        if (!in_.Text(text)) return kCut;
        NormalizeLineBreaks(text);
      }
    }
    return 0;
  }

  // The buffer is not owned. It is kept beside in_ because the checksum needs it from the start.
  const uint8_t* bytes_;
  int32_t length_;
  SetupStreamReader in_;
  // The options, hooks and target are references, so they must outlive the reader.
  const SetupReadOptions& options_;
  SetupDataHooks& hooks_;
  SetupData& d_;
};

}  // namespace

// Pass a fresh SetupData: lists are appended to, and on a nonzero result the fields read before
// the stop remain in it.
int ReadSetupData(const uint8_t* bytes, int32_t length, const SetupReadOptions& options,
                  SetupDataHooks& hooks, SetupData& out) {
  SetupDataReader reader(bytes, length, options, hooks, out);
  return reader.Read();
}

// Mode 1 forces automatic and mode 2 forbids it, whatever the command line says; any other value,
// such as 0, leaves the choice to the command line.
bool ResolveAutomaticMode(uint8_t run_mode, bool command_line_automatic) {
  if (run_mode == 1) return true;
  if (run_mode == 2) return false;
  return command_line_automatic;
}

}  // namespace tess
