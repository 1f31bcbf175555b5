#include <windows.h>

#include "core/wide_text.h"
#include "engine/install_context.h"
#include "ui/installer_window.h"

namespace tess {
namespace {

constexpr wchar_t kWindowClass[] = L"TessellonSetupWindow";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void CreateInstallerWindow(InstallContext& context, const String& title) {
  HINSTANCE instance = static_cast<HINSTANCE>(context.module);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = static_cast<HICON>(context.large_icon);
  window_class.hIconSm = static_cast<HICON>(context.small_icon);
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
  HWND window = CreateWindowExW(0, kWindowClass, ToWideText(title).c_str(),
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                instance, nullptr);
  if (!window) return;
  context.installer_window = window;
  ShowWindow(window, context.start_minimized ? SW_SHOWMINIMIZED : SW_SHOWMAXIMIZED);
  UpdateWindow(window);
}

void SetInstallerWindowTitle(InstallContext& context, const String& title) {
  HWND window = static_cast<HWND>(context.installer_window);
  if (!window) return;
  SetWindowTextW(window, ToWideText(title).c_str());
  InvalidateRect(window, nullptr, TRUE);
}

}  // namespace tess
