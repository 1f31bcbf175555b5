#include <windows.h>

#include <algorithm>
#include <utility>

#include "engine/install_context.h"
#include "system/os_info.h"
#include "ui/message_box.h"
#include "ui/page_dialog_win32.h"
#include "ui/page_layout.h"
#include "ui/progress_page.h"
#include "ui/reading_order.h"
#include "ui/ui_text_win32.h"

namespace tess {
namespace {

constexpr int kFlagPageIcons = 52;
constexpr int kFlag2ButtonImagesBit = 10;
constexpr int kImageGap = 4;  // pixels between a button's image and its text

// The box being created; the hook runs on this thread before MessageBoxW returns.
const InstallContext* g_box_context = nullptr;
HHOOK g_box_hook = nullptr;

struct BoxButton {
  HWND window;
  RECT rect;  // in the box's client coordinates
  int widen;
};

// Puts images on the box's buttons, widens each by the image and a gap, and shifts the
// row so that it stays centred; the box grows when the row no longer fits.
void AddButtonImages(HWND box, BoxButton* buttons, int count) {
  if (count == 0) return;
  // Left to right (at most five buttons).
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && buttons[j].rect.left < buttons[j - 1].rect.left; --j) {
      std::swap(buttons[j], buttons[j - 1]);
    }
  }
  int extra = 0;
  for (int i = 0; i < count; ++i) extra += buttons[i].widen;
  RECT client;
  GetClientRect(box, &client);
  const int row_left = buttons[0].rect.left;
  const int row_right = buttons[count - 1].rect.right;
  const int row_width = row_right - row_left + extra;
  const int margin = std::max(0, static_cast<int>(client.right - (row_right - row_left)) / 2);
  if (row_width + 2 * margin > client.right) {
    RECT window;
    GetWindowRect(box, &window);
    const int grow = row_width + 2 * margin - client.right;
    SetWindowPos(box, nullptr, window.left - grow / 2, window.top,
                 window.right - window.left + grow, window.bottom - window.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(box, &client);
  }
  int x = std::max(0, static_cast<int>(client.right - row_width) / 2);
  for (int i = 0; i < count; ++i) {
    BoxButton& b = buttons[i];
    const int width = b.rect.right - b.rect.left + b.widen;
    const int gap = i + 1 < count ? buttons[i + 1].rect.left - b.rect.right : 0;
    SetWindowPos(b.window, nullptr, x, b.rect.top, width, b.rect.bottom - b.rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    x += width + gap;
  }
}

void DecorateBox(const InstallContext& context, HWND box) {
  if (context.setup.Flag(kFlagPageIcons)) {
    SendMessageW(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(context.small_icon));
    SendMessageW(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(context.large_icon));
  }
  // Button images follow the package's choice for its pages (ProductFlags2 bit 10,
  // which the reader clears on systems that cannot show them).
  const bool images = context.setup.Flag2(kFlag2ButtonImagesBit);
  BoxButton buttons[5];
  int count = 0;
  for (int id : {kBoxOk, kBoxCancel, kBoxRetry, kBoxYes, kBoxNo}) {
    HWND button = GetDlgItem(box, id);
    if (!button) continue;
    String text = BoxButtonText(context, id);
    if (!images) {
      if (!text.empty()) SetWindowTextW(button, LanguageWide(context, text).c_str());
      continue;
    }
    if (text.empty()) {
      wchar_t current[64] = L"";
      GetWindowTextW(button, current, 64);
      SetWindowTextW(button, (std::wstring(L" ") + current).c_str());
    } else {
      SetWindowTextW(button, LanguageWide(context, String(" ") + text).c_str());
    }
    HBITMAP image = ButtonImage(box, BoxButtonImage(id));
    if (!image) continue;
    SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    BITMAP info;
    GetObjectW(image, sizeof info, &info);
    BoxButton& b = buttons[count++];
    b.window = button;
    GetWindowRect(button, &b.rect);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&b.rect), 2);
    b.widen = info.bmWidth + kImageGap;
  }
  AddButtonImages(box, buttons, count);
}

LRESULT CALLBACK BoxHook(int code, WPARAM wparam, LPARAM lparam) {
  HHOOK hook = g_box_hook;
  if (code == HCBT_ACTIVATE && g_box_context) {
    g_box_hook = nullptr;
    UnhookWindowsHookEx(hook);
    const InstallContext* context = g_box_context;
    g_box_context = nullptr;
    DecorateBox(*context, reinterpret_cast<HWND>(wparam));
    return 0;
  }
  return CallNextHookEx(hook, code, wparam, lparam);
}

}  // namespace

int MessageBoxLocal(const InstallContext& context, void* owner, const String& text,
                    const String& caption, unsigned type) {
  // The box stays while the user reads it: the status line names the file it is about.
  ShowWaitingStatus();
  HWND window = static_cast<HWND>(owner);
  if (!window) window = static_cast<HWND>(context.progress_page);
  if (!window) window = static_cast<HWND>(context.installer_window);
  const String& shown_caption = caption.empty() ? context.builder_name : caption;
  // A box opened from inside another box's hook would take this one's hook over.
  if (!g_box_hook) {
    g_box_context = &context;
    g_box_hook = SetWindowsHookExA(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    if (!g_box_hook) g_box_context = nullptr;
  }
  // A language read from the right has its boxes read from the right too.
  if (RightToLeft(context)) type |= MB_RTLREADING | MB_RIGHT;
  int result;
  if (IsNtFamily()) {
    result = MessageBoxW(window, LanguageWide(context, text).c_str(),
                         LanguageWide(context, shown_caption).c_str(), type);
  } else {
    result = MessageBoxA(window, text.c_str(), shown_caption.c_str(), type);
  }
  // A box that never activated leaves its hook behind: remove it now.
  if (g_box_hook) {
    UnhookWindowsHookEx(g_box_hook);
    g_box_hook = nullptr;
    g_box_context = nullptr;
  }
  return result;
}

}  // namespace tess
