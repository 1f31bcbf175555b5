// The destination and start-menu pages: a folder in an edit field with a Browse
// button; the destination page also shows the space the installation needs and the
// space the drive has.
#include "core/number_format.h"
#include "engine/install_context.h"
#include "system/file_layer.h"
#include "system/path_variables.h"
#include "ui/page_layout.h"
#include "ui/page_rules.h"
#include "ui/wizard_page_win32.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

constexpr int kCsidlDrives = 17;
// With the ending null this makes 260 characters, the size of MAX_PATH.
constexpr WPARAM kFolderLimit = 259;

// The texts both folder pages share: the main text, the folder in its field, and the
// forward, Cancel and Browse buttons.
void SetFolderPageTexts(const InstallContext& context, HWND page, int main_text,
                        const String& folder, int forward) {
  SetPageText(context, page, kIdMainText, PageMessage(context, main_text));
  // The limit holds for what the user types; text set by the program is not cut by it.
  SendDlgItemMessageW(page, kIdFolder, EM_LIMITTEXT, kFolderLimit, 0);
  SetPageText(context, page, kIdFolder, folder);
  SetButtonText(context, page, kIdForward, PageMessage(context, forward), kImageForward);
  SetButtonText(context, page, kIdCancel, PageMessage(context, 49), kImageCancel);
  SetButtonText(context, page, kIdBrowse, PageMessage(context, 52), kImageBrowse);
}

// Edits the installation folder in a field and copies it to install_dir only on Forward. Each
// change of the field posts kIdRecomputeSpace, which leads through Command to ShowSpace.
class DestinationPage : public WizardPageDialog {
 public:
  using WizardPageDialog::WizardPageDialog;

 private:
  BOOL Init(HWND page) override {
    BeginPage(context_, page);
    // With the start-menu page still to come the button says "next".
    SetFolderPageTexts(context_, page, 11, context_.install_dir, context_.setup.Flag(34) ? 48 : 90);
    ApplyPageLayout(context_, page, PageStyle(context_, WizardPage::kDestination),
                    PageMessage(context_, 24), GeneralTitle(context_), HeaderTitle(context_));
    // Posted, not called, so the first space figures come after Init has returned, by the same
    // path as those after an edit.
    PostMessageW(page, WM_COMMAND, kIdRecomputeSpace, 0);
    return TRUE;
  }

  // Works from the text in the field, not from install_dir, so the figures follow a folder that is
  // not yet confirmed.
  void ShowSpace(HWND page) {
    const char drive = DestinationDriveLetter(ControlText(page, kIdFolder));
    DriveFacts facts;
    if (drive) facts = QueryDrive(*context_.fs, drive);
    // The need depends on the drive's cluster size. Without a drive letter -1 is passed in its
    // place, and the required space is still shown.
    const int64_t required =
        RequiredSpace(context_.engine_image.uninstaller_size, context_.package.header.ContentSizes,
                      drive ? facts.cluster_size : -1, context_.setup.ExtraDiskSpace);
    SetPageText(context_, page, kIdRequiredSpace,
                PageMessage(context_, 92) + " " + FormatSize(required));
    // Without a drive letter (a network path) the free-space line keeps its text.
    if (!drive) return;
    // A zero or negative count is shown as 0.
    const int64_t free_bytes = facts.free_bytes > 0 ? facts.free_bytes : 0;
    SetPageText(context_, page, kIdFreeSpace,
                PageMessage(context_, 93) + " " + FormatSize(free_bytes));
  }

  void Command(HWND page, int id, int code) override {
    if (id == kIdFolder && code == EN_CHANGE) {
      PostMessageW(page, WM_COMMAND, kIdRecomputeSpace, 0);
    } else if (id == kIdRecomputeSpace) {
      ShowSpace(page);
    } else if (id == kIdBrowse) {
      String chosen;
      // Flag 37 gives root -1: browsing starts at the desktop without the shareable option.
      // Otherwise the root is the drives folder, 17, and shareable is true.
      const int root = context_.setup.Flag(37) ? -1 : kCsidlDrives;
      if (BrowseForFolder(context_, page, PageMessage(context_, 11), ControlText(page, kIdFolder),
                          root, /*shareable=*/root >= 0, &chosen)) {
        SetPageText(context_, page, kIdFolder, chosen);
      }
      // Focus returns to the field whether a folder was chosen or the browser was cancelled.
      SetFocus(GetDlgItem(page, kIdFolder));
    } else if (id == kIdForward) {
      // The text is read before the page ends, while the control still exists. Leaving the page in
      // another way keeps the old install_dir.
      context_.install_dir = ControlText(page, kIdFolder);
      EndDialog(page, kIdForward);
    } else {
      WizardPageDialog::Command(page, id, code);
    }
  }
};

// Edits the start-menu folder, which is stored in start_menu_folder only on Forward. A folder
// browsed to under the programs folder is shown relative to it, so Browse joins the two on the way
// in and takes them apart on the way out.
class StartMenuPage : public WizardPageDialog {
 public:
  using WizardPageDialog::WizardPageDialog;

 private:
  BOOL Init(HWND page) override {
    BeginPage(context_, page);
    SetFolderPageTexts(context_, page, 88, context_.start_menu_folder, 90);
    ApplyPageLayout(context_, page, PageStyle(context_, WizardPage::kStartMenu),
                    PageMessage(context_, 89), GeneralTitle(context_), HeaderTitle(context_));
    return TRUE;
  }

  // The programs folder the start-menu folder lies in.
  int RootFolder() const {
    // Browse uses this both for the root path and as the browser's root. Both must name the same
    // folder, or the prefix cut from the chosen path would not match.
    return context_.setup.ShortcutMode == 1 ? kCsidlCommonPrograms : kCsidlPrograms;
  }

  void Browse(HWND page) {
    const String root = DefaultSystemFacts().ShellFolder(RootFolder());
    String initial = root;
    const String typed = ControlText(page, kIdFolder);
    // The typed text is added with a single backslash: root "C:\Menu" and "Tools" give
    // "C:\Menu\Tools", while a root already ending in a backslash gets no second one.
    if (!typed.empty()) initial = initial.EndsWith('\\') ? initial + typed : initial + "\\" + typed;
    String chosen;
    if (BrowseForFolder(context_, page, PageMessage(context_, 88), initial, RootFolder(),
                        /*shareable=*/true, &chosen)) {
      // The folder is kept relative to the programs folder.
      if (!root.empty() && chosen.StartsWithNoCase(root.c_str())) {
        // With root "C:\Menu", the choice "C:\Menu\Tools" becomes "\Tools" and then "Tools";
        // choosing the root itself leaves an empty text. A folder that does not start with the
        // root keeps its full path.
        chosen = chosen.Mid(root.length());
        if (chosen.StartsWith('\\')) chosen = chosen.Mid(1);
      }
      SetPageText(context_, page, kIdFolder, chosen);
    }
    SetFocus(GetDlgItem(page, kIdFolder));
  }

  void Command(HWND page, int id, int code) override {
    if (id == kIdFolder && code == EN_CHANGE) {
      // Forward is checked again at each edit, so it can be pressed only while the typed name is
      // valid.
      EnableWindow(GetDlgItem(page, kIdForward),
                   IsValidStartMenuFolder(ControlText(page, kIdFolder)));
    } else if (id == kIdBrowse) {
      Browse(page);
    } else if (id == kIdForward) {
      context_.start_menu_folder = ControlText(page, kIdFolder);
      EndDialog(page, kIdForward);
    } else {
      WizardPageDialog::Command(page, id, code);
    }
  }
};

}  // namespace

bool ShowDestinationPage(InstallContext& context) {
  DestinationPage page(context);
  const char* name =
      PageTemplateName(WizardPage::kDestination, PageStyle(context, WizardPage::kDestination));
  // Any result but kPageCancelled counts as going on.
  return page.Run(InstallerWindow(context), name) != kPageCancelled;
}

bool ShowStartMenuPage(InstallContext& context) {
  StartMenuPage page(context);
  const char* name =
      PageTemplateName(WizardPage::kStartMenu, PageStyle(context, WizardPage::kStartMenu));
  return page.Run(CurrentPageOwner(context), name) != kPageCancelled;
}

}  // namespace tess
