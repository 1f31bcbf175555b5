// Finding, reading and operating the windows of other processes in the same prefix.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace tess::driver {

// Which top-level window to wait for; empty fields match anything.
struct WindowQuery {
  DWORD process_id = 0;
  std::optional<std::wstring> caption;
  std::optional<std::wstring> class_name;
  std::vector<HWND> skip;  // windows already seen, passed over
};

// The text of a window of any process (WM_GETTEXT, which the system carries across
// processes; GetWindowText would not ask an edit control of another process).
std::wstring WindowText(HWND window);
std::wstring WindowClass(HWND window);

// Visible top-level windows matching the query, topmost first.
std::vector<HWND> FindWindows(const WindowQuery& query);

// The caption, class, owning process, icon kind and every control (id, class, text,
// state, list entries) of a top-level window, as one JSON object.
std::string DescribeWindow(HWND window);
// Only the named controls of a window, as DescribeWindow describes each (a short read
// that asks the window's process a few questions instead of dozens).
std::string DescribeControls(HWND window, const std::vector<int>& ids);

// The child control that `spec` names: a number is a control id, a text is the
// control's text (an "&" mnemonic marker ignored). Nothing when none matches.
struct ControlSpec {
  std::optional<int> id;
  std::wstring text;
};
HWND FindControl(HWND window, const ControlSpec& spec);

// Returns the tests' answer for each action: empty on success, else the reason.
std::string PressButton(HWND control);
std::string TypeText(HWND control, const std::wstring& text);
std::string SetTicked(HWND control, bool ticked);
// `entry` is the entry's exact text, or its index when `index` is set.
std::string SelectEntry(HWND control, const std::wstring& entry, std::optional<int> index);

}  // namespace tess::driver
