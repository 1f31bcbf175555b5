#include <windows.h>

#include <map>

#include "core/fatal.h"
#include "core/system_error.h"
#include "engine/install_context.h"
#include "system/dll_loading.h"
#include "ui/background_bitmap.h"
#include "ui/banner_text.h"
#include "ui/installer_window.h"
#include "ui/reading_order.h"
#include "ui/ui_text_win32.h"

namespace tess {
namespace {

constexpr wchar_t kWindowClassW[] = L"DUD Window Class";
// Both classes have one name, so if the wide class is registered, registering this one reports
// that it already exists. CreateInstallerWindow accepts that error.
constexpr char kWindowClassA[] = "DUD Window Class";

// Set before the window is created, because messages arrive during creation. It is not owned, and
// the context must outlive the window. While it is null, messages get default handling.
const InstallContext* g_context = nullptr;

// Red is in the low byte and blue in the third. The top byte is cleared because GDI reads a
// COLORREF with certain values there as a palette reference, not as a plain colour.
COLORREF Color(uint32_t value) { return static_cast<COLORREF>(value & 0x00FFFFFF); }

using GradientFillFunction = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// GradientFill lives in msimg32.dll, which older systems may lack: looked up once.
GradientFillFunction GradientFillOnce() {
  static bool looked = false;
  static GradientFillFunction function = nullptr;
  if (!looked) {
    // Set before the attempt, so a missing library or function is remembered too and not looked up
    // at each repaint. The library stays loaded because the kept pointer leads into it.
    looked = true;
    if (HMODULE dll = LoadSystemLibrary(L"msimg32.dll")) {
      function = reinterpret_cast<GradientFillFunction>(
          reinterpret_cast<void*>(GetProcAddress(dll, "GradientFill")));
    }
  }
  return function;
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// The window's scale: its monitor's DPI where the system tells it (Windows 10 1607 and
// later, for a per-monitor aware program), else the DC's, which is the system's.
int WindowDpi(HWND window, HDC dc) {
  static bool looked = false;
  static GetDpiForWindowFunction function = nullptr;
  if (!looked) {
    looked = true;
    if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
      function = reinterpret_cast<GetDpiForWindowFunction>(
          reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
    }
  }
  const UINT dpi = function ? function(window) : 0;
  return dpi ? static_cast<int>(dpi) : GetDeviceCaps(dc, LOGPIXELSY);
}

// WM_DPICHANGED, which older headers lack.
constexpr UINT kDpiChanged = 0x02E0;

void FillSolid(HDC dc, const RECT& r, uint32_t color) {
  HBRUSH brush = CreateSolidBrush(Color(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Uses GradientFill when it is there and succeeds, otherwise draws solid bands from top to bottom.
void PaintGradient(HDC dc, const RECT& client, uint32_t top, uint32_t bottom) {
  if (GradientFillFunction fill = GradientFillOnce()) {
    auto vertex = [](LONG x, LONG y, uint32_t c) {
      TRIVERTEX v;
      v.x = x;
      v.y = y;
      // GradientFill takes 16-bit channels, so each 8-bit value moves to the high byte: 0x80
      // becomes 0x8000.
      v.Red = static_cast<COLOR16>((c & 0xFF) << 8);
      v.Green = static_cast<COLOR16>(((c >> 8) & 0xFF) << 8);
      v.Blue = static_cast<COLOR16>(((c >> 16) & 0xFF) << 8);
      v.Alpha = 0;
      return v;
    };
    TRIVERTEX vertices[2] = {vertex(client.left, client.top, top),
                             vertex(client.right, client.bottom, bottom)};
    // These are indexes into vertices: the upper left corner is entry 0, the lower right entry 1.
    GRADIENT_RECT rect = {0, 1};
    if (fill(dc, vertices, 2, &rect, 1, GRADIENT_FILL_RECT_V)) return;
  }
  // Band positions count from 0, so the client area's top is added to each.
  for (const ColorBand& band : GradientBands(top, bottom, client.bottom - client.top)) {
    RECT r = {client.left, client.top + band.top, client.right,
              client.top + band.top + band.height};
    FillSolid(dc, r, band.color);
  }
}

// Draws the whole picture into the given rectangle. The rop decides how its pixels join those
// already there, which lets PaintPicture combine mask and picture.
void Stretch(HDC dc, const PixelRect& to, const BackgroundBitmap& bitmap, const String& block,
             DWORD rop) {
  const auto* info = reinterpret_cast<const BITMAPINFO*>(block.c_str());
  // block is the picture or its copy with the transparent entry black: same layout.
  const uint8_t* bits = block.bytes() + bitmap.pixel_offset();
  StretchDIBits(dc, to.left, to.top, to.width, to.height, 0, 0, bitmap.width(), bitmap.height(),
                bits, info, DIB_RGB_COLORS, rop);
}

void PaintPicture(HDC dc, const RECT& client, const WindowSettings& s) {
  const BackgroundBitmap& bitmap = s.bitmap;
  // Without a picture or with a size of zero or less, the background stays as painted.
  if (bitmap.empty() || s.bitmap_size <= 0) return;
  const int32_t width = client.right - client.left;
  const int32_t height = client.bottom - client.top;
  if (s.stretch_mode == 3) {
    // Tiles keep the picture's own size: with a width of 100, column 2 starts 200 pixels from the
    // left edge. This branch copies every pixel and does not use the transparent entry.
    const TileGrid grid = TilesFor(width, height, bitmap.width(), bitmap.height());
    for (int32_t row = 0; row < grid.rows; ++row) {
      for (int32_t column = 0; column < grid.columns; ++column) {
        Stretch(dc,
                {client.left + column * bitmap.width(), client.top + row * bitmap.height(),
                 bitmap.width(), bitmap.height()},
                bitmap, bitmap.block(), SRCCOPY);
      }
    }
    return;
  }
  PixelRect to =
      PictureRect(width, height, s.bitmap_size, s.stretch_mode, bitmap.width(), bitmap.height());
  // PictureRect is given only sizes, so its place is moved to the client area's origin.
  to.left += client.left;
  to.top += client.top;
  // This mode drops surplus rows and columns when shrinking and does not blend them. Blending
  // would make colours that are in neither the mask nor the picture and spoil the transparent
  // edges.
  SetStretchBltMode(dc, COLORONCOLOR);
  if (bitmap.HasTransparency()) {
    // Made once per picture and kept: the mask, and the picture with its transparent
    // entry black, drawn with AND then OR over the background.
    static const BackgroundBitmap* made_for = nullptr;
    static int32_t made_index = -1;
    static String mask;
    static String picture;
    // The bitmap is part of the settings, so its address can stay the same when its contents
    // change. The transparent index and the block's length are therefore compared as well.
    if (made_for != &bitmap || made_index != bitmap.transparent_index ||
        picture.length() != bitmap.block().length()) {
      made_for = &bitmap;
      made_index = bitmap.transparent_index;
      mask = bitmap.TransparencyMask();
      picture = bitmap.WithTransparentBlack();
    }
    const auto* mask_info = reinterpret_cast<const BITMAPINFO*>(mask.c_str());
    // Where the mask is white, AND keeps the background and OR with black leaves it. Where it is
    // black, AND clears the pixel and OR puts in the picture's colour. The order matters, and the
    // mask's pixels must begin 48 bytes into its block.
    StretchDIBits(dc, to.left, to.top, to.width, to.height, 0, 0, bitmap.width(), bitmap.height(),
                  mask.bytes() + 48, mask_info, DIB_RGB_COLORS, SRCAND);
    Stretch(dc, to, bitmap, picture, SRCPAINT);
    return;
  }
  Stretch(dc, to, bitmap, bitmap.block(), SRCCOPY);
}

void PaintBackground(HDC dc, HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const WindowSettings& s = g_context->window;
  // Equal colours need no gradient, so one fill does for both cases.
  if (s.one_color || s.top_color == s.bottom_color) {
    FillSolid(dc, client, s.top_color);
  } else {
    PaintGradient(dc, client, s.top_color, s.bottom_color);
  }
  // Comes last, since the fill covers the whole client area.
  PaintPicture(dc, client, s);
}

// One line of banner text, wide when the text converted, else 8-bit.
struct BannerLine {
  std::wstring wide;
  String narrow;
  SIZE size = {0, 0};
};

// Stores the line's size for the font now selected in dc. The form measured must be the one drawn
// later, or the alignment would be off.
void Measure(HDC dc, BannerLine& line, bool wide) {
  if (wide) {
    GetTextExtentPoint32W(dc, line.wide.c_str(), static_cast<int>(line.wide.size()), &line.size);
  } else {
    GetTextExtentPoint32A(dc, line.narrow.c_str(), line.narrow.length(), &line.size);
  }
}

void DrawBannerText(HDC dc, HWND window, const String& text, const String& font_list, double points,
                    uint32_t color, uint8_t position, int shadow) {
  if (text.empty() || position == 0) return;
  RECT client;
  GetClientRect(window, &client);
  const int32_t client_w = client.right - client.left;
  const int32_t client_h = client.bottom - client.top;
  const int32_t margin_x = client_w / 200;
  const int32_t margin_y = client_h / 400;
  const String face = ChooseFontFace(font_list, IsFontInstalled);

  Array<String> parts = SplitBannerLines(text);
  Vector<BannerLine> lines;
  bool wide = true;
  for (const String& part : parts) {
    BannerLine line;
    line.narrow = part;
    line.wide = LanguageWide(*g_context, part);
    if (line.wide.empty() && !part.empty()) wide = false;
    lines.Add(std::move(line));
  }

  const int dpi = WindowDpi(window, dc);
  std::wstring wide_face = WideFromCodePage(face, CP_ACP);
  HFONT font = nullptr;
  int32_t text_h = 0;
  int32_t font_h = 0;
  // Lower the size one point at a time until the widest line fits; at 6 points or
  // below the font is taken as it is. The start is held to a sane size, so this ends.
  for (double s = points;; s -= 1) {
    font_h = static_cast<int32_t>(dpi * s / 72);
    font = CreateFontW(font_h, 0, 0, 0, 900, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, wide_face.c_str());
    HGDIOBJ previous = SelectObject(dc, font);
    int32_t widest = 0;
    text_h = 0;
    for (int32_t i = 0; i < lines.Count(); ++i) {
      Measure(dc, lines[i], wide);
      widest = std::max<int32_t>(widest, lines[i].size.cx);
      text_h += lines[i].size.cy;
    }
    SelectObject(dc, previous);
    if (s <= 6 || widest + margin_x + shadow < client_w) break;
    DeleteObject(font);
  }

  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // A language read from the right reads so and stands mirrored: a title on the left
  // moves to the right.
  const bool right_to_left = RightToLeft(*g_context);
  const UINT align = GetTextAlign(dc);
  if (right_to_left) SetTextAlign(dc, align | TA_RTLREADING);
  const int32_t top = BannerAtBottom(position) ? client_h - text_h - margin_y - shadow : margin_y;
  const int32_t drawing_w = client_w - 2 * (shadow + margin_x);
  auto draw = [&](int32_t dx, int32_t dy, COLORREF c) {
    SetTextColor(dc, c);
    int32_t y = top + dy;
    for (int32_t i = 0; i < lines.Count(); ++i) {
      const BannerLine& line = lines[i];
      int32_t x = margin_x + BannerLineLeft(position, drawing_w, line.size.cx);
      if (right_to_left) x = client_w - x - line.size.cx;
      x += dx;
      if (wide) {
        TextOutW(dc, x, y, line.wide.c_str(), static_cast<int>(line.wide.size()));
      } else {
        TextOutA(dc, x, y, line.narrow.c_str(), line.narrow.length());
      }
      y += line.size.cy > 0 ? line.size.cy : font_h;
    }
  };
  if (g_context->window.title_shadow != 0) draw(shadow, shadow, RGB(0, 0, 0));
  draw(0, 0, Color(color));
  SetTextAlign(dc, align);
  SelectObject(dc, previous);
  DeleteObject(font);
}

void PaintBanners(HWND window) {
  // BeginPaint sends WM_ERASEBKGND if an erase is pending, so the background is there before the
  // text. With EndPaint it also marks the area as painted; without them WM_PAINT would keep
  // coming.
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const WindowSettings& s = g_context->window;
  // The display title wins; the alternative title is used only when that is empty.
  const String& title = s.display_title.empty() ? s.alternative_title : s.display_title;
  DrawBannerText(dc, window, title, s.title_font, StartingPointSize(26, s.title_size),
                 s.title_color, s.title_position, s.title_shadow);
  DrawBannerText(dc, window, s.copyright_text, s.copyright_font,
                 StartingPointSize(16, s.copyright_size), s.copyright_color, s.copyright_position,
                 0);
  EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kDpiChanged) {
    // Moved to a monitor of another scale: take the rectangle the system suggests, and
    // paint again, with the banner fonts made for the new scale.
    const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
    return 0;
  }
  if (g_context) {
    if (message == WM_ERASEBKGND) {
      PaintBackground(reinterpret_cast<HDC>(wparam), window);
      return 1;
    }
    if (message == WM_PAINT) {
      PaintBanners(window);
      return 0;
    }
  }
  return IsWindowUnicode(window) ? DefWindowProcW(window, message, wparam, lparam)
                                 : DefWindowProcA(window, message, wparam, lparam);
}

int CALLBACK CountFont(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // One match is enough, and returning 0 ends the enumeration.
  return 0;
}

String WindowCaption(const WindowSettings& s) {
  return s.taskbar_text.empty() ? s.alternative_title : s.taskbar_text;
}

}  // namespace

// Asks Windows once for each cache key and keeps the answer, found or not. A font installed later
// in the run is therefore not noticed once its name was asked for.
bool IsFontInstalled(const String& name) {
  if (name.empty()) return false;
  static std::map<std::string, bool> cache;
  const String key = FontCacheKey(name);
  auto known = cache.find(key.str());
  if (known != cache.end()) return known->second;
  LOGFONTA font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  // The copy is cut to 31 characters and a null, the most lfFaceName can hold.
  lstrcpynA(font.lfFaceName, key.c_str(), LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &font, CountFont, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  cache[key.str()] = found;
  return found;
}

void CreateInstallerWindow(InstallContext& context) {
  g_context = &context;
  WindowSettings& s = context.window;
  HINSTANCE instance = static_cast<HINSTANCE>(context.module);
  RECT rect = {0, 0, 1, 1};
  // If the work area cannot be read, the window is maximised instead, and the setting is changed
  // to say so.
  if (!s.maximized && !SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0)) s.maximized = true;
  // The size is only a placeholder here, as SW_SHOWMAXIMIZED sets the real one below.
  if (s.maximized) rect = {0, 0, 1, 1};
  const DWORD style = WS_POPUP | (context.start_minimized ? WS_MINIMIZE : 0);
  HWND parent = nullptr;
  const String caption = WindowCaption(s);

  HWND window = nullptr;
  std::wstring wide_caption = LanguageWide(context, caption);
  // An empty result for a caption that is not empty means it did not convert. The 8-bit window
  // below then takes the caption as it is.
  if (caption.empty() || !wide_caption.empty()) {
    static ATOM wide_class = 0;
    if (!wide_class) {
      WNDCLASSW c = {};
      c.style = CS_HREDRAW | CS_VREDRAW;
      c.lpfnWndProc = WindowProc;
      c.hInstance = instance;
      c.lpszClassName = kWindowClassW;
      wide_class = RegisterClassW(&c);
    }
    if (wide_class) {
      window = CreateWindowExW(0, kWindowClassW, wide_caption.c_str(), style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                               instance, nullptr);
    }
  }
  // Reached when the caption did not convert, or when the wide class or window could not be made.
  if (!window) {
    WNDCLASSA c = {};
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = WindowProc;
    c.hInstance = instance;
    c.lpszClassName = kWindowClassA;
    if (RegisterClassA(&c) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
      window = CreateWindowExA(0, kWindowClassA, caption.c_str(), style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                               instance, nullptr);
    }
  }
  if (!window) {
    // Read at once, before another call can replace the error code.
    const DWORD error = GetLastError();
    FatalPrintf(
        "Failed to create the installer's window.  Please reboot your machine and try "
        "again.\r\n\r\nError code %d: %s",
        static_cast<int>(error), SystemErrorText(error).c_str());
  }
  // Stored before the window is shown, so code that finds it through the context can use it from
  // then on.
  context.installer_window = window;
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, s.maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  // Minimised after being shown, so that restoring it brings back the full size.
  if (context.start_minimized) ShowWindow(window, SW_MINIMIZE);
  SetForegroundWindow(window);
  SetActiveWindow(window);
  InvalidateRect(window, nullptr, TRUE);
}

void SetInstallerWindowTitle(InstallContext& context, const String& title) {
  context.window.alternative_title = title;
  HWND window = static_cast<HWND>(context.installer_window);
  // Without a window the title is only stored; CreateInstallerWindow takes its caption from the
  // same settings.
  if (!window) return;
  // A taskbar text that is set still wins over the new title in the caption.
  const String caption = WindowCaption(context.window);
  if (IsWindowUnicode(window)) {
    SetWindowTextW(window, LanguageWide(context, caption).c_str());
  } else {
    SetWindowTextA(window, caption.c_str());
  }
  // The title is also painted on the background, so the old one has to be erased and all of it
  // drawn again.
  InvalidateRect(window, nullptr, TRUE);
}

void RefreshInstallerWindow(InstallContext& context) {
  if (HWND window = static_cast<HWND>(context.installer_window)) {
    InvalidateRect(window, nullptr, TRUE);
  }
}

void BringInstallerWindowForward(InstallContext& context) {
  if (HWND window = static_cast<HWND>(context.installer_window)) SetForegroundWindow(window);
}

}  // namespace tess
