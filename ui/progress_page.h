// The progress page: a modeless page with a fixed text, a bar, a status line and a
// Cancel button, shown while the installation (or removal) runs on the same thread.
//
// Every status and progress change, and the pacing delay, dispatch the thread's
// pending window messages, so the windows stay responsive and a Cancel press is
// handled between steps; messages that another process sends to the page (a reader of
// its texts) are answered at once in a pacing delay and in one go at a dispatch.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "install/install_files.h"

namespace tess {

struct InstallContext;

// Creates the page when the package asks for it (ProductFlags bit 51), then pumps
// messages. From then on the page owns the message boxes.
void ShowProgressPage(InstallContext& context);
// Destroys the page if it exists.
void CloseProgressPage(InstallContext& context);
// Shows text (current code page) in the status line when the page exists.
void SetStatus(InstallContext& context, const String& text);
// Records the step's start, then shows the language message.
void SetStatusMessage(InstallContext& context, int number);
void RecordStepStart(InstallContext& context);
// Moves the bar to a percentage when the page exists.
void SetProgress(InstallContext& context, int percent);
// SetStatus without the dispatch, for callers that pump themselves.
void ShowStatusText(InstallContext& context, const String& text);
// The status line repaints itself at once for every new text. This shows a text at
// once when the line has not changed for kStatusInterval ms, and otherwise keeps it
// waiting; a waiting text is shown when its turn comes at the next dispatch, before any
// message box, and by ShowWaitingStatus. A text waits at most about kStatusInterval ms
// plus one dispatch interval while files are written.
void ShowStatusTextWhenDue(InstallContext& context, const String& text);
void ShowWaitingStatus();
inline constexpr uint32_t kStatusInterval = 100;
// Dispatches the pending messages unless that was done less than kPumpInterval ms ago.
// A run that writes hundreds of files a second would otherwise dispatch for every one
// of them. A waiting status text whose turn has come is shown first.
void PumpMessagesWhenDue(InstallContext& context);
inline constexpr uint32_t kPumpInterval = 25;
// The bar control redraws itself at once for every new position, which can cost
// milliseconds each time. This moves it at most every kBarInterval ms and keeps the
// newest position asked for meanwhile; FlushProgressBar shows that one at once.
void MoveProgressBarWhenDue(InstallContext& context, int percent);
void FlushProgressBar(InstallContext& context);
inline constexpr uint32_t kBarInterval = 100;
// Makes the current step last at least `milliseconds` since its start (not in
// automatic mode); the first call without a recorded start only records one.
void PacingDelay(InstallContext& context, uint32_t milliseconds);
// Dispatches the pending messages; true when a quit or destroy message was among them.
bool PumpMessages();
// Asks whether to cancel; Yes ends the run through CancelRun, No returns.
void ConfirmCancel(InstallContext& context);

// The progress operations for the file installation: the status text (a file's name or
// a step's message) changes at most every kStatusInterval ms, the bar at most every
// kBarInterval ms, and messages are dispatched at most every kPumpInterval ms; what
// waits is shown at a dispatch once its turn has come. Before work that may take long
// (ShowWaiting: a follow-up of a written file, deletions, a pacing delay), before a
// message box, and at the end the newest text and bar position are shown at once.
class RunProgress : public FileInstallProgress {
 public:
  explicit RunProgress(InstallContext& context) : context_(context) {}
  ~RunProgress() override;
  void SetStatusMessage(int message) override;
  void RecordStepStart() override;
  void SetStatus(const String& text) override;
  void SetProgress(int position) override;
  void PacingDelay(uint32_t milliseconds) override;
  void PumpMessages() override;
  void ShowWaiting() override;

 private:
  InstallContext& context_;
};

// --- Decisions, kept apart from the windows.

struct AreaRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
struct PagePosition {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PagePosition&, const PagePosition&) = default;
};
// Where the position code puts a page of the given size inside the area: bits 0-1
// horizontally (1 left, 2 right, 3 centred, 0 unchanged), bits 3-4 vertically (8 top,
// 16 bottom, 24 centred, 0 unchanged); `current` is kept on an unchanged axis.
PagePosition PlaceProgressPage(uint32_t code, const AreaRect& area, int32_t width, int32_t height,
                               PagePosition current);

// What the pacing delay waits on.
class PacingClock {
 public:
  virtual ~PacingClock() = default;
  virtual uint32_t Now() = 0;  // milliseconds, wrapping
  virtual bool Pump() = 0;     // true: a quit or destroy message arrived
  virtual void Sleep() = 0;    // 50 ms at most; a message may end it sooner
};
// The pacing delay over a clock: returns at once in automatic mode; records the start
// when none is recorded; else waits, at most `milliseconds` rounds, until that much time
// has passed since step_start.
void RunPacingDelay(bool automatic_mode, uint32_t& step_start, uint32_t milliseconds,
                    PacingClock& clock);
// Whether `interval` ms have passed since `last` at tick `now` (a last of 0 is none yet:
// due at once); records now in last when so.
bool IntervalDue(uint32_t now, uint32_t& last, uint32_t interval);

// When a paced display (the status line, the bar) shows its newest value; the value
// itself is kept by the caller. A new value is shown at once when the display has not
// changed for `interval` ms, and otherwise waits: until its turn comes at a dispatch, or
// a flush before a box or a long step. Ticks wrap.
class DisplayPace {
 public:
  explicit DisplayPace(uint32_t interval) : interval_(interval) {}
  // A new value at tick now: true when it is to be shown now, otherwise it waits.
  bool Offer(uint32_t now);
  // At a dispatch: true when a waiting value's turn has come (it is to be shown now).
  bool Due(uint32_t now);
  // True when a value waits (it is to be shown now, and counts as a change at now).
  bool Flush(uint32_t now);
  // The display was set directly, or it already shows the value: nothing waits.
  void Drop() { waiting_ = false; }

 private:
  uint32_t interval_;
  uint32_t last_ = 0;  // tick of the last paced change (0: none yet)
  bool waiting_ = false;
};

}  // namespace tess
