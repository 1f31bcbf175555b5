#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/install_context.h"
#include "ui/page_dialog_win32.h"
#include "ui/page_layout.h"
#include "ui/reading_order.h"
#include "ui/ui_text_win32.h"

namespace tess {
namespace {

constexpr int kFlagPageIcons = 52;
constexpr int kFlag2ButtonImagesBit = 10;
// Window property that holds a control's former window procedure. Its presence also marks the
// control as already taken over.
constexpr wchar_t kPreviousProcProperty[] = L"TessImageProc";

int ImageCount() { return kImageRetry + 1; }

// Paints a page image over the whole client area of its static control.
LRESULT CALLBACK ImageStaticProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(control, kPreviousProcProperty));
  if (message == WM_PAINT) {
    const int image = GetDlgCtrlID(control) == kIdSideImage ? kImageSide : kImageHeader;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(control, &paint);
    const BITMAPINFO* info = PageImage(image);
    if (info) {
      RECT client;
      GetClientRect(control, &client);
      const BITMAPINFOHEADER& h = info->bmiHeader;
      const int colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1 << h.biBitCount) : 0;
      const BYTE* bits = reinterpret_cast<const BYTE*>(info) + h.biSize + colors * 4;
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      // On a mirrored page the image keeps its own orientation: it fills the whole
      // control, so it is drawn unmirrored.
      const DWORD layout = GetLayout(dc);
      if (layout & LAYOUT_RTL) SetLayout(dc, 0);
      StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, h.biWidth, std::abs(h.biHeight),
                    bits, info, DIB_RGB_COLORS, SRCCOPY);
      if (layout & LAYOUT_RTL) SetLayout(dc, layout);
    }
    EndPaint(control, &paint);
    if (image == kImageHeader) {
      // The header texts lie on the band and draw with a transparent background:
      // they paint again over the fresh image.
      HWND page = GetParent(control);
      for (int id : {kIdHeaderTitle, kIdHeaderSubtitle}) {
        if (HWND text = GetDlgItem(page, id)) InvalidateRect(text, nullptr, FALSE);
      }
    }
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_NCDESTROY) {
    RemovePropW(control, kPreviousProcProperty);
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return previous ? CallWindowProcW(previous, control, message, wparam, lparam)
                  : DefWindowProcW(control, message, wparam, lparam);
}

void PaintImageInto(HWND page, int control_id) {
  HWND control = GetDlgItem(page, control_id);
  // A second call must stop here: it would store ImageStaticProc as its own predecessor, and
  // forwarding a message would then recurse without end.
  if (!control || GetPropW(control, kPreviousProcProperty)) return;
  auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ImageStaticProc)));
  SetPropW(control, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous));
}

void SetSideImageFrame(HWND page, uint8_t frame) {
  HWND control = GetDlgItem(page, kIdSideImage);
  // Frame 1 is a sunken edge and 2 a thin border; any other value leaves the control as the
  // template made it.
  if (!control || (frame != 1 && frame != 2)) return;
  if (frame == 1) {
    SetWindowLongW(control, GWL_EXSTYLE, GetWindowLongW(control, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  } else {
    SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) | WS_BORDER);
  }
  // The system caches frame data, so a changed style shows only after SWP_FRAMECHANGED. The zero
  // position and size are ignored because of the other flags.
  SetWindowPos(control, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The image is scaled and laid over the button face once, so that every button and
// every system draws it the same, with or without alpha support.
HBITMAP ScaledOverFace(const BITMAPINFO* info, int size) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // The loop below reads four bytes per pixel directly after the header, so only uncompressed
  // 32-bit images fit.
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth < 1 || size < 1) {
    return nullptr;
  }
  const int src_w = h.biWidth;
  const int src_h = std::abs(h.biHeight);
  const bool bottom_up = h.biHeight > 0;
  const auto* src = reinterpret_cast<const BYTE*>(info) + h.biSize;
  BITMAPINFO out = {};
  out.bmiHeader.biSize = sizeof out.bmiHeader;
  out.bmiHeader.biWidth = size;
  // A negative height stores the top row first, so row y of the target starts at y * size pixels.
  out.bmiHeader.biHeight = -size;
  out.bmiHeader.biPlanes = 1;
  out.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &out, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Blue, green, red: the byte order of the bitmap's pixels, so that index c means the same in
  // both.
  const int face_rgb[3] = {GetBValue(face), GetGValue(face), GetRValue(face)};
  auto* dst = static_cast<BYTE*>(bits);
  // Each target pixel averages the source pixels it covers (a box filter).
  for (int y = 0; y < size; ++y) {
    // With 16 source rows and size 10, y = 3 covers rows 4 and 5 (48 / 10 to 64 / 10). When
    // enlarging, both ends can coincide; the max then keeps one row, so n below is never 0.
    const int y0 = y * src_h / size;
    const int y1 = std::max(y0 + 1, (y + 1) * src_h / size);
    for (int x = 0; x < size; ++x) {
      const int x0 = x * src_w / size;
      const int x1 = std::max(x0 + 1, (x + 1) * src_w / size);
      long sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        // A bottom-up image stores its last row first: of 16 rows, the top one is stored row 15.
        const int row = bottom_up ? src_h - 1 - sy : sy;
        for (int sx = x0; sx < x1; ++sx) {
          const BYTE* p = src + (static_cast<size_t>(row) * src_w + sx) * 4;
          // Weighting by alpha keeps the hidden colour of transparent pixels out of the average.
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3];
          sum[3] += p[3];
        }
      }
      const long n = static_cast<long>(y1 - y0) * (x1 - x0);
      BYTE* q = dst + (static_cast<size_t>(y) * size + x) * 4;
      // For one source pixel with colour 200 and alpha 128 over a face of 240: 25600 / 255 = 100,
      // plus 240 * 127 / 255 = 119, gives 219.
      for (int c = 0; c < 3; ++c) {
        // Colour over face by the average coverage: sum[c] / 255 is the covered colour.
        q[c] = static_cast<BYTE>((sum[c] / 255 + face_rgb[c] * (255 * n - sum[3]) / 255) / n);
      }
      // The face is already mixed in, so the result is opaque and looks the same where alpha is
      // honoured.
      q[3] = 255;
    }
  }
  return bitmap;
}

}  // namespace

const BITMAPINFO* PageImage(int number) {
  static const BITMAPINFO* images[kImageRetry + 1] = {};
  static bool tried[kImageRetry + 1] = {};
  if (number < 0 || number >= ImageCount()) return nullptr;
  if (!tried[number]) {
    // Set before the attempt, so a missing or rejected resource is looked up once and then stays
    // nullptr.
    tried[number] = true;
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(number), MAKEINTRESOURCEW(2));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    const auto* info = loaded ? static_cast<const BITMAPINFO*>(LockResource(loaded)) : nullptr;
    // Rejects data too short for the header and the older, smaller header form, since callers read
    // BITMAPINFOHEADER fields. The pointer refers to the module's own data and needs no release.
    if (info && size >= sizeof(BITMAPINFOHEADER) && info->bmiHeader.biSize >= 40) {
      images[number] = info;
    }
  }
  return images[number];
}

HBITMAP ButtonImage(HWND page, int number) {
  static HBITMAP scaled[kImageRetry + 1] = {};
  static bool tried[kImageRetry + 1] = {};
  if (number < kImageForward || number > kImageRetry) return nullptr;
  if (!tried[number]) {
    tried[number] = true;
    // The first page to ask fixes the size for the run, as dialog units depend on that page's
    // font. The height serves for both sides, which makes the image square.
    RECT units = {0, 0, 10, 10};
    MapDialogRect(page, &units);
    if (const BITMAPINFO* info = PageImage(number))
      scaled[number] = ScaledOverFace(info, units.bottom);
  }
  return scaled[number];
}

// A page of a language read from the right is created mirrored: a copy of its template
// with WS_EX_LAYOUTRTL, which the page's controls inherit as they are created. Empty
// when the page reads from the left or the template cannot be read.
std::string MirroredTemplate(const InstallContext& context, HINSTANCE instance,
                             const wchar_t* name) {
  if (!RightToLeft(context)) return std::string();
  HRSRC found = FindResourceW(instance, name, MAKEINTRESOURCEW(5));  // RT_DIALOG
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  const DWORD size = found ? SizeofResource(instance, found) : 0;
  const auto* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!bytes || size < sizeof(DLGTEMPLATE)) return std::string();
  std::string copy(bytes, size);
  // DLGTEMPLATEEX begins with 1, 0xFFFF and keeps its extended style at offset 8;
  // DLGTEMPLATE keeps it at offset 4.
  WORD head[2];
  std::memcpy(head, copy.data(), sizeof head);
  const size_t at = head[0] == 1 && head[1] == 0xFFFF ? 8 : 4;
  if (copy.size() < at + sizeof(DWORD)) return std::string();
  DWORD ex_style;
  std::memcpy(&ex_style, copy.data() + at, sizeof ex_style);
  ex_style |= WS_EX_LAYOUTRTL;
  std::memcpy(copy.data() + at, &ex_style, sizeof ex_style);
  return copy;
}

INT_PTR ShowModalPage(const InstallContext& context, const char* template_name, HWND owner,
                      DLGPROC procedure, LPARAM parameter) {
  HINSTANCE instance = static_cast<HINSTANCE>(context.module);
  if (!instance) instance = GetModuleHandleW(nullptr);
  String name(template_name);
  std::wstring wide = WideFromCodePage(name, CP_ACP);
  const std::string mirrored = MirroredTemplate(context, instance, wide.c_str());
  if (!mirrored.empty()) {
    return DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(mirrored.data()),
                                   owner, procedure, parameter);
  }
  SetLastError(0);
  INT_PTR result = DialogBoxParamW(instance, wide.c_str(), owner, procedure, parameter);
  if (result == -1 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    result = DialogBoxParamA(instance, template_name, owner, procedure, parameter);
  }
  return result;
}

HWND CreateModelessPage(const InstallContext& context, const char* template_name, HWND owner,
                        DLGPROC procedure, LPARAM parameter) {
  HINSTANCE instance = static_cast<HINSTANCE>(context.module);
  if (!instance) instance = GetModuleHandleW(nullptr);
  String name(template_name);
  std::wstring wide = WideFromCodePage(name, CP_ACP);
  const std::string mirrored = MirroredTemplate(context, instance, wide.c_str());
  if (!mirrored.empty()) {
    return CreateDialogIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(mirrored.data()),
                                      owner, procedure, parameter);
  }
  HWND page = CreateDialogParamW(instance, wide.c_str(), owner, procedure, parameter);
  if (!page) page = CreateDialogParamA(instance, template_name, owner, procedure, parameter);
  return page;
}

INT_PTR HeaderTextColor(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id != kIdHeaderTitle && id != kIdHeaderSubtitle) return 0;
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  // The empty brush fills nothing behind the text, so the header image stays visible. It is a
  // stock object and needs no deletion.
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

void BeginPage(const InstallContext& context, void* page_handle, bool enable_close) {
  HWND page = static_cast<HWND>(page_handle);
  if (!page) return;
  // False leaves the command as it is; it does not disable it.
  if (enable_close) {
    EnableMenuItem(GetSystemMenu(page, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  }
  if (context.setup.Flag(kFlagPageIcons)) {
    SendMessageW(page, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(context.small_icon));
    SendMessageW(page, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(context.large_icon));
  }
  RECT r;
  GetWindowRect(page, &r);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN);
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  // A page larger than the primary screen is cut to it: 1200 wide on 1024 becomes 1024 at x = 0,
  // while 600 stays 600 at x = 212.
  const int w = std::min<int>(r.right - r.left, screen_w);
  const int h = std::min<int>(r.bottom - r.top, screen_h);
  SetWindowPos(page, nullptr, std::max(0, (screen_w - w) / 2), std::max(0, (screen_h - h) / 2), w,
               h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetPageText(const InstallContext& context, void* page_handle, int control,
                 const String& text) {
  HWND page = static_cast<HWND>(page_handle);
  if (IsWindowUnicode(page)) {
    SetDlgItemTextW(page, control, LanguageWide(context, text).c_str());
  } else {
    // An ANSI window gets the bytes unconverted, so they show in the system's code page.
    SetDlgItemTextA(page, control, text.c_str());
  }
}

void SetPageCaption(const InstallContext& context, void* page_handle, const String& text) {
  HWND page = static_cast<HWND>(page_handle);
  if (IsWindowUnicode(page)) {
    SetWindowTextW(page, LanguageWide(context, text).c_str());
  } else {
    SetWindowTextA(page, text.c_str());
  }
}

void SetButtonText(const InstallContext& context, void* page_handle, int control,
                   const String& text, int image) {
  HWND page = static_cast<HWND>(page_handle);
  if (!context.setup.Flag2(kFlag2ButtonImagesBit)) {
    SetPageText(context, page, control, text);
    return;
  }
  // The space separates text and image; it stays even if the image cannot be made.
  SetPageText(context, page, control, String(" ") + text);
  if (HBITMAP bitmap = ButtonImage(page, image)) {
    SendDlgItemMessageW(page, control, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
}

void ApplyPageLayout(const InstallContext& context, void* page_handle, int32_t style,
                     const String& page_title, const String& general_title,
                     const String& header_title) {
  HWND page = static_cast<HWND>(page_handle);
  if (!page) return;
  // With style 2 the page title moves to the subtitle line, which leaves the caption for the
  // general title.
  SetPageCaption(context, page, style == 2 ? general_title : page_title);
  if (style == 1) {
    PaintImageInto(page, kIdSideImage);
    SetSideImageFrame(page, context.window.side_image_frame);
  } else if (style == 2) {
    PaintImageInto(page, kIdHeaderBand);
    SetPageText(context, page, kIdHeaderTitle, header_title);
    SetPageText(context, page, kIdHeaderSubtitle, page_title);
  }
  InvalidateRect(page, nullptr, TRUE);
}

}  // namespace tess
