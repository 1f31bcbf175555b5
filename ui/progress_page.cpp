#include "ui/progress_page.h"

#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/page_layout.h"

namespace tess {

PagePosition PlaceProgressPage(uint32_t code, const AreaRect& area, int32_t width, int32_t height,
                               PagePosition current) {
  PagePosition p = current;
  switch (code & 3) {
    case 1:
      p.x = area.left;
      break;
    case 2:
      p.x = area.right - width;
      break;
    case 3:
      // In an area from 0 to 1920 a page 400 wide goes to x = 760.
      p.x = area.left + (area.right - area.left - width) / 2;
      break;
    default:
      break;
  }
  switch (code & 24) {
    case 8:
      p.y = area.top;
      break;
    case 16:
      p.y = area.bottom - height;
      break;
    case 24:
      p.y = area.top + (area.bottom - area.top - height) / 2;
      break;
    default:
      break;
  }
  return p;
}

void RunPacingDelay(bool automatic_mode, uint32_t& step_start, uint32_t milliseconds,
                    PacingClock& clock) {
  if (automatic_mode) return;
  if (step_start == 0) {
    step_start = clock.Now();
    // 0 means "no start recorded": a tick count of exactly 0 counts as 1.
    if (step_start == 0) step_start = 1;
    return;
  }
  // With a start at 1000 and 500 ms asked, a reading of 1200 sleeps and one of 1500 returns. The
  // round limit ends the wait even if the clock stands still.
  for (uint32_t round = 0; round < milliseconds; ++round) {
    if (clock.Pump()) return;
    // Unsigned difference: correct across the tick counter's wrap.
    if (clock.Now() - step_start >= milliseconds) return;
    clock.Sleep();
  }
}

bool IntervalDue(uint32_t now, uint32_t& last, uint32_t interval) {
  // Unsigned difference: correct across the tick counter's wrap.
  if (last != 0 && now - last < interval) return false;
  last = now == 0 ? 1 : now;
  return true;
}

bool DisplayPace::Offer(uint32_t now) {
  waiting_ = !IntervalDue(now, last_, interval_);
  return !waiting_;
}

bool DisplayPace::Due(uint32_t now) {
  if (!waiting_ || !IntervalDue(now, last_, interval_)) return false;
  waiting_ = false;
  return true;
}

bool DisplayPace::Flush(uint32_t now) {
  if (!waiting_) return false;
  waiting_ = false;
  last_ = now == 0 ? 1 : now;
  return true;
}

void ConfirmCancel(InstallContext& context) {
  if (MessageBoxLocal(context, nullptr, PageMessage(context, 28), PageMessage(context, 20),
                      kBoxTypeYesNo | kBoxIconQuestion) == kBoxYes) {
    CancelRun(context);
  }
}

RunProgress::~RunProgress() {
  ShowWaiting();
  tess::PumpMessages();
}

// A step's message is shown like a file's name: the steps of a run follow one another
// within milliseconds (and a message comes with every archive chunk), and each shown
// text and bar position costs a repaint.
void RunProgress::SetStatusMessage(int message) {
  tess::RecordStepStart(context_);
  ShowStatusTextWhenDue(context_, PageMessage(context_, message));
  PumpMessagesWhenDue(context_);
}
void RunProgress::RecordStepStart() { tess::RecordStepStart(context_); }
void RunProgress::SetStatus(const String& text) {
  ShowStatusTextWhenDue(context_, text);
  PumpMessagesWhenDue(context_);
}
void RunProgress::ShowWaiting() {
  ShowWaitingStatus();
  FlushProgressBar(context_);
}
void RunProgress::SetProgress(int position) {
  MoveProgressBarWhenDue(context_, position);
  PumpMessagesWhenDue(context_);
}
void RunProgress::PacingDelay(uint32_t milliseconds) {
  ShowWaiting();
  tess::PacingDelay(context_, milliseconds);
}
void RunProgress::PumpMessages() { PumpMessagesWhenDue(context_); }

}  // namespace tess
