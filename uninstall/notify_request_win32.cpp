// The notification request: one HTTP GET of the address on a worker thread, through the
// system's internet functions. It opens no firewall exception (an outgoing request needs
// none), checks the certificates of an https address, and every wait is bounded: the
// internet functions' own time limits here, and EndRun's wait for the thread.
#include <windows.h>
#include <wininet.h>

#include "engine/install_context.h"
#include "system/dll_loading.h"
#include "uninstall/uninstall_run.h"

namespace tess {
namespace {

constexpr DWORD kTimeLimitMs = 10000;

struct Request {
  String address;
};

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

DWORD WINAPI RequestThread(void* parameter) {
  Request* request = static_cast<Request*>(parameter);
  HMODULE wininet = LoadSystemLibrary(L"wininet.dll");
  if (wininet) {
    auto open = Export<decltype(&InternetOpenA)>(wininet, "InternetOpenA");
    auto set_option = Export<decltype(&InternetSetOptionA)>(wininet, "InternetSetOptionA");
    auto open_url = Export<decltype(&InternetOpenUrlA)>(wininet, "InternetOpenUrlA");
    auto close = Export<decltype(&InternetCloseHandle)>(wininet, "InternetCloseHandle");
    if (open && set_option && open_url && close) {
      HINTERNET session =
          open("Tessellon Setup", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
      if (session) {
        DWORD limit = kTimeLimitMs;
        set_option(session, INTERNET_OPTION_CONNECT_TIMEOUT, &limit, sizeof limit);
        set_option(session, INTERNET_OPTION_SEND_TIMEOUT, &limit, sizeof limit);
        set_option(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &limit, sizeof limit);
        const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD |
                            INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;
        HINTERNET url = open_url(session, request->address.c_str(), nullptr, 0, flags, 0);
        if (url) close(url);
        close(session);
      }
    }
  }
  delete request;
  return 0;
}

}  // namespace

void StartNotifyRequest(InstallContext& context, const String& address) {
  Request* request = new Request{address};
  HANDLE thread = CreateThread(nullptr, 0, RequestThread, request, 0, nullptr);
  if (!thread) {
    delete request;
    return;
  }
  context.notify_thread = thread;
  context.notify_start_tick = GetTickCount();
}

}  // namespace tess
