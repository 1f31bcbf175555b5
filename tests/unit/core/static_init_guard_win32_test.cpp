#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

namespace tess {
namespace {

// Threads that all reach one function-local static at once: its initialiser must run
// once, and every thread must see the value it made, never a half-made one.
constexpr int kThreads = 8;
volatile LONG g_initialisations = 0;
HANDLE g_start = nullptr;

struct Slow {
  Slow() {
    InterlockedIncrement(&g_initialisations);
    // Long enough for every other thread to arrive at the guard while this one is
    // inside the initialiser.
    Sleep(50);
    value = 42;
  }
  int value = 0;
};

int SharedValue() {
  static Slow slow;
  return slow.value;
}

DWORD WINAPI ReadShared(void* result) {
  WaitForSingleObject(g_start, INFINITE);
  *static_cast<int*>(result) = SharedValue();
  return 0;
}

TEST(StaticInitGuard, ThreadsArrivingTogetherInitialiseOnceAndAllSeeTheValue) {
  g_start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(g_start, nullptr);
  int results[kThreads] = {};
  HANDLE threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    threads[i] = CreateThread(nullptr, 0, ReadShared, &results[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  SetEvent(g_start);
  ASSERT_EQ(WaitForMultipleObjects(kThreads, threads, TRUE, 10000), WAIT_OBJECT_0);
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(g_start);
  EXPECT_EQ(g_initialisations, 1);
  for (int r : results) EXPECT_EQ(r, 42);
  // Later uses take the initialised value without running the initialiser again.
  EXPECT_EQ(SharedValue(), 42);
  EXPECT_EQ(g_initialisations, 1);
}

}  // namespace
}  // namespace tess
