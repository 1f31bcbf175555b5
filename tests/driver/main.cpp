// tess-uidriver: drives and reads the windows of programs in the same Wine prefix for
// the end-to-end tests.
//
// It reads one request per line on stdin, a JSON array whose first element names the
// command, and answers each with one JSON object line on stdout ("ok" true or false,
// "error" telling why). Every wait takes a time limit in milliseconds and polls its
// condition, so a test never sleeps and hopes. Commands:
//   ["start", command_line, directory?]          -> pid
//   ["wait-exit", pid, timeout]                   -> exit_code (all 32 bits)
//   ["wait-window", pid?, caption?, class?, timeout, skip...]
//                        -> window; or "exited" with exit_code when the process ended first;
//                           windows named in skip (handles) are passed over
//   ["describe", hwnd]                            -> window
//   ["read-controls", hwnd, id, ...]              -> controls: those controls only
//   ["wait-gone", hwnd, timeout]
//   ["click", hwnd, control]   ["type", hwnd, control, text]
//   ["tick", hwnd, control, true|false]   ["select", hwnd, control, entry text|index]
//   ["close", hwnd]   ["kill", pid]
//   ["reg-read", root, key, value, view]   ["reg-list", root, key, view]
//   ["hold-file", path]                           -> hold (the file open without sharing)
//   ["release-file", hold]
//   ["list-tree", folder]                         -> files: path, attributes, size, times
//   ["watch-memory", pid, timeout, interval?]
//                        -> exit_code, peak_working_set, peak_private, samples (bytes)
//   ["dialog-units", face, points, x, y, width, height] -> rect in pixels
//   ["text-fit", program, template, control, text] -> control [w, h], needed [w, h]: the
//                        text laid out in the control of the program's own template
//   ["click-next", hwnd, control, pid, timeout]   -> window: the process's next dialog,
//                        closed_ms (press to the old window gone), gap_ms (gone to the next shown)
//   ["ping"]   ["quit"]
// A control is its id (a number) or its text; a window is described by its caption,
// class, process id, icon kind and every control's id, class, text and state.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/driver/dialog_units.h"
#include "tests/driver/file_tree.h"
#include "tests/driver/held_files.h"
#include "tests/driver/json.h"
#include "tests/driver/memory_watch.h"
#include "tests/driver/processes.h"
#include "tests/driver/registry.h"
#include "tests/driver/text_fit.h"
#include "tests/driver/windows.h"

namespace tess::driver {
namespace {

constexpr DWORD kPollMs = 10;

class Session {
 public:
  std::string Handle(const std::vector<JsonValue>& request) {
    if (request.empty() || request[0].kind != JsonValue::Kind::kString) {
      return Error("a request starts with the command name");
    }
    args_ = &request;
    const std::wstring& command = request[0].text;
    if (command == L"ping") return Ok().Finish();
    if (command == L"start") return StartProcess();
    if (command == L"wait-exit") return WaitExit();
    if (command == L"wait-window") return WaitWindow();
    if (command == L"describe") return Describe();
    if (command == L"read-controls") return ReadControls();
    if (command == L"wait-gone") return WaitGone();
    if (command == L"click" || command == L"type" || command == L"tick" || command == L"select") {
      return Act(command);
    }
    if (command == L"close") return Close();
    if (command == L"kill") return Kill();
    if (command == L"reg-read") {
      return ReadRegistryValue(Text(1), Text(2), Text(3), static_cast<int>(Number(4, 0)));
    }
    if (command == L"reg-list") {
      return ListRegistryKey(Text(1), Text(2), static_cast<int>(Number(3, 0)));
    }
    if (command == L"hold-file") return HoldFile();
    if (command == L"release-file") return ReleaseFile();
    if (command == L"watch-memory") return WatchMemory();
    if (command == L"list-tree") return ListTree();
    if (command == L"dialog-units") return DialogUnits();
    if (command == L"text-fit") return TextFitOf();
    if (command == L"click-next") return ClickNext();
    return Error("unknown command");
  }

 private:
  static JsonObject Ok() { return JsonObject().Add("ok", true); }
  static std::string Error(const char* why) {
    return JsonObject().Add("ok", false).Add("error", why).Finish();
  }
  static std::string Error(const std::string& why) { return Error(why.c_str()); }

  const JsonValue* Arg(size_t i) const {
    if (i >= args_->size()) return nullptr;
    return &(*args_)[i];
  }
  std::wstring Text(size_t i) const {
    const JsonValue* v = Arg(i);
    return v && v->kind == JsonValue::Kind::kString ? v->text : std::wstring();
  }
  bool IsNull(size_t i) const {
    const JsonValue* v = Arg(i);
    return !v || v->kind == JsonValue::Kind::kNull;
  }
  int64_t Number(size_t i, int64_t fallback) const {
    const JsonValue* v = Arg(i);
    return v && v->kind == JsonValue::Kind::kNumber ? v->number : fallback;
  }
  DWORD Timeout(size_t i) const {
    int64_t ms = Number(i, 10000);
    return ms < 0 ? 0 : static_cast<DWORD>(ms > 3600000 ? 3600000 : ms);
  }
  HWND Window(size_t i) const {
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(Number(i, 0)));
    return IsWindow(window) ? window : nullptr;
  }

  std::string StartProcess() {
    std::string error;
    DWORD pid = processes_.Start(Text(1), Text(2), &error);
    if (!pid) return Error(error);
    return Ok().Add("pid", static_cast<int64_t>(pid)).Finish();
  }

  std::string WaitExit() {
    DWORD pid = static_cast<DWORD>(Number(1, 0));
    if (!processes_.Handle(pid)) return Error("the driver did not start that process");
    DWORD code = 0;
    if (!processes_.WaitExit(pid, Timeout(2), &code)) return Error("timeout");
    return Ok().Add("exit_code", static_cast<int64_t>(code)).Finish();
  }

  std::string WaitWindow() {
    WindowQuery query;
    query.process_id = static_cast<DWORD>(Number(1, 0));
    if (!IsNull(2)) query.caption = Text(2);
    if (!IsNull(3)) query.class_name = Text(3);
    DWORD timeout = Timeout(4);
    for (size_t i = 5; i < args_->size(); ++i) {
      query.skip.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(Number(i, 0))));
    }
    DWORD start = GetTickCount();
    for (;;) {
      std::vector<HWND> found = FindWindows(query);
      if (!found.empty()) {
        // Let the window's thread finish what it queued while it showed the window.
        DWORD_PTR ignored;
        SendMessageTimeoutW(found[0], WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        if (IsWindow(found[0])) {
          return Ok().AddRaw("window", DescribeWindow(found[0])).Finish();
        }
        continue;
      }
      if (std::string exited = ExitedReply(query.process_id); !exited.empty()) return exited;
      if (GetTickCount() - start >= timeout) return Error("timeout");
      Sleep(kPollMs);
    }
  }

  // The "exited" refusal when the driver's process `pid` has ended, else empty.
  std::string ExitedReply(DWORD pid) {
    DWORD code = 0;
    if (!pid || !processes_.Handle(pid) || !processes_.WaitExit(pid, 0, &code)) return {};
    return JsonObject()
        .Add("ok", false)
        .Add("error", "exited")
        .Add("exit_code", static_cast<int64_t>(code))
        .Finish();
  }

  std::string Describe() {
    HWND window = Window(1);
    if (!window) return Error("no such window");
    return Ok().AddRaw("window", DescribeWindow(window)).Finish();
  }

  std::string ReadControls() {
    HWND window = Window(1);
    if (!window) return Error("no such window");
    std::vector<int> ids;
    for (size_t i = 2; i < args_->size(); ++i) ids.push_back(static_cast<int>(Number(i, 0)));
    return Ok().AddRaw("controls", DescribeControls(window, ids)).Finish();
  }

  std::string WaitGone() {
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(Number(1, 0)));
    DWORD timeout = Timeout(2);
    DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
      if (GetTickCount() - start >= timeout) return Error("timeout");
      Sleep(kPollMs);
    }
    return Ok().Finish();
  }

  std::string Act(const std::wstring& command) {
    HWND window = Window(1);
    if (!window) return Error("no such window");
    ControlSpec spec;
    if (const JsonValue* v = Arg(2); v && v->kind == JsonValue::Kind::kNumber) {
      spec.id = static_cast<int>(v->number);
    } else {
      spec.text = Text(2);
    }
    HWND control = FindControl(window, spec);
    if (!control) return Error("no such control");
    std::string failure;
    if (command == L"click") {
      failure = PressButton(control);
    } else if (command == L"type") {
      failure = TypeText(control, Text(3));
    } else if (command == L"tick") {
      const JsonValue* v = Arg(3);
      failure = SetTicked(control,
                          v && v->kind == JsonValue::Kind::kBool ? v->boolean : Number(3, 1) != 0);
    } else {
      std::optional<int> index;
      if (const JsonValue* v = Arg(3); v && v->kind == JsonValue::Kind::kNumber) {
        index = static_cast<int>(v->number);
      }
      failure = SelectEntry(control, Text(3), index);
    }
    return failure.empty() ? Ok().Finish() : Error(failure);
  }

  std::string DialogUnits() {
    // Each of the four values is converted by itself, as the dialog manager converts a
    // control's position and size.
    RECT r = {static_cast<LONG>(Number(3, 0)), static_cast<LONG>(Number(4, 0)),
              static_cast<LONG>(Number(5, 0)), static_cast<LONG>(Number(6, 0))};
    if (!DialogUnitsToPixels(Text(1), static_cast<int>(Number(2, 8)), &r)) {
      return Error("the dialog could not be made");
    }
    return Ok()
        .AddRaw("rect", "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                            std::to_string(r.right) + "," + std::to_string(r.bottom) + "]")
        .Finish();
  }

  std::string TextFitOf() {
    TextFit fit;
    std::string why;
    if (!MeasureTextFit(Text(1), Text(2), static_cast<int>(Number(3, 0)), Text(4), &fit, &why)) {
      return Error(why);
    }
    auto pair = [](SIZE s) {
      return "[" + std::to_string(s.cx) + "," + std::to_string(s.cy) + "]";
    };
    return Ok().AddRaw("control", pair(fit.control)).AddRaw("needed", pair(fit.needed)).Finish();
  }

  // Presses a button and times the step to the process's next dialog, polling closely:
  // how long the pressed window took to go, and how long the next one took to show.
  std::string ClickNext() {
    HWND window = Window(1);
    if (!window) return Error("no such window");
    ControlSpec spec;
    spec.id = static_cast<int>(Number(2, 0));
    HWND control = FindControl(window, spec);
    if (!control) return Error("no such control");
    WindowQuery query;
    query.process_id = static_cast<DWORD>(Number(3, 0));
    query.class_name = L"#32770";
    const DWORD timeout = Timeout(4);
    LARGE_INTEGER frequency, pressed, gone, shown;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&pressed);
    std::string failure = PressButton(control);
    if (!failure.empty()) return Error(failure);
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
      if (GetTickCount() - start >= timeout) return Error("timeout");
      Sleep(0);
    }
    QueryPerformanceCounter(&gone);
    for (;;) {
      std::vector<HWND> found = FindWindows(query);
      if (!found.empty() && found[0] != window) {
        QueryPerformanceCounter(&shown);
        DWORD_PTR ignored;
        SendMessageTimeoutW(found[0], WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        auto ms = [&](const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
          return static_cast<double>(b.QuadPart - a.QuadPart) * 1000.0 /
                 static_cast<double>(frequency.QuadPart);
        };
        return Ok()
            .AddRaw("window", DescribeWindow(found[0]))
            .AddRaw("closed_ms", std::to_string(ms(pressed, gone)))
            .AddRaw("gap_ms", std::to_string(ms(gone, shown)))
            .Finish();
      }
      if (std::string exited = ExitedReply(query.process_id); !exited.empty()) return exited;
      if (GetTickCount() - start >= timeout) return Error("timeout");
      Sleep(0);
    }
  }

  std::string Close() {
    HWND window = Window(1);
    if (!window) return Error("no such window");
    PostMessageW(window, WM_CLOSE, 0, 0);
    return Ok().Finish();
  }

  std::string Kill() {
    DWORD pid = static_cast<DWORD>(Number(1, 0));
    if (!processes_.Kill(pid, static_cast<UINT>(Number(2, 1)))) {
      return Error("the driver did not start that process, or it did not end");
    }
    return Ok().Finish();
  }

  std::string HoldFile() {
    std::string error;
    int hold = held_files_.Hold(Text(1), &error);
    if (!hold) return Error(error);
    return Ok().Add("hold", hold).Finish();
  }

  std::string ReleaseFile() {
    if (!held_files_.Release(static_cast<int>(Number(1, 0)))) return Error("no such hold");
    return Ok().Finish();
  }

  std::string ListTree() {
    std::string error;
    std::string files = ListFileTree(Text(1), &error);
    if (files.empty()) return Error(error);
    return Ok().AddRaw("files", files).Finish();
  }

  std::string WatchMemory() {
    HANDLE process = processes_.Handle(static_cast<DWORD>(Number(1, 0)));
    if (!process) return Error("the driver did not start that process");
    MemoryPeaks peaks =
        WatchUntilExit(process, Timeout(2), static_cast<DWORD>(std::max<int64_t>(1, Number(3, 5))));
    if (!peaks.ended) return Error("timeout");
    return Ok()
        .Add("exit_code", static_cast<int64_t>(peaks.exit_code))
        .Add("peak_working_set", static_cast<int64_t>(peaks.peak_working_set))
        .Add("peak_private", static_cast<int64_t>(peaks.peak_private))
        .Add("samples", peaks.samples)
        .Finish();
  }

  Processes processes_;
  HeldFiles held_files_;
  const std::vector<JsonValue>* args_ = nullptr;
};

bool ReadLine(HANDLE input, std::string* line) {
  line->clear();
  char c;
  DWORD got = 0;
  while (ReadFile(input, &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return true;
    if (c != '\r') line->push_back(c);
  }
  return !line->empty();
}

void WriteLine(HANDLE output, std::string line) {
  line.push_back('\n');
  DWORD written = 0;
  size_t done = 0;
  while (done < line.size() &&
         WriteFile(output, line.data() + done, static_cast<DWORD>(line.size() - done), &written,
                   nullptr) &&
         written > 0) {
    done += written;
  }
}

}  // namespace
}  // namespace tess::driver

int main() {
  using namespace tess::driver;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  Session session;
  std::string line;
  WriteLine(output, JsonObject().Add("ok", true).Add("ready", true).Finish());
  while (ReadLine(input, &line)) {
    if (line.empty()) continue;
    std::optional<std::vector<JsonValue>> request = ParseRequest(line);
    if (!request) {
      WriteLine(output, JsonObject().Add("ok", false).Add("error", "not a JSON array").Finish());
      continue;
    }
    if (!request->empty() && (*request)[0].text == L"quit") {
      WriteLine(output, JsonObject().Add("ok", true).Finish());
      break;
    }
    WriteLine(output, session.Handle(*request));
  }
  return 0;
}
