// What every wizard page stands on: the template of a page in its layout family, the
// shared control ids and images, the common page start and the page layout.
//
// A page has up to three layout families, chosen per page by the package: the plain
// page (style 0), the page with a tall side image (style 1) and the page with a header
// band across the top (style 2 and every other value).
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

struct InstallContext;

enum class WizardPage {
  kLanguage,
  kScope,  // who the installation is for; in the destination page's style
  kGreeting,
  kLicense,
  kReadme,
  kDestination,
  kStartMenu,
  kProgress,
  kSummary,
};

// The dialog template of a page in a style. The language page has no plain template;
// the greeting has none either and is a message box for style 0 (nullptr).
const char* PageTemplateName(WizardPage page, int32_t style);

// The style the package chose for a page.
int32_t PageStyle(const InstallContext& context, WizardPage page);

// Control ids shared by the pages.
inline constexpr int kIdForward = 1001;
inline constexpr int kIdCancel = 1003;
inline constexpr int kIdSeparator = 66;
inline constexpr int kIdMainText = 1009;
inline constexpr int kIdSideImage = 1021;
inline constexpr int kIdHeaderBand = 1032;
inline constexpr int kIdHeaderTitle = 1034;
inline constexpr int kIdHeaderSubtitle = 1035;

// Bitmap resources of the engine: the side and header images, and the button images.
inline constexpr int kImageSide = 2;
inline constexpr int kImageHeader = 3;
inline constexpr int kImageForward = 4;  // check mark: forward, OK, Yes
inline constexpr int kImageCancel = 5;   // no-entry sign: Cancel, decline, No
inline constexpr int kImageBrowse = 6;   // folder with a magnifier
inline constexpr int kImageRetry = 7;    // circular arrows

// A message of the current language (empty before the table is read).
String PageMessage(const InstallContext& context, int number);
// The general window title of the run: message 65, in the uninstaller message 55.
String GeneralTitle(const InstallContext& context);
// The heading line of the header band: the package's page-header text, in the
// uninstaller message 999.
String HeaderTitle(const InstallContext& context);

// The common page start: the Close command of the window menu enabled (unless
// enable_close is false), the installer's icons when the package asks for them
// (ProductFlags bit 52), and the page centred on the screen.
void BeginPage(const InstallContext& context, void* page, bool enable_close = true);

// Sets a control's text, converted from the current language's code page to UTF-16
// when the page is a Unicode window.
void SetPageText(const InstallContext& context, void* page, int control, const String& text);
// The same for the page's caption.
void SetPageCaption(const InstallContext& context, void* page, const String& text);
// Sets a button's text; with button images (ProductFlags2 bit 10) the button also gets
// image `image` (kImageForward ...) and its text a leading space.
void SetButtonText(const InstallContext& context, void* page, int control, const String& text,
                   int image);

// The layout family's decorations: the caption (general title with style 2, else the
// page title), the side image in 1021 (style 1, with the frame setting) or the header
// image in 1032 with the header title in 1034 and the page title in 1035 (style 2);
// then the page is repainted.
void ApplyPageLayout(const InstallContext& context, void* page, int32_t style,
                     const String& page_title, const String& general_title,
                     const String& header_title);

}  // namespace tess
