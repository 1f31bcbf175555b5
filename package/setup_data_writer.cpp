// Writes a SetupData in the stream order that ReadSetupData reads.
#include "package/setup_data.h"
#include "package/setup_stream.h"

namespace tess {
namespace {

// Writes what ReadBlobList reads: a count, then each blob with its own length. An empty list is
// just a count of 0. The maximum is applied on reading, not here.
void WriteBlobList(SetupStreamWriter& w, const Array<String>& list) {
  w.I32(list.Count());
  for (const String& blob : list) w.Blob(blob);
}

// Two list forms are mixed here and must stay as the reader expects them: file deletions and
// auto-close entries run up to an end text, the three lists between them start with a count.
void WriteLists(SetupStreamWriter& w, const SetupData& d) {
  for (const FileDeletion& r : d.FileDeletions) {
    w.Text(r.pattern);
    w.U8(r.condition);
    w.Text(r.value);
    w.U8(r.flags);
  }
  // This is written even for an empty list. Without it the reader would take the association count
  // that follows for the start of another pattern.
  w.Text(kFileDeletionListEnd);

  w.I32(d.FileAssociations.Count());
  for (const FileAssociation& a : d.FileAssociations) {
    w.I32(a.flags);
    // The loop goes over pointers so that the strings are not copied; their order is the stream
    // order.
    for (const String* t : {&a.extension, &a.type_name, &a.description, &a.verb, &a.verb_text,
                            &a.command, &a.language, &a.icon}) {
      w.Text(*t);
    }
  }

  w.I32(d.Shortcuts.Count());
  // from_package is not written, since the reader sets it itself.
  for (const ShortcutRecord& s : d.Shortcuts) {
    for (const String* t : {&s.target, &s.name, &s.icon, &s.arguments, &s.working_folder}) {
      w.Text(*t);
    }
    w.U8(s.desktop);
    w.U8(s.start_menu);
    w.U8(s.startup);
    w.Text(s.folder);
    w.U8(s.show_state);
    w.U8(s.permanent);
  }
  w.Text(d.RootShortcutTarget);
  w.Text(d.RootShortcutName);

  w.I32(d.UninstallValues.Count());
  for (const UninstallData& u : d.UninstallValues) {
    w.Text(u.name);
    w.U8(u.type);
    w.Text(u.data);
  }

  for (const AutoCloseEntry& e : d.AutoCloseEntries) {
    w.Text(e.class_pattern);
    w.Text(e.title_pattern);
    w.Text(e.program_name);
    // The stream has one byte for the action, so only its low eight bits are kept.
    w.U8(static_cast<uint8_t>(e.action));
    w.U8(e.phase);
  }
  w.Text(kAutoCloseListEnd);
}

// Writes both counts, then the names, then the texts message by message. The language count has a
// single byte, and the reader takes only 1 to kMaxLanguages.
void WriteLanguageTable(SetupStreamWriter& w, const LanguageTable& table) {
  const int32_t languages = table.LanguageCount();
  w.U8(static_cast<uint8_t>(languages));
  w.I32(table.MessageCount());
  for (const String& name : table.names) w.Text(name);
  for (int32_t m = 0; m < table.MessageCount(); ++m) {
    // The inner loop runs over the languages, so all versions of one message stand together, as
    // ReadLanguageTable expects.
    for (int32_t l = 0; l < languages; ++l) w.Text(table.StoredMessage(m, l));
  }
}

}  // namespace

// Fields are written as they stand. After ReadSetupData some hold fallbacks and resolved folders
// instead of the stored text, and those are what is written. ProductName, MonoColor and the
// redirection results have no place in the stream because the reader derives them.
String WriteSetupData(const SetupData& d) {
  SetupStreamWriter w;
  // The low word goes first: 0x100000010 is written as 0x10 and then 0x1.
  w.U32(static_cast<uint32_t>(d.ProductFlags));
  w.U32(static_cast<uint32_t>(d.ProductFlags >> 32));
  w.U32(d.ProductFlags2);
  w.U8(d.RunMode);
  w.Text(d.TaskbarText);
  w.Text(d.DisplayTitle);
  w.Real(d.TitleSize);
  w.U32(d.ProgressPosition);
  w.U16(d.PacingTime);
  w.U8(d.ShortcutMode);
  w.Date(d.UninstallerTime);
  w.Text(d.Publisher);
  w.Text(d.DisplayName);
  w.Text(d.ProductDescription);
  w.U8(d.Bitness);
  w.U8(d.SharedFolderBase);
  for (const String* t : {&d.SharedPath, &d.ProductStartMenu, &d.DisplayVersion,
                          &d.DefaultInstallDir, &d.ProductRegistry, &d.RegistryItems}) {
    w.Text(*t);
  }
  w.I32(d.BitmapSize);
  w.I32(d.StretchMode);
  WriteBlobList(w, d.LicenseTexts);
  WriteBlobList(w, d.ReadmeTexts);
  for (const String* t : {&d.UninstallSubdir, &d.UninstallerName, &d.ProductKeyName,
                          &d.InstallDirValuePath, &d.HeaderTitle}) {
    w.Text(*t);
  }
  w.U8(d.SideImageFrame);
  w.U32(d.TitleColor);
  w.U8(d.TitleShadow);
  w.U8(d.TitlePosition);
  w.Text(d.TitleFont);
  w.U32(d.TopColor);
  w.U32(d.BottomColor);
  // The bitmap's length, its bytes and, only with a bitmap, its resolution.
  w.Blob(d.BackgroundBitmap);
  // An empty bitmap is written as length 0, after which the reader expects no resolution.
  if (!d.BackgroundBitmap.empty()) w.I32(d.BitmapTPI);
  w.U8(d.CopyrightPos);
  if (d.CopyrightPos != 0) {
    w.U32(d.CopyrightColor);
    w.Real(d.CopyrightSize);
    w.Text(d.CopyrightText);
    w.Text(d.CopyrightFont);
  }
  // The reader tests the same bit in the flags written at the start, so flag and texts must agree.
  if (d.ProductFlags & kFlagMasterProduct) {
    w.Text(d.MasterProduct);
    w.Text(d.MasterProductTitle);
  }
  w.Text(d.DesktopFolderName);
  w.Blob(d.DesktopFolderIcon);
  for (const String* t : {&d.PreInstallBatch, &d.PostInstallBatch, &d.ExitBatch, &d.UninstallBatch1,
                          &d.UninstallBatch2, &d.UpgradeBatch, &d.ReinstallBatch}) {
    w.Text(*t);
  }
  // These bytes hold the place that the reader skips; their number must be the same on both sides.
  w.Zeros(kSetupReservedBytes);
  w.U32(d.ExcludedSystems);
  w.U8(d.ArchiveInFile);
  w.U8(d.AdminRequirement);
  for (const String* t :
       {&d.LaunchDocument, &d.LaunchProgram, &d.LaunchDocument2, &d.NotifyUrlNew,
        &d.NotifyUrlUpgrade, &d.NotifyUrlDowngrade, &d.NotifyUrlReinstall, &d.NotifyURL,
        &d.WarnBelowVersion, &d.InstallPassword, &d.MustUninstallBelowVersion, &d.FirewallText}) {
    w.Text(*t);
  }
  const PageStyles& s = d.Styles;
  for (int32_t v : {d.ExtraDiskSpace, s.greeting, s.language, s.license, s.readme, s.destination,
                    s.start_menu, s.progress, s.summary}) {
    w.I32(v);
  }
  // The icon depends on the flag alone: with the flag set, an empty icon is still written as
  // length 0.
  if (d.ProductFlags & kFlagUninstallSupport) w.Blob(d.UninstallerIcon);
  WriteLists(w, d);
  WriteLanguageTable(w, d.Languages);
  w.U32(kSetupEndMarker);
  // The extensions must come after the end marker, where the reader looks for them; when all are
  // empty the stream ends with the marker.
  WriteSetupExtensions(w, d.Extensions);
  return w.Take();
}

}  // namespace tess
