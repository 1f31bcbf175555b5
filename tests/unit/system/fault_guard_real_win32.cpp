#include <gtest/gtest.h>
#include <windows.h>

#include "system/fault_guard.h"

namespace tess {
namespace {

int* volatile nowhere = nullptr;

EXCEPTION_REGISTRATION_RECORD* FrameList() {
  EXCEPTION_REGISTRATION_RECORD* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

TEST(FaultGuard, AFaultEndsTheStepAndTheThreadGoesOn) {
  EXCEPTION_REGISTRATION_RECORD* before = FrameList();
  volatile int reached = 0;
  auto faulting = [&] {
    reached = 1;
    *nowhere = 1;
    reached = 2;
  };
  EXPECT_FALSE(RunGuarded(faulting));
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(FrameList(), before);

  // The frame list is whole again: a second fault is caught the same way, an exception
  // raised on purpose too, and a step that returns reports so.
  EXPECT_FALSE(RunGuarded(faulting));
  auto raising = [] { RaiseException(0xE06D7363, 0, 0, nullptr); };
  EXPECT_FALSE(RunGuarded(raising));
  auto fine = [&] { reached = 3; };
  EXPECT_TRUE(RunGuarded(fine));
  EXPECT_EQ(reached, 3);
  EXPECT_EQ(FrameList(), before);
}

TEST(FaultGuard, AFaultHandledInsideTheStepStaysInside) {
  // An inner guard takes the fault; the outer step goes on to its end.
  bool inner = true;
  auto outer = [&] {
    auto faulting = [] { *nowhere = 1; };
    inner = RunGuarded(faulting);
  };
  EXPECT_TRUE(RunGuarded(outer));
  EXPECT_FALSE(inner);
}

}  // namespace
}  // namespace tess
