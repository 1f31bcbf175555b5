#include "tests/driver/icon_kind.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tess::driver {
namespace {

// The system icons a message box can show, by resource number (IDI_HAND and so on).
struct Candidate {
  WORD resource;
  const char* kind;
};

constexpr Candidate kCandidates[] = {
    {32513, "error"},
    {32514, "question"},
    {32515, "warning"},
    {32516, "information"},
};

// A 32-bit top-down bitmap and a memory DC selected into it.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels_ = static_cast<uint32_t*>(bits);
    if (bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return pixels_ != nullptr; }
  HDC dc() const { return dc_; }
  uint32_t pixel(int x, int y) const { return pixels_[y * width_ + x] & 0xFFFFFF; }
  void Fill(uint32_t rgb) {
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) pixels_[i] = rgb;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* pixels_ = nullptr;
};

bool Close(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int da = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(da) > 24) return false;
  }
  return true;
}

// Pixels of `shot` that differ from `icon` drawn on the shot's own background.
int Mismatches(const Canvas& shot, HICON icon, Canvas& work) {
  work.Fill(shot.pixel(0, 0));
  DrawIconEx(work.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  GdiFlush();
  int count = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (!Close(shot.pixel(x, y), work.pixel(x, y))) ++count;
    }
  }
  return count;
}

bool Uniform(const Canvas& shot) {
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (!Close(shot.pixel(x, y), shot.pixel(0, 0))) return false;
    }
  }
  return true;
}

// What one look at the screen found.
constexpr const char* kNotPainted = "";
constexpr const char* kNoMatch = "unknown";

// One look at the screen: the kind that matches clearly, kNoMatch when none does, or
// kNotPainted when the control shows nothing yet.
const char* MatchOnce(HWND icon_control) {
  RECT rect;
  if (!GetWindowRect(icon_control, &rect)) return kNoMatch;
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || width > 256 || height > 256) return kNoMatch;

  Canvas shot(width, height);
  Canvas work(width, height);
  if (!shot.ok() || !work.ok()) return kNoMatch;
  HDC screen = GetDC(nullptr);
  BOOL copied = BitBlt(shot.dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  if (!copied || Uniform(shot)) return kNotPainted;

  const char* best = nullptr;
  int best_count = width * height;
  int second_count = width * height;
  for (const Candidate& c : kCandidates) {
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(c.resource));
    if (!icon) continue;
    int count = Mismatches(shot, icon, work);
    if (count < best_count) {
      second_count = best_count;
      best_count = count;
      best = c.kind;
    } else if (count < second_count) {
      second_count = count;
    }
  }
  // A clear match: almost every pixel agrees, and clearly better than the runner-up.
  int pixels = width * height;
  if (best && best_count * 20 <= pixels && best_count * 3 < second_count) return best;
  return kNoMatch;
}

// An icon caught half drawn does not match yet; an icon of its own never will, and
// gets this much longer before it counts as one.
constexpr DWORD kSettleMs = 300;

}  // namespace

const char* IconKind(HWND icon_control, DWORD wait_ms) {
  if (!icon_control || !IsWindowVisible(icon_control)) return "none";
  // The handle means nothing here, but whether there is one does: a box without an
  // icon keeps an empty icon control.
  DWORD_PTR handle = 0;
  if (SendMessageTimeoutW(icon_control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &handle) &&
      handle == 0) {
    return "none";
  }
  DWORD start = GetTickCount();
  DWORD first_unmatched = 0;
  bool unmatched = false;
  for (;;) {
    const char* kind = MatchOnce(icon_control);
    DWORD now = GetTickCount();
    if (kind != kNotPainted && kind != kNoMatch) return kind;
    if (kind == kNoMatch && !unmatched) {
      unmatched = true;
      first_unmatched = now;
    }
    if (unmatched && now - first_unmatched >= kSettleMs) return "unknown";
    if (now - start >= wait_ms) return "unknown";
    Sleep(20);  // polling the screen until the box is painted, within the limit
  }
}

}  // namespace tess::driver
