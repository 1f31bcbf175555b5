#include "install/shortcuts.h"

#include "core/safe_format.h"
#include "core/system_error.h"
#include "system/path.h"

namespace tess {
namespace {

// The first double-quoted text of `text` (doubled quotes stand for one) and what
// follows it, trimmed on the left.
void TakeQuotedTarget(String& arguments, String* target) {
  // The caller has checked that the text begins with a tilde and a quote. For ~"a""b" /x the
  // target becomes a"b and the arguments /x. Without a closing quote the whole rest is the target.
  String rest = arguments.Mid(1);  // after the tilde
  target->Clear();
  int32_t i = 1;  // after the opening quote
  while (i < rest.length()) {
    if (rest[i] == '"') {
      if (i + 1 < rest.length() && rest[i + 1] == '"') {
        target->Append('"');
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    target->Append(rest[i]);
    ++i;
  }
  arguments = rest.Mid(i);
  arguments.TrimStart();
}

class ShortcutMaker {
 public:
  explicit ShortcutMaker(ShortcutJob& job) : job_(job) {}

  void Run() {
    const SetupData& setup = job_.setup;
    const bool uninstall_support = setup.Flag(2);
    // The desktop link to the uninstaller and the link to the log join this list, so they go
    // through MakeRecord like the package's own records.
    Vector<ShortcutRecord> records = job_.records;
    if (uninstall_support && setup.Flag(kFlagUninstallerOnDesktop)) {
      ShortcutRecord r;
      r.desktop = 1;
      r.target = job_.uninstaller_path;
      r.arguments = job_.uninstall_arguments;
      r.name = Message(kMessageUninstallerShortcut);
      records.Add(r);
    }
    if (setup.Flag(kFlagInstallLogShortcut)) {
      ShortcutRecord r;
      r.start_menu = 1;
      r.target = JoinPath(job_.folders.uninstall_data_dir, "Install.LOG");
      r.name = Message(kMessageInstallLogShortcut);
      records.Add(r);
    }
    // On a removable drive this holds back the listed records and the uninstaller's start-menu
    // link. The link in the data folder, the root link and the files below are made regardless.
    const bool allowed = !(setup.Flag2(kFlag2NoShortcutsOnRemovable) && job_.removable_drive);
    const bool log_each = setup.Flag(kFlagLogShortcuts);
    if (allowed && !records.empty()) {
      if (log_each) job_.log.Append("\r\n");
      for (const ShortcutRecord& record : records) MakeRecord(record);
    }
    // The second argument tells that the list wrote no blank line to the log, so the uninstaller
    // lines have to start with one themselves.
    if (uninstall_support) UninstallerShortcuts(allowed, records.empty() || !allowed);
    RootShortcut();
    BackgroundBitmap();
    if (setup.Flag(kFlagWriteReadmeFiles)) WriteTexts(setup.ReadmeTexts, "readme");
    if (setup.Flag(kFlagWriteLicenseFiles)) WriteTexts(setup.LicenseTexts, "eula");
  }

 private:
  String Message(int number) const { return job_.message ? job_.message(number) : String(); }
  bool LogEach() const { return job_.setup.Flag(kFlagLogShortcuts); }
  void Show(const String& path) {
    if (job_.show) job_.show(path);
  }
  void Expand(String& text) {
    if (job_.expand) job_.expand(text);
  }
  void Record(const String& path, UninstallPathKind kind) {
    job_.uninstall.RecordUninstallPath(path, kind);
  }
  // Reads the system's last error, so call it directly after the failed save, before another
  // system call can replace it.
  void LinkFailed(const String& link_path) {
    job_.errors.AddFailure(Message(kMessageLinkFailed), link_path, LastSystemErrorText());
  }

  // On return link_path holds the final path, also when saving failed, so messages can name the
  // real file.
  bool Make(String& link_path, const LinkProperties& link) {
    return CreateShortcut(job_.fs, job_.links, link_path, link);
  }

  // The start-menu link and, on Windows 95 and 98 with all-users links, its copy in the
  // current user's programs folder (`second` stays empty otherwise).
  bool MakeStartMenu(const String& relative, const LinkProperties& link, String* first,
                     String* second) {
    *first = JoinPath(job_.folders.programs, relative);
    second->Clear();
    if (!Make(*first, link)) return false;
    if ((link.show_flags & kLinkAllUsers) && !job_.folders.user_programs.empty()) {
      String copy = JoinPath(job_.folders.user_programs, relative);
      // The first path is already in its final form, so the copy is brought to that form before
      // the comparison. If both folders are the same the link is not saved twice. A copy that
      // fails leaves `second` empty and is not reported; the result depends on the first link
      // alone.
      if (!SamePathIgnoringCase(LinkFilePath(copy), *first) && Make(copy, link)) *second = copy;
    }
    return true;
  }

  void MakeRecord(ShortcutRecord r) {
    const ShortcutFolders& folders = job_.folders;
    Expand(r.arguments);
    Expand(r.working_folder);
    r.working_folder.Trim();
    r.working_folder.Unwrap('"');
    r.working_folder.Trim();
    if (r.working_folder.empty() || !FolderExists(job_.fs, r.working_folder)) {
      r.working_folder = folders.install_dir;
    }
    if (r.arguments.StartsWith("~\"")) TakeQuotedTarget(r.arguments, &r.target);
    if (r.from_package) Expand(r.target);
    if (r.target.FindByte(':') < 0) ResolvePath(r.target, folders.install_dir);
    if (r.name.empty()) {
      r.name = FormatUntrusted(Message(kMessageDefaultShortcutName), {FileNamePart(r.target)});
    }
    // The icon is a path of the package's like the target (often "%InstallDir%\x.ico"):
    // expanded first, so that only a path still relative is taken from the uninstall
    // data folder.
    Expand(r.icon);
    if (!r.icon.empty()) ResolvePath(r.icon, folders.uninstall_data_dir);

    LinkProperties link;
    link.target = r.target;
    link.arguments = r.arguments;
    link.working_folder = LinkWorkingFolder(r.working_folder);
    link.icon = r.icon;
    if (job_.setup.ShortcutMode == 1) link.show_flags |= kLinkAllUsers;
    if (r.show_state == 1) link.show_flags |= kLinkMinimized;
    if (r.show_state == 2) link.show_flags |= kLinkMaximized;
    const bool listed = !r.permanent;
    const bool in_subfolder = r.name.FindByte('\\') >= 0;

    if (r.desktop) Desktop(r, link, listed, in_subfolder);
    if (r.start_menu) {
      String first, second;
      if (MakeStartMenu(JoinPath(job_.start_menu_folder, r.name), link, &first, &second)) {
        Show(first);
        if (LogEach()) {
          job_.log.AppendFormat("Start Menu Shortcut(%s) >>> %s\r\n", r.name.c_str(),
                                first.c_str());
        }
        if (listed) {
          Record(first, UninstallPathKind::kFile);
          Record(second, UninstallPathKind::kFile);
          if (in_subfolder) {
            Record(ParentFolder(first), UninstallPathKind::kFolder);
            if (!second.empty()) Record(ParentFolder(second), UninstallPathKind::kFolder);
          }
        }
      } else {
        LinkFailed(first);
      }
    }
    if (r.startup) {
      String path = JoinPath(folders.startup, r.name);
      Show(LinkFilePath(path));
      if (Make(path, link)) {
        if (LogEach()) {
          job_.log.AppendFormat("Startup Shortcut(%s) >>> %s\r\n", r.name.c_str(), path.c_str());
        }
        if (listed) Record(path, UninstallPathKind::kFile);
      } else {
        LinkFailed(path);
      }
    }
    if (!r.folder.empty()) {
      String folder = r.folder;
      Expand(folder);
      String path = JoinPath(folder, r.name);
      Show(LinkFilePath(path));
      if (Make(path, link)) {
        if (LogEach()) {
          job_.log.AppendFormat("Shortcut(%s) >>> %s\r\n", r.name.c_str(), path.c_str());
        }
        if (listed) {
          Record(path, UninstallPathKind::kFile);
          Record(ParentFolder(path), UninstallPathKind::kFolder);
        }
      } else {
        LinkFailed(path);
      }
    }
  }

  // Puts the link on the desktop, or in the product's own desktop folder when the setup names one.
  void Desktop(const ShortcutRecord& r, const LinkProperties& link, bool listed,
               bool in_subfolder) {
    const String& folder_name = job_.setup.DesktopFolderName;
    String path;
    const char* label = "Desktop Shortcut";
    if (!folder_name.empty()) {
      const String folder = JoinPath(job_.folders.desktop, folder_name);
      if (!desktop_folder_made_) {
        // Set before the attempt, so the folder is made, or its failure reported, once per run and
        // not for each record.
        desktop_folder_made_ = true;
        MakeDesktopFolder(folder);
      }
      label = "Desktop Folder Shortcut";
      path = JoinPath(folder, r.name);
      Show(LinkFilePath(path));
    } else {
      path = JoinPath(job_.folders.desktop, r.name);
    }
    if (!Make(path, link)) {
      LinkFailed(path);
      return;
    }
    // Inside a desktop folder the path was shown before saving; a link directly on the desktop is
    // shown only once it exists.
    if (folder_name.empty()) Show(path);
    if (LogEach()) job_.log.AppendFormat("%s(%s) >>> %s\r\n", label, r.name.c_str(), path.c_str());
    if (listed) {
      Record(path, UninstallPathKind::kFile);
      if (in_subfolder) Record(ParentFolder(path), UninstallPathKind::kFolder);
    }
  }

  // A failure to create the folder is reported but does not end the method; the links that follow
  // report their own failures.
  void MakeDesktopFolder(const String& folder) {
    if (!CreateFolderTree(job_.fs, folder)) {
      job_.errors.Append(String::Format("Failed to create directory %s: %s\r\n\r\n", folder.c_str(),
                                        LastSystemErrorText().c_str()));
    }
    const String ini = JoinPath(folder, "Desktop.ini");
    Record(ini, UninstallPathKind::kFile);
    Record(folder, UninstallPathKind::kFolder);
    const String& icon_bytes = job_.setup.DesktopFolderIcon;
    // Without icon data the folder keeps its standard look and needs no Desktop.ini.
    if (icon_bytes.empty()) return;
    const String icon = JoinPath(job_.folders.uninstall_data_dir, kDesktopIconName);
    if (WriteWholeFile(job_.fs, icon, icon_bytes.data(), icon_bytes.length()) !=
        FileError::kSuccess) {
      job_.errors.Append(
          String::Format("Failed to create Desktop shortcut folder icon \"%s\"\r\n", icon.c_str()));
      return;
    }
    job_.links.WriteProfileString(ini, ".ShellClassInfo", "IconFile", icon);
    job_.links.WriteProfileString(ini, ".ShellClassInfo", "IconIndex", "0");
    Record(icon, UninstallPathKind::kFile);
    // Explorer reads Desktop.ini only in a folder marked as system or read-only. The ini file is
    // hidden after its entries are written.
    SetFileAttributesMasked(job_.fs, folder, kAttrSystem, kAttrSystem);
    SetFileAttributesMasked(job_.fs, ini, kAttrHidden | kAttrSystem, kAttrHidden | kAttrSystem);
  }

  void UninstallerShortcuts(bool allowed, bool list_was_empty) {
    const SetupData& setup = job_.setup;
    // True only while a separating blank line is still owed; log_line pays it before its first
    // line, so none is written when no link succeeds.
    bool blank_line = list_was_empty && LogEach();
    auto log_line = [&](const String& path) {
      if (!LogEach()) return;
      if (blank_line) job_.log.Append("\r\n");
      blank_line = false;
      job_.log.AppendFormat("Uninstaller Shortcut >>> %s\r\n", path.c_str());
    };
    LinkProperties link;
    link.target = job_.uninstaller_path;
    link.arguments = job_.uninstall_arguments;
    const String name = Message(kMessageUninstallerShortcut);
    if (setup.Flag(kFlagUninstallerInStartMenu) && allowed) {
      // A copy, so that the all-users flag does not reach the link in the data folder below.
      LinkProperties menu_link = link;
      if (setup.ShortcutMode == 1) menu_link.show_flags = kLinkAllUsers;
      String first, second;
      if (MakeStartMenu(JoinPath(job_.start_menu_folder, name), menu_link, &first, &second)) {
        Show(first);
        log_line(first);
        Record(first, UninstallPathKind::kFile);
        Record(second, UninstallPathKind::kFile);
      } else {
        LinkFailed(first);
      }
    }
    if (setup.Flag(kFlagUninstallerInDataFolder)) {
      String path = JoinPath(job_.folders.uninstall_data_dir, name);
      Show(LinkFilePath(path));
      if (Make(path, link)) {
        log_line(path);
        Record(path, UninstallPathKind::kFile);
      } else {
        LinkFailed(path);
      }
    }
  }

  // Makes a link in the root of a USB drive that holds the installation. It needs a target in the
  // setup and a drive letter in the installation path; without either it does nothing.
  void RootShortcut() {
    const SetupData& setup = job_.setup;
    if (setup.RootShortcutTarget.empty() || !job_.usb_drive) return;
    const char drive = DriveLetterOf(job_.folders.install_dir);
    if (drive == 0) return;
    LinkProperties link;
    link.target = setup.RootShortcutTarget;
    Expand(link.target);
    ResolvePath(link.target, job_.folders.install_dir);
    String name = setup.RootShortcutName;
    // Placeholders are filled in first, so variables that they bring in are expanded too.
    if (job_.placeholders) job_.placeholders(name);
    Expand(name);
    // Drive E and the name Start give "E:\Start.lnk".
    String path = String::Format("%c:\\%s.lnk", drive, name.c_str());
    Show(path);
    if (Make(path, link)) {
      if (LogEach())
        job_.log.AppendFormat("Root Shortcut(%s) >>> %s\r\n", name.c_str(), path.c_str());
      Record(path, UninstallPathKind::kFile);
    } else {
      LinkFailed(path);
    }
  }

  void BackgroundBitmap() {
    const String& bitmap = job_.setup.BackgroundBitmap;
    if (!job_.setup.Flag(kFlagSaveBackgroundBitmap) || bitmap.empty()) return;
    const String path = JoinPath(job_.folders.uninstall_data_dir, kBackgroundBitmapName);
    Show(path);
    // A bitmap that cannot be written is neither reported nor recorded.
    if (WriteWholeFile(job_.fs, path, bitmap.data(), bitmap.length()) == FileError::kSuccess) {
      Record(path, UninstallPathKind::kFile);
    }
  }

  // One file per non-empty text: "<stem>.txt" for a single text that is also the last
  // of the list, else "<stem>N.txt" numbered over the non-empty texts.
  void WriteTexts(const Array<String>& texts, const char* stem) {
    int32_t number = 0;
    for (int32_t i = 0; i < texts.Count(); ++i) {
      const String& text = texts[i];
      if (text.empty()) continue;
      ++number;
      // Two texts give readme1.txt and readme2.txt. An empty text followed by a filled one gives
      // readme.txt, but a filled one followed by an empty one gives readme1.txt, because the
      // filled one is not last in the list.
      const String name = (number == 1 && i == texts.Count() - 1)
                              ? String::Format("%s.txt", stem)
                              : String::Format("%s%d.txt", stem, static_cast<int>(number));
      const String path = JoinPath(job_.folders.install_dir, name);
      Show(path);
      if (WriteWholeFile(job_.fs, path, text.data(), text.length()) == FileError::kSuccess) {
        Record(path, UninstallPathKind::kFile);
      }
    }
  }

  ShortcutJob& job_;
  // Shared by all records of the run; see Desktop.
  bool desktop_folder_made_ = false;
};

}  // namespace

// Saves one link. link_path is both input and output: it comes back as the path of the link file.
bool CreateShortcut(FileSystem& fs, ShellLinks& links, String& link_path,
                    const LinkProperties& link) {
  link_path = LinkFilePath(link_path);
  const String folder = ParentFolder(link_path);
  // The result of creating the folder is not looked at; the return value comes from saving the
  // link alone.
  if (!folder.empty() && !FolderExists(fs, folder)) CreateFolderTree(fs, folder);
  LinkProperties normalised = link;
  // Done here as well because callers such as the uninstaller and root links pass their properties
  // without preparing this field.
  normalised.working_folder = LinkWorkingFolder(link.working_folder);
  return links.SaveLink(link_path, normalised);
}

void CreateShortcuts(ShortcutJob& job) { ShortcutMaker(job).Run(); }

}  // namespace tess
