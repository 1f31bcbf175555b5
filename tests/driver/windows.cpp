#include "tests/driver/windows.h"

// After windows.h, which it builds on.
#include <commctrl.h>

#include <cstdint>
#include <string>

#include "tests/driver/icon_kind.h"
#include "tests/driver/json.h"

namespace tess::driver {
namespace {

// A hung target must not hang the driver; every message to another process has a limit.
constexpr UINT kMessageLimitMs = 5000;

// Returns the target's answer, or 0 when the send fails or times out. As 0 is also a valid answer,
// callers that must tell the two apart pass ok.
LRESULT SendWithLimit(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool* ok = nullptr) {
  DWORD_PTR result = 0;
  LRESULT sent = SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                     kMessageLimitMs, &result);
  if (ok) *ok = sent != 0;
  return static_cast<LRESULT>(result);
}

// Drops the ampersands that mark shortcut letters, so "&Save && Exit" becomes "Save & Exit". One
// at the very end has no letter to mark and stays.
std::wstring WithoutMnemonic(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) {
      out.push_back(text[++i]);  // "&&" is a literal ampersand
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

// EnumChildWindows also goes down into children of children, so controls inside nested panes and
// dialog pages are in the list.
std::vector<HWND> Children(HWND window) {
  std::vector<HWND> out;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&out));
  return out;
}

// EnumWindows hands its callback a single LPARAM; this carries the query in and the matches out.
struct WindowSearch {
  const WindowQuery* query;
  std::vector<HWND> found;
};

bool IsClass(HWND window, const wchar_t* name) {
  return lstrcmpiW(WindowClass(window).c_str(), name) == 0;
}

LONG Style(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

bool IsIconStatic(HWND window) {
  // The static's type is a number in the low style bits, not a flag, so it must be masked out and
  // compared whole.
  return IsClass(window, L"Static") && (Style(window) & SS_TYPEMASK) == SS_ICON;
}

// Check boxes and radio buttons: the button kinds that have a ticked state.
bool HasCheckState(HWND button) {
  switch (Style(button) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

// List boxes and combo boxes answer the same questions under different message numbers. These
// tables let one code path serve both; the initializers must keep the order of the fields.
struct ListMessages {
  UINT count, text_length, text, current, find_exact, set_current;
  WORD selection_changed;
};
constexpr ListMessages kListBox = {LB_GETCOUNT,        LB_GETTEXTLEN, LB_GETTEXT,   LB_GETCURSEL,
                                   LB_FINDSTRINGEXACT, LB_SETCURSEL,  LBN_SELCHANGE};
constexpr ListMessages kComboBox = {CB_GETCOUNT,        CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL,
                                    CB_FINDSTRINGEXACT, CB_SETCURSEL,    CBN_SELCHANGE};

const ListMessages* ListKind(HWND control) {
  if (IsClass(control, L"ListBox")) return &kListBox;
  if (IsClass(control, L"ComboBox")) return &kComboBox;
  return nullptr;
}

std::vector<std::wstring> ListEntries(HWND control, const ListMessages& m) {
  std::vector<std::wstring> entries;
  LRESULT count = SendWithLimit(control, m.count, 0, 0);
  // A failed count arrives as 0 or negative and gives an empty list. The upper bound keeps a huge
  // list from holding the driver too long.
  for (LRESULT i = 0; i < count && i < 10000; ++i) {
    LRESULT length = SendWithLimit(control, m.text_length, static_cast<WPARAM>(i), 0);
    if (length < 0) length = 0;
    // The length excludes the terminator, which the control writes too, hence one more character.
    // An error length counts as 0.
    std::wstring entry(static_cast<size_t>(length) + 1, L'\0');
    LRESULT got = SendWithLimit(control, m.text, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(got > 0 ? static_cast<size_t>(got) : 0);
    entries.push_back(entry);
  }
  return entries;
}

std::string DescribeControl(HWND control) {
  JsonObject o;
  o.Add("hwnd", static_cast<int64_t>(reinterpret_cast<uintptr_t>(control)));
  o.Add("id", static_cast<int64_t>(GetDlgCtrlID(control) & 0xFFFF));
  o.Add("class", WindowClass(control));
  o.Add("text", WindowText(control));
  o.Add("visible", IsWindowVisible(control) != FALSE);
  o.Add("enabled", IsWindowEnabled(control) != FALSE);
  o.Add("style", static_cast<int64_t>(static_cast<uint32_t>(Style(control))));
  o.Add("ex_style",
        static_cast<int64_t>(static_cast<uint32_t>(GetWindowLongW(control, GWL_EXSTYLE))));
  // Where the control lies in its parent's client area, in pixels: x, y, width, height.
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  o.AddRaw("rect", "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                       std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top) +
                       "]");
  if (IsClass(control, L"Button") && HasCheckState(control)) {
    o.Add("checked", static_cast<int64_t>(SendWithLimit(control, BM_GETCHECK, 0, 0)));
  }
  if (IsClass(control, L"msctls_progress32")) {
    o.Add("position", static_cast<int64_t>(SendWithLimit(control, PBM_GETPOS, 0, 0)));
  }
  if (const ListMessages* m = ListKind(control)) {
    o.AddStrings("items", ListEntries(control, *m));
    o.Add("selected", static_cast<int64_t>(SendWithLimit(control, m->current, 0, 0)));
  }
  return o.Finish();
}

// Tells the control's parent what a user's choice would have told it.
void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  // WM_COMMAND carries the control id in the low word and the notification code in the high word,
  // with the control's handle in lparam.
  WPARAM wparam = MAKEWPARAM(GetDlgCtrlID(control) & 0xFFFF, code);
  SendWithLimit(parent, WM_COMMAND, wparam, reinterpret_cast<LPARAM>(control));
}

}  // namespace

// Asks with WM_GETTEXT because GetWindowTextW does not fetch the text of a control in another
// process. A window that is hung or has no text gives an empty string.
std::wstring WindowText(HWND window) {
  bool ok = false;
  LRESULT length = SendWithLimit(window, WM_GETTEXTLENGTH, 0, 0, &ok);
  if (!ok || length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  LRESULT got =
      SendWithLimit(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::wstring WindowClass(HWND window) {
  wchar_t name[256];
  int n = GetClassNameW(window, name, 256);
  return std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0);
}

namespace {

// Returns TRUE even after a match, so enumeration goes on and collects all of them. The caption is
// compared after process and class because reading it sends messages to the window, which can be
// slow if it hangs.
BOOL CALLBACK CollectMatchingWindow(HWND window, LPARAM param) {
  WindowSearch& s = *reinterpret_cast<WindowSearch*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Process id 0 in the query means any process; an unset class or caption likewise matches
  // everything.
  if (s.query->process_id && pid != s.query->process_id) return TRUE;
  if (s.query->class_name && WindowClass(window) != *s.query->class_name) return TRUE;
  if (s.query->caption && WindowText(window) != *s.query->caption) return TRUE;
  for (HWND skipped : s.query->skip) {
    if (skipped == window) return TRUE;
  }
  s.found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> FindWindows(const WindowQuery& query) {
  WindowSearch search{&query, {}};
  EnumWindows(CollectMatchingWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string DescribeControls(HWND window, const std::vector<int>& ids) {
  std::vector<std::string> controls;
  for (int id : ids) {
    HWND control = GetDlgItem(window, id);
    if (control) controls.push_back(DescribeControl(control));
  }
  return JsonArray(controls);
}

std::string DescribeWindow(HWND window) {
  JsonObject o;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  o.Add("hwnd", static_cast<int64_t>(reinterpret_cast<uintptr_t>(window)));
  o.Add("pid", static_cast<int64_t>(pid));
  o.Add("caption", WindowText(window));
  o.Add("class", WindowClass(window));
  // The window's own extended style: WS_EX_LAYOUTRTL tells a mirrored page.
  o.Add("ex_style",
        static_cast<int64_t>(static_cast<uint32_t>(GetWindowLongW(window, GWL_EXSTYLE))));
  RECT client;
  GetClientRect(window, &client);
  o.AddRaw("client",
           "[" + std::to_string(client.right) + "," + std::to_string(client.bottom) + "]");
  // A dialog's default push button (0: none).
  LRESULT default_id = SendWithLimit(window, DM_GETDEFID, 0, 0);
  o.Add("default_id",
        static_cast<int64_t>(HIWORD(default_id) == DC_HASDEFID ? LOWORD(default_id) : 0));

  std::vector<std::string> controls;
  HWND icon = nullptr;
  for (HWND child : Children(window)) {
    controls.push_back(DescribeControl(child));
    if (!icon && IsIconStatic(child)) icon = child;
  }
  o.Add("icon", IconKind(icon, 2000));
  o.AddRaw("controls", JsonArray(controls));
  return o.Finish();
}

// Returns the first match in enumeration order, so with duplicate ids or texts the later controls
// are not reached. A given id takes precedence over the text.
HWND FindControl(HWND window, const ControlSpec& spec) {
  for (HWND child : Children(window)) {
    if (spec.id) {
      // Comparing 16 bits lets -1 and 65535 name the same control, in line with the ids
      // DescribeControl reports.
      if ((GetDlgCtrlID(child) & 0xFFFF) == (*spec.id & 0xFFFF)) return child;
    } else {
      std::wstring text = WindowText(child);
      // Either form is accepted: "&Next" and "Next" both find a button labelled "&Next".
      if (text == spec.text || WithoutMnemonic(text) == spec.text) return child;
    }
  }
  return nullptr;
}

std::string PressButton(HWND control) {
  if (!IsClass(control, L"Button")) return "not a button";
  if (!IsWindowEnabled(control)) return "button is disabled";
  // Not waited for: a press may start long work or a modal loop (a question box) in
  // the target. The empty message queued behind it comes back once the click has been
  // handled or a modal loop has started, or at once when the click closed the window.
  if (!SendNotifyMessageW(control, BM_CLICK, 0, 0)) return "the button is gone";
  SendWithLimit(control, WM_NULL, 0, 0);
  return std::string();
}

std::string TypeText(HWND control, const std::wstring& text) {
  if (!IsClass(control, L"Edit")) return "not an edit control";
  bool ok = false;
  // The system copies the text of WM_SETTEXT into the target process, so a pointer from this
  // process can be passed.
  SendWithLimit(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &ok);
  if (!ok) return "the edit control did not answer";
  // An edit tells its parent of a change made by WM_SETTEXT itself only when it is a
  // single-line edit; a multi-line edit's parent hears of it here.
  if (Style(control) & ES_MULTILINE) NotifyParent(control, EN_CHANGE);
  return std::string();
}

std::string SetTicked(HWND control, bool ticked) {
  if (!IsClass(control, L"Button") || !HasCheckState(control)) {
    return "not a check box or radio button";
  }
  if (!IsWindowEnabled(control)) return "button is disabled";
  // An indeterminate three-state box counts as not ticked.
  bool now = SendWithLimit(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (now == ticked) return std::string();
  if (!ticked && (Style(control) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
    return "a radio button is cleared by ticking another";
  }
  // A click, as a user's: the button changes its state and notifies its parent.
  bool ok = false;
  // Waited for, unlike the press in PressButton, because the state is read back next and must be
  // the one after the click.
  SendWithLimit(control, BM_CLICK, 0, 0, &ok);
  if (!ok) return "the button did not answer";
  // A click need not lead to the wanted state. An automatic three-state box goes from
  // indeterminate to unchecked, so ticking it from there ends in the error below.
  bool after = SendWithLimit(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (after != ticked) return "the click did not change the state";
  return std::string();
}

std::string SelectEntry(HWND control, const std::wstring& entry, std::optional<int> index) {
  const ListMessages* m = ListKind(control);
  if (!m) return "not a list box or combo box";
  if (!IsWindowEnabled(control)) return "list is disabled";
  // A given index wins over the entry text. Starting at -1 makes the control search the whole list
  // from the top.
  LRESULT found = index ? *index
                        : SendWithLimit(control, m->find_exact, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(entry.c_str()));
  LRESULT count = SendWithLimit(control, m->count, 0, 0);
  if (found < 0 || found >= count) return "no such entry";
  // LB_FINDSTRINGEXACT ignores letter case; the tests name entries exactly.
  if (!index) {
    std::vector<std::wstring> entries = ListEntries(control, *m);
    // With entries "NEXT" and "Next", a search for "Next" may give 0; this scan compares exactly
    // and settles on 1.
    found = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == entry) {
        found = static_cast<LRESULT>(i);
        break;
      }
    }
    if (found < 0) return "no such entry";
  }
  // LB_SETCURSEL works only on single-selection list boxes, so the multiple kinds need LB_SETSEL,
  // which takes the index in lparam and adds to the entries already selected.
  bool multiple = m == &kListBox && (Style(control) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  if (multiple) {
    SendWithLimit(control, LB_SETSEL, TRUE, found);
  } else {
    SendWithLimit(control, m->set_current, static_cast<WPARAM>(found), 0);
  }
  // LB_GETSEL gives a positive number for a selected entry, 0 for an unselected one and a negative
  // one on error, so only a positive answer counts.
  bool selected = multiple ? SendWithLimit(control, LB_GETSEL, static_cast<WPARAM>(found), 0) > 0
                           : SendWithLimit(control, m->current, 0, 0) == found;
  if (!selected) return "the selection did not change";
  // Setting the selection by message does not notify; a user's choice would.
  NotifyParent(control, m->selection_changed);
  return std::string();
}

}  // namespace tess::driver
