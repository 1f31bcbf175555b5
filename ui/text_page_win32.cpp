// The licence and readme pages: one text each, black on white in a read-only field.
#include "engine/install_context.h"
#include "ui/page_layout.h"
#include "ui/page_rules.h"
#include "ui/ui_text_win32.h"
#include "ui/wizard_page_win32.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

struct TextPageTexts {
  int main_text, forward, cancel, title;
  WizardPage page;
};

// The numbers are for PageMessage, in the struct's field order: main text, forward, cancel, title.
TextPageTexts TextsOf(TextPageKind kind) {
  if (kind == TextPageKind::kLicense) return {47, 45, 46, 44, WizardPage::kLicense};
  return {51, 48, 49, 50, WizardPage::kReadme};
}

// Shows one text until Run returns. It keeps only a reference to the text, which must outlive the
// page, and owns the white brush, made when the field first asks for its colours and deleted with
// the object, after the window has stopped using it.
class TextPage : public WizardPageDialog {
 public:
  TextPage(InstallContext& context, TextPageKind kind, const String& text)
      : WizardPageDialog(context), texts_(TextsOf(kind)), text_(text) {}
  ~TextPage() override {
    if (white_) DeleteObject(white_);
  }

 private:
  BOOL Init(HWND page) override {
    BeginPage(context_, page);
    SetPageText(context_, page, kIdMainText, PageMessage(context_, texts_.main_text));
    SetButtonText(context_, page, kIdForward, PageMessage(context_, texts_.forward), kImageForward);
    SetButtonText(context_, page, kIdCancel, PageMessage(context_, texts_.cancel), kImageCancel);
    ShowText(page);
    ApplyPageLayout(context_, page, PageStyle(context_, texts_.page),
                    PageMessage(context_, texts_.title), GeneralTitle(context_),
                    HeaderTitle(context_));
    // The focus starts in the text, so Enter does not press a button by chance.
    SetFocus(GetDlgItem(page, kIdLongText));
    // FALSE keeps the focus just set; TRUE would let the dialog manager move it to its default
    // control.
    return FALSE;
  }

  void ShowText(HWND page) {
    PageText decoded = DecodePageText(text_.c_str(), text_.length());
    if (!decoded.wide) {
      SetPageText(context_, page, kIdLongText, text_);
      return;
    }
    // A Windows wchar_t holds 16 bits, so each unit is copied unchanged, surrogate pairs included.
    std::wstring wide(decoded.units.begin(), decoded.units.end());
    if (SetDlgItemTextW(page, kIdLongText, wide.c_str())) return;
    // Reached only when the wide call failed: the same units go to the field in the language's
    // code page, with "?" passed for letters it lacks.
    String narrow;
    String::FromWide(decoded.units.data(), static_cast<int32_t>(decoded.units.size()),
                     static_cast<int>(LanguageCodePage(context_)), "?", narrow);
    SetDlgItemTextA(page, kIdLongText, narrow.c_str());
  }

  bool Message(HWND, UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) override {
    // A read-only edit field asks for its colours with WM_CTLCOLORSTATIC, as labels do, so the
    // control id picks out the text; other controls do not get the white brush.
    if (message != WM_CTLCOLORSTATIC) return false;
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) != kIdLongText) return false;
    HDC dc = reinterpret_cast<HDC>(wparam);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    if (!white_) white_ = CreateSolidBrush(RGB(255, 255, 255));
    *result = reinterpret_cast<INT_PTR>(white_);
    return true;
  }

  TextPageTexts texts_;
  const String& text_;
  HBRUSH white_ = nullptr;
};

}  // namespace

int ShowTextPage(InstallContext& context, TextPageKind kind, const String& text) {
  TextPage page(context, kind, text);
  const WizardPage which =
      kind == TextPageKind::kLicense ? WizardPage::kLicense : WizardPage::kReadme;
  return static_cast<int>(
      page.Run(InstallerWindow(context), PageTemplateName(which, PageStyle(context, which))));
}

}  // namespace tess
