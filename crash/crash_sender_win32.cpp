#include <windows.h>
// after windows.h
#include <wininet.h>

#include "crash/crash_sender.h"
#include "crash/crash_submission.h"
#include "system/dll_loading.h"

namespace tess {
namespace {

// Applies to connecting, sending and receiving separately, so a whole post can take longer than
// these 10 seconds.
constexpr DWORD kTimeoutMs = 10000;

// Supplies the 64 bits of the form boundary. They need to be unlikely to occur in the text, not
// secret, which is why a mix of clock values and the process id will do when the system generator
// is unavailable.
uint64_t RandomWord() {
  // RtlGenRandom, exported by advapi32 as SystemFunction036.
  using GenRandom = BOOLEAN(WINAPI*)(void*, ULONG);
  uint64_t word = 0;
  // Finds the library just when the process has already loaded it; otherwise the fallback below is
  // used.
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  auto gen = advapi ? reinterpret_cast<GenRandom>(
                          reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")))
                    : nullptr;
  if (gen && gen(&word, sizeof(word))) return word;
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  // The multiplication spreads the counter over the whole word, the tick count goes into the upper
  // half and the process id into the lower.
  return (static_cast<uint64_t>(counter.QuadPart) * 0x9E3779B97F4A7C15ull) ^
         (uint64_t{GetTickCount()} << 32) ^ GetCurrentProcessId();
}

// The few entry points of the system's HTTP library, loaded from the system folder.
struct WinInet {
  using Open = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
  using SetOption = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
  using Connect = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD,
                                     DWORD_PTR);
  using OpenRequest = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD,
                                         DWORD_PTR);
  using SendRequest = BOOL(WINAPI*)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
  using Close = BOOL(WINAPI*)(HINTERNET);

  Open open = nullptr;
  SetOption set_option = nullptr;
  Connect connect = nullptr;
  OpenRequest open_request = nullptr;
  SendRequest send_request = nullptr;
  Close close = nullptr;

  // All or nothing: the pointers may be called only after this returned true, as a single missing
  // export makes it false.
  bool Load() {
    HMODULE module = LoadSystemLibrary(L"wininet.dll");
    if (!module) return false;
    Get(module, "InternetOpenA", open);
    Get(module, "InternetSetOptionA", set_option);
    Get(module, "InternetConnectA", connect);
    Get(module, "HttpOpenRequestA", open_request);
    Get(module, "HttpSendRequestA", send_request);
    Get(module, "InternetCloseHandle", close);
    return open && set_option && connect && open_request && send_request && close;
  }

  // The function type is deduced from the member passed as out, so each pointer gets its declared
  // signature without a cast at the call.
  template <typename F>
  static void Get(HMODULE module, const char* name, F& out) {
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
};

bool Post(const HttpEndpoint& endpoint, const String& boundary, const String& body) {
  WinInet net;
  if (!net.Load()) return false;
  HINTERNET session = net.open("Norvane 13.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) return false;
  bool sent = false;
  DWORD timeout = kTimeoutMs;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    net.set_option(session, option, &timeout, sizeof(timeout));
  }
  HINTERNET connection = net.connect(session, endpoint.host.c_str(), endpoint.port, nullptr,
                                     nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (connection) {
    // No flag relaxes the certificate checks of a secure endpoint.
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES |
                  INTERNET_FLAG_NO_UI | (endpoint.secure ? INTERNET_FLAG_SECURE : 0);
    HINTERNET request = net.open_request(connection, "POST", endpoint.path.c_str(), "HTTP/1.1",
                                         nullptr, nullptr, flags, 0);
    if (request) {
      String headers = "Content-Type: multipart/form-data; boundary=";
      headers += boundary;
      headers += "\r\n";
      sent = net.send_request(request, headers.c_str(), static_cast<DWORD>(headers.length()),
                              const_cast<char*>(body.c_str()),
                              static_cast<DWORD>(body.length())) != FALSE;
      net.close(request);
    }
    net.close(connection);
  }
  net.close(session);
  return sent;
}

}  // namespace

bool SendCrashReport(const String& report, const String& email, const String& comments,
                     const ReportSettings& settings, const String& installer_file_name) {
  HttpEndpoint endpoint;
  // The package's settings are checked again here: a package not made by the builder
  // (or by an older one) may hold an http endpoint or a sender with a line break.
  if (!settings.CanSend() || !ParseReportEndpoint(settings.endpoint, &endpoint) ||
      !IsAcceptableSenderAddress(settings.sender_address)) {
    return false;
  }
  CrashSubmission fields =
      ComposeCrashSubmission(report, email, comments, settings, installer_file_name);
  String boundary, body;
  if (!BuildMultipartBody(fields, RandomWord, &boundary, &body)) return false;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  const bool sent = Post(endpoint, boundary, body);
  SetCursor(previous ? previous : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
  return sent;
}

}  // namespace tess
