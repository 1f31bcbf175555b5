#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "core/fatal.h"
#include "tests/support/fatal_catcher.h"

namespace tess {
namespace {

// Fails every request of at least kLargeRequest bytes while failures_left > 0.
constexpr size_t kLargeRequest = 1 << 20;
int g_failures_left = 0;
int g_large_calls = 0;

// Smaller requests go straight to realloc and are not counted, so incidental allocations neither
// use up the planned failures nor disturb the counts. On a refusal the old block is left
// untouched, as realloc itself would do.
void* FlakyAllocator(void* block, size_t size) {
  if (size >= kLargeRequest) {
    ++g_large_calls;
    if (g_failures_left > 0) {
      --g_failures_left;
      return nullptr;
    }
  }
  return std::realloc(block, size);
}

class Reserve : public ReleaseHandler {
 public:
  explicit Reserve(int frees) : frees_(frees) {}
  bool Release() override {
    ++calls;
    if (frees_ == 0) return false;
    --frees_;
    return true;
  }
  int calls = 0;

 private:
  int frees_;
};

class OutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallOutOfMemoryHandler();
    // The pass count and the exhausted flag outlive a single allocation. Without a reset, the test
    // that uses up all 50000 passes would make later tests fail at once.
    ResetOutOfMemoryStateForTesting();
    SetBlockAllocatorForTesting(FlakyAllocator);
    g_failures_left = 0;
    g_large_calls = 0;
  }
  void TearDown() override {
    SetBlockAllocatorForTesting(nullptr);
    ResetOutOfMemoryStateForTesting();
    std::set_new_handler(nullptr);
  }
};

TEST_F(OutOfMemoryTest, AllocationContinuesAfterAHandlerFreedMemory) {
  Reserve reserve(1);
  g_failures_left = 1;
  String s;
  s.SetLength(static_cast<int32_t>(kLargeRequest));
  EXPECT_EQ(s.length(), static_cast<int32_t>(kLargeRequest));
  EXPECT_EQ(reserve.calls, 1);
  // The first large call is refused, Release returns true, and the second call succeeds. The
  // exhausted flag stays set even though the request was met in the end.
  EXPECT_EQ(g_large_calls, 2);
  EXPECT_TRUE(MemoryExhausted());
}

TEST_F(OutOfMemoryTest, NothingToFreeGivesTheReportWithTheSizeInDecimalAndHex) {
  Reserve nothing(0);
  g_failures_left = 1000;
  String s;
  std::string text =
      testing::FatalTextOf([&] { s.SetLength(static_cast<int32_t>(kLargeRequest)); });
  EXPECT_EQ(nothing.calls, 1);
  const std::string size = std::to_string(String::CapacityFor(kLargeRequest));
  const std::string head =
      "Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\n"
      "Requested size = " +
      size + " (0x00100400)\r\n\r\nStack contents:";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // 80 words of 8 hex digits, a CR before every eighth one and a space before the others;
  // the dump begins with the two markers.
  std::string dump = text.substr(head.size());
  ASSERT_EQ(dump.size(), 80u * 9);
  for (size_t i = 0; i < 80; ++i) {
    EXPECT_EQ(dump[i * 9], i % 8 == 0 ? '\r' : ' ') << i;
    EXPECT_EQ(dump.substr(i * 9 + 1, 8).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  }
  EXPECT_EQ(dump.substr(0, 18), "\r11223344 55667788");
}

TEST_F(OutOfMemoryTest, OneAllocationGivesUpAfterOneHundredAttempts) {
  Reserve always(1000000);  // claims to free every time, but nothing helps
  g_failures_left = 1000000;
  String s;
  std::string text =
      testing::FatalTextOf([&] { s.SetLength(static_cast<int32_t>(kLargeRequest)); });
  EXPECT_EQ(g_large_calls, 100);
  // One hundred attempts have 99 gaps between them, and a release pass runs only in a gap.
  EXPECT_EQ(always.calls, 99);  // the last attempt empties the handler list first
  EXPECT_EQ(ReleaseHandlerCount(), 0);
  EXPECT_NE(text.find("Requested size = " + std::to_string(String::CapacityFor(kLargeRequest))),
            std::string::npos);
}

TEST_F(OutOfMemoryTest, ReleasePassesAreLimitedPerProcess) {
  Reserve always(1000000);
  for (int i = 0; i < 50000; ++i) ASSERT_TRUE(OutOfMemoryHandler(64));
  EXPECT_EQ(ReleasePassCount(), 50000);
  // Pass 50001 is fatal before any handler is asked, which is why the handler's own count stays at
  // 50000.
  std::string text = testing::FatalTextOf([] { OutOfMemoryHandler(64); });
  EXPECT_EQ(text.substr(0, 14), "Out Of Memory.");
  EXPECT_EQ(always.calls, 50000);
}

TEST_F(OutOfMemoryTest, TheNewHandlerRunsTheSamePass) {
  Reserve once(1);
  std::new_handler handler = std::get_new_handler();
  ASSERT_NE(handler, nullptr);
  handler();  // returns: operator new retries
  EXPECT_EQ(once.calls, 1);
  // The single release was spent by the call above, so this one finds nothing to free and ends in
  // the report.
  EXPECT_EQ(testing::FatalTextOf(handler).substr(0, 31), "Out Of Memory.\r\nAdvice: Make su");
}

TEST(OutOfMemoryReportTest, IsBoundedTo2052Bytes) {
  uint32_t words[kOutOfMemoryStackWords] = {0xDEADBEEF};
  const std::string advice(3000, 'a');
  SetOutOfMemoryAdvice(advice.c_str());
  String report = OutOfMemoryReport(0xFFFFFFFFu, words, kOutOfMemoryStackWords);
  // The advice text is shared by the whole process, and other tests compare it word for word, so
  // it has to be put back.
  SetOutOfMemoryAdvice("Make sure the hard drive is not full.");
  EXPECT_EQ(report.length(), 2052);
  String normal = OutOfMemoryReport(16, words, kOutOfMemoryStackWords);
  EXPECT_NE(normal.Find("Requested size = 16 (0x00000010)"), -1);
  EXPECT_NE(normal.Find("Stack contents:\rDEADBEEF 00000000"), -1);
}

TEST(AssertTest, NamesModuleAndLine) {
  EXPECT_EQ(testing::FatalTextOf([] { Assert("nv_core", 30466); }),
            "Internal Fatal Error\r\nModule: nv_core\r\nLine: 30466");
}

}  // namespace
}  // namespace tess
