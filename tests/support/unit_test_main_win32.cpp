// The main of the unit-test programs under Wine: runs every test, then prints the
// verdict as its last line.
//
// The bench judges such a program by that line (tests/wine/bench.py run-unit), not by
// the status of its Unix process: Wine's server kills a process that has not vanished
// within a second of telling it that it ends, so on a busy machine a program that has
// finished and reported its result can still end killed.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int code = RUN_ALL_TESTS();
  std::printf("unit tests ended with exit code %d.\n", code);
  std::fflush(stdout);
  return code;
}
