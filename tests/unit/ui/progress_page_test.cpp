#include "ui/progress_page.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(ProgressPlacementTest, PositionCodePlacesEachAxis) {
  const AreaRect area{0, 0, 1024, 738};  // a work area above a 30-pixel taskbar
  const PagePosition start{7, 9};
  struct Case {
    uint32_t code;
    PagePosition expected;
  };
  const Case cases[] = {
      {0, {7, 9}},
      {1, {0, 9}},
      {2, {724, 9}},
      {3, {362, 9}},
      {8, {7, 0}},
      {16, {7, 538}},
      {24, {7, 269}},
      {27, {362, 269}},
      {18, {724, 538}},  // bottom-right corner of
                         // the work area
      {0xE4, {7, 9}},    // bits beyond the two fields change nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceProgressPage(c.code, area, 300, 200, start), c.expected) << c.code;
  }
  // An area that does not start at 0 (a taskbar on the left), odd sizes halve down.
  EXPECT_EQ(PlaceProgressPage(27, {60, 0, 1024, 768}, 301, 201, start), (PagePosition{391, 283}));
}

class FakeClock : public PacingClock {
 public:
  uint32_t now = 1000;
  int pumps = 0;
  int sleeps = 0;
  int quit_after = -1;  // pumps before a quit message arrives
  uint32_t Now() override { return now; }
  bool Pump() override { return ++pumps == quit_after; }
  void Sleep() override {
    ++sleeps;
    now += 50;
  }
};

TEST(PacingDelayTest, EachStepLastsItsTimeUnlessAutomaticOrQuit) {
  struct Case {
    const char* what;
    bool automatic;
    uint32_t start;
    uint32_t time;
    int quit_after;
    int sleeps;
    uint32_t start_after;
  };
  const Case cases[] = {
      {"step time 0", false, 1000, 0, -1, 0, 1000},
      {"1.5 s from a fresh start", false, 1000, 1500, -1, 30, 1000},
      {"half of it already gone", false, 250, 1500, -1, 15, 250},
      {"automatic mode never waits", true, 1000, 1500, -1, 0, 1000},
      {"no start yet: only recorded", false, 0, 1500, -1, 0, 1000},
      {"a quit message ends the wait", false, 1000, 1500, 3, 2, 1000},
      {"started 256 ms before the wrap", false, 0xFFFFFF00u, 1500, -1, 5, 0xFFFFFF00u},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    clock.quit_after = c.quit_after;
    uint32_t start = c.start;
    RunPacingDelay(c.automatic, start, c.time, clock);
    EXPECT_EQ(clock.sleeps, c.sleeps) << c.what;
    EXPECT_EQ(start, c.start_after) << c.what;
  }
  // A clock that never advances still ends: at most one round per millisecond.
  class StuckClock : public PacingClock {
   public:
    uint32_t Now() override { return 5; }
    bool Pump() override { return false; }
    void Sleep() override { ++sleeps; }
    int sleeps = 0;
  } stuck;
  uint32_t start = 5;
  RunPacingDelay(false, start, 40, stuck);
  EXPECT_EQ(stuck.sleeps, 40);
}

TEST(IntervalDueTest, DueOnlyAfterTheIntervalAcrossTheCounterWrap) {
  struct Case {
    uint32_t last, now;
    bool due;
    uint32_t last_after;
  } cases[] = {
      {0, 0, true, 1},  // none yet: due at once, and a tick of 0 is recorded as 1
      {0, 5000, true, 5000},     {1000, 1024, false, 1000},
      {1000, 1025, true, 1025},  {0xFFFFFFF0u, 8, false, 0xFFFFFFF0u},  // 24 ms across the wrap
      {0xFFFFFFF0u, 9, true, 9},
  };
  for (const Case& c : cases) {
    uint32_t last = c.last;
    EXPECT_EQ(IntervalDue(c.now, last, 25), c.due) << c.last << " " << c.now;
    EXPECT_EQ(last, c.last_after) << c.last << " " << c.now;
  }
}

TEST(DisplayPaceTest, ShowsAtOnceOrWhenItsTurnComesOrOnAFlush) {
  // One display paced at 100 ms, step by step: the operation, its tick, its answer.
  enum Op { kOffer, kDue, kFlush, kDrop };
  struct Step {
    Op op;
    uint32_t now;
    bool show;
  } steps[] = {
      {kDue, 10, false},           // nothing waits
      {kOffer, 10, true},          // the first value: at once
      {kOffer, 50, false},         // 40 ms later: waits
      {kDue, 80, false},           // its turn has not come
      {kOffer, 90, false},         // a newer value takes the wait over
      {kDue, 110, true},           // 100 ms after the last change
      {kDue, 120, false},          // shown: nothing waits
      {kOffer, 150, false},        // 40 ms after that change
      {kFlush, 160, true},         // a box: shown at once, a change at 160
      {kFlush, 161, false},        // nothing waits
      {kOffer, 215, false},        // 55 ms after the flush, 105 after the change before
      {kDrop, 220, false},         // set directly meanwhile
      {kDue, 400, false},          // so nothing is shown for it
      {kOffer, 400, true},         // long after: at once
      {kOffer, 0xFFFFFFFF, true},  // across the counter's wrap, by the unsigned difference
      {kOffer, 50, false},         // 51 ms after
      {kDue, 99, true},            // 100 ms after
  };
  DisplayPace pace(100);
  for (const Step& s : steps) {
    bool shown = false;
    switch (s.op) {
      case kOffer:
        shown = pace.Offer(s.now);
        break;
      case kDue:
        shown = pace.Due(s.now);
        break;
      case kFlush:
        shown = pace.Flush(s.now);
        break;
      case kDrop:
        pace.Drop();
        break;
    }
    EXPECT_EQ(shown, s.show) << "op " << s.op << " at " << s.now;
  }
}

}  // namespace
}  // namespace tess
