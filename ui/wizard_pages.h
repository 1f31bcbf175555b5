// The wizard pages: each shows one modal page in front of the installer window and
// returns what the user chose. Which page comes when is the run's business
// (engine/wizard_sequence.cpp); the pages only show, check and store.
#pragma once

#include "core/string.h"

namespace tess {

struct InstallContext;

// Page results.
inline constexpr int kPageAccepted = 1001;
inline constexpr int kPageCancelled = 1003;

// The language list of the package; 1001 with the chosen language made current, or
// 1003.
int ShowLanguagePage(InstallContext& context);

// Who a package that asks is installed for: "for me only" (preselected) or "for all
// users of this computer" in *all_users; 1001, or 1003 when cancelled.
int ShowScopePage(InstallContext& context, bool* all_users);

// The greeting `text` under `caption`: a page in styles 1 and above, an OK/Cancel box
// in style 0. True when accepted.
bool ShowGreeting(InstallContext& context, const String& caption, const String& text, int style);

// Asks for the package's password until it is typed exactly or the page is cancelled.
// True when accepted, and at once when the package has no password.
bool AskPassword(InstallContext& context);

enum class TextPageKind { kLicense, kReadme };
// One licence or readme text (placeholders already replaced); 1001 or 1003.
int ShowTextPage(InstallContext& context, TextPageKind kind, const String& text);

// The installation directory, read from and stored into the context. True unless
// cancelled; the caller validates the folder.
bool ShowDestinationPage(InstallContext& context);

// The start-menu folder, read from and stored into the context. True unless cancelled.
bool ShowStartMenuPage(InstallContext& context);

// Asks to uninstall the installed version first: 1001 (Uninstall) or 1003.
int ShowMustUninstallPage(InstallContext& context);

// The closing page with the package's launch offers; stores the four choices in the
// context (context.summary).
void ShowSummaryPage(InstallContext& context);

// The system folder browser owned by `owner` with `title`, the item of special folder
// `root` (-1: no root) as its root and `initial` selected. True with the chosen folder
// in *chosen.
bool BrowseForFolder(const InstallContext& context, void* owner, const String& title,
                     const String& initial, int root, bool shareable, String* chosen);

}  // namespace tess
