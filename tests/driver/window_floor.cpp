// A reference for the engine's fixed cost under Wine: a program that starts as the
// engine does (a static GUI executable with common controls 6), optionally shows a
// window of the progress page's size with a themed progress bar, writes one 64 KiB
// file and ends. What the engine takes beyond it is its own.
//
//   tess-window-floor.exe MODE FILE
//
// MODE: "none" (no window), "window" (the window with its bar, shown and painted) or
// "bar" (the same, and the bar moved to three positions, one dispatch each).
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>
#include <shellapi.h>

namespace {

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

HWND ShowWindowWithBar(HINSTANCE instance, HWND* bar) {
  InitCommonControls();
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"TessWindowFloor";
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, L"TessWindowFloor", L"Floor", WS_OVERLAPPEDWINDOW, 284, 278, 456,
                                211, nullptr, nullptr, instance, nullptr);
  *bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 10, 79, 430, 17, window,
                         nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  Pump();
  return window;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(command_line, &argc);
  if (!argv || argc != 2) return 2;
  const bool window = lstrcmpW(argv[0], L"none") != 0;
  HWND main_window = nullptr;
  if (window) {
    HWND bar = nullptr;
    main_window = ShowWindowWithBar(instance, &bar);
    if (lstrcmpW(argv[0], L"bar") == 0) {
      static const int kPositions[] = {2, 21, 27};
      for (int position : kPositions) {
        PostMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        Pump();
      }
    }
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  static char data[65536];
  DWORD written = 0;
  const bool ok = WriteFile(file, data, sizeof(data), &written, nullptr) && written == sizeof(data);
  CloseHandle(file);
  if (main_window) {
    DestroyWindow(main_window);
    Pump();
  }
  return ok ? 0 : 1;
}
