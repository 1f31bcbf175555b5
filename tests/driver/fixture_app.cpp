// tess-dialog-fixture: windows with known contents, for the tests of the UI driver.
//
//   exit CODE                          ends at once with the exit code CODE (decimal)
//   box ICON BUTTONS CAPTION TEXT      a message box; ends with the button pressed
//                                      ICON: none error question warning information,
//                                      or application (a system icon of another kind)
//                                      BUTTONS: ok okcancel yesno
//   echo                               a box showing the process command line exactly
//   form                               a window with an edit, a check box, a list box
//                                      and a drop-down list; "Done" shows what the
//                                      controls reported to the window, then ends with 42
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

constexpr int kNameEdit = 101;
constexpr int kAgreeBox = 102;
constexpr int kColorList = 103;
constexpr int kSizeCombo = 104;
constexpr int kFormDoneExitCode = 42;

// What the controls told the window through their notifications; the form reports
// only these, so a driver that changed a control without notifying shows up.
struct FormState {
  std::wstring name;
  bool agree = false;
  std::wstring color = L"(none)";
  std::wstring size = L"(none)";
};
FormState g_form;

UINT IconFlag(const std::wstring& name) {
  if (name == L"error") return MB_ICONHAND;
  if (name == L"question") return MB_ICONQUESTION;
  if (name == L"warning") return MB_ICONEXCLAMATION;
  if (name == L"information") return MB_ICONASTERISK;
  return 0;
}

UINT ButtonsFlag(const std::wstring& name) {
  if (name == L"okcancel") return MB_OKCANCEL;
  if (name == L"yesno") return MB_YESNO;
  return MB_OK;
}

std::wstring ListText(HWND list, UINT get_length, UINT get_text, LRESULT index) {
  LRESULT length = SendMessageW(list, get_length, static_cast<WPARAM>(index), 0);
  if (length < 0) return L"(none)";
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(list, get_text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

HWND AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x,
                int y, int w, int h) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void CreateFormControls(HWND form) {
  AddControl(form, L"Static", L"Name:", 0, 100, 10, 12, 60, 20);
  AddControl(form, L"Edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kNameEdit, 80, 10, 200,
             22);
  AddControl(form, L"Button", L"I &agree", WS_TABSTOP | BS_AUTOCHECKBOX, kAgreeBox, 10, 40, 200,
             20);
  HWND colors = AddControl(form, L"ListBox", L"", WS_BORDER | WS_TABSTOP | LBS_NOTIFY, kColorList,
                           10, 70, 120, 80);
  for (const wchar_t* c : {L"Red", L"Green", L"Blue"}) {
    SendMessageW(colors, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
  }
  HWND sizes = AddControl(form, L"ComboBox", L"", WS_TABSTOP | CBS_DROPDOWNLIST, kSizeCombo, 150,
                          70, 130, 120);
  for (const wchar_t* s : {L"Small", L"Medium", L"Large"}) {
    SendMessageW(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  AddControl(form, L"Button", L"&Done", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 200, 160, 80, 26);
}

void OnCommand(HWND form, int id, int code, HWND control) {
  if (id == kNameEdit && code == EN_CHANGE) {
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    g_form.name = text;
  } else if (id == kAgreeBox && code == BN_CLICKED) {
    g_form.agree = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
  } else if (id == kColorList && code == LBN_SELCHANGE) {
    g_form.color =
        ListText(control, LB_GETTEXTLEN, LB_GETTEXT, SendMessageW(control, LB_GETCURSEL, 0, 0));
  } else if (id == kSizeCombo && code == CBN_SELCHANGE) {
    g_form.size =
        ListText(control, CB_GETLBTEXTLEN, CB_GETLBTEXT, SendMessageW(control, CB_GETCURSEL, 0, 0));
  } else if (id == IDOK && code == BN_CLICKED) {
    std::wstring report = L"name=" + g_form.name + L"\nagree=" + (g_form.agree ? L"1" : L"0") +
                          L"\ncolor=" + g_form.color + L"\nsize=" + g_form.size;
    MessageBoxW(form, report.c_str(), L"Form result", MB_OK | MB_ICONASTERISK);
    DestroyWindow(form);
  }
}

LRESULT CALLBACK FormProc(HWND form, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      CreateFormControls(form);
      return 0;
    case WM_COMMAND:
      OnCommand(form, LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(kFormDoneExitCode);
      return 0;
    default:
      return DefWindowProcW(form, message, wparam, lparam);
  }
}

int RunForm(HINSTANCE instance) {
  WNDCLASSW cls = {};
  cls.lpfnWndProc = FormProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = L"TessFixtureForm";
  RegisterClassW(&cls);
  HWND form = CreateWindowExW(0, L"TessFixtureForm", L"Fixture Form",
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 310,
                              240, nullptr, nullptr, instance, nullptr);
  if (!form) return 2;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(form, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"exit" && argc > 2) {
    ExitProcess(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)));
  }
  if (mode == L"box" && argc > 5) {
    MSGBOXPARAMSW box = {};
    box.cbSize = sizeof box;
    box.lpszText = argv[5];
    box.lpszCaption = argv[4];
    box.dwStyle = IconFlag(argv[2]) | ButtonsFlag(argv[3]);
    if (std::wstring(argv[2]) == L"application") {
      box.dwStyle |= MB_USERICON;
      box.lpszIcon = IDI_APPLICATION;
    }
    return MessageBoxIndirectW(&box);
  }
  if (mode == L"echo") {
    MessageBoxW(nullptr, GetCommandLineW(), L"Command line", MB_OK);
    return 0;
  }
  if (mode == L"form") return RunForm(instance);
  MessageBoxW(nullptr, L"Unknown fixture mode", L"Fixture", MB_OK | MB_ICONHAND);
  return 3;
}
