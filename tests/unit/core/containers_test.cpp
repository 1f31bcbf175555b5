#include "core/containers.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "core/checksum.h"
#include "tests/support/fatal_catcher.h"

namespace tess {
namespace {

TEST(VectorTest, IndexOutsideTheCountIsFatalWithTypeIndexAndMaxIndex) {
  Array<String> names{String("a"), String("b"), String("c")};
  EXPECT_EQ(names[2], "c");
  const std::string type = typeid(String).name();
  struct Case {
    int32_t index;
    int32_t max_index;
  } cases[] = {{3, 2}, {-1, 2}, {100, 2}};
  for (const Case& c : cases) {
    std::string text = testing::FatalTextOf([&] { (void)names[c.index]; });
    EXPECT_EQ(text, "Vector<" + type + ">[" + std::to_string(c.index) +
                        "]\r\nmax_index = " + std::to_string(c.max_index));
  }
  // Filled through a volatile count, so the compiler cannot see it empty and warn
  // about the erase that the index test makes unreachable.
  volatile int32_t none = 0;
  Vector<int> empty;
  for (int32_t i = 0; i < none; ++i) empty.Add(i);
  EXPECT_EQ(testing::FatalTextOf([&] { empty.RemoveAt(0); }),
            "Vector<" + std::string(typeid(int).name()) + ">[0]\r\nmax_index = -1");
  EXPECT_EQ(testing::FatalTextOf([&] { (void)empty.Last(); }).substr(0, 7), "Vector<");
  empty.InsertAt(0, 5);  // inserting at the end is allowed
  EXPECT_EQ(empty[0], 5);
}

std::vector<int> Items(const List<int>& list) { return {list.begin(), list.end()}; }

TEST(ListTest, CursorInsertsAndRemovesAtTheCurrentElement) {
  List<int> list;
  for (int v : {1, 2, 3, 4}) list.Append(v);
  list.Prepend(0);
  // Remove the odd values and put a 10 x copy before every even one.
  for (auto c = list.Start(); c.Valid();) {
    if (c.Value() % 2) {
      c.Remove();
    } else {
      c.Insert(c.Value() * 10);
      c.Next();
    }
  }
  EXPECT_EQ(Items(list), (std::vector<int>{0, 0, 20, 2, 40, 4}));
  auto end = list.Start();
  while (end.Valid()) end.Next();
  end.Insert(99);  // past the end: appended
  end.Remove();    // nothing to remove there
  EXPECT_EQ(list.Count(), 7);
  EXPECT_EQ(Items(list).back(), 99);
}

TEST(HashMapTest, StringKeysAreByteExact) {
  HashMap<String, int> map;
  map.Set(String("Fonts"), 1);
  map.Set(String("fonts"), 2);
  map.Set(String("Fonts"), 3);  // replaces
  EXPECT_EQ(map.Count(), 2);
  ASSERT_NE(map.Find(String("Fonts")), nullptr);
  EXPECT_EQ(*map.Find(String("Fonts")), 3);
  EXPECT_EQ(map.Find(String("FONTS")), nullptr);
  EXPECT_TRUE(map.Remove(String("fonts")));
  EXPECT_FALSE(map.Remove(String("fonts")));
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(StringHash(String("Fonts")), PackageChecksum("Fonts", 5));
}

TEST(HashMapTest, ResizeRule) {
  struct Case {
    int32_t chains;
    int32_t count;
    int32_t chains_after;
  } cases[] = {
      {50, 199, 50},   // below 4 x chains and fewer than 400 chains: kept
      {50, 200, 320},  // 4 x chains reached: count x 1.6
      {10, 40, 64},   {10, 5, 10}, {500, 40, 500},  // 400 chains or more but below 16 x count: kept
      {500, 31, 49},                                // too many chains for the count: shrinks
      {500, 0, 16},                                 // never below 16
      {1, 3, 1},
  };
  for (const Case& c : cases) {
    HashMap<int, int> map;
    for (int i = 0; i < c.count; ++i) map.Set(i, i);
    map.Resize(c.chains);  // the state to start from
    ASSERT_EQ(map.ChainCount(), c.chains);
    map.Resize();
    EXPECT_EQ(map.ChainCount(), c.chains_after) << c.chains << " chains, " << c.count;
    for (int i = 0; i < c.count; ++i) {
      ASSERT_NE(map.Find(i), nullptr);
      EXPECT_EQ(*map.Find(i), i);
    }
  }
  // Inserting grows when 4 x chains is reached, and never shrinks.
  HashMap<int, int> big(500);
  big.Set(1, 1);
  EXPECT_EQ(big.ChainCount(), 500);
  HashMap<int, int> small(2);
  for (int i = 0; i < 7; ++i) small.Set(i, i);
  EXPECT_EQ(small.ChainCount(), 2);
  small.Set(7, 7);
  EXPECT_EQ(small.ChainCount(), 16);
}

TEST(HashMapTest, GrowsWhileFillingAndWalksEveryPairOnce) {
  HashMap<String, int> map;
  for (int i = 0; i < 1000; ++i) map.Set(String::Format("key%d", i), i);
  EXPECT_GE(map.ChainCount(), 1000 / 4);
  int sum = 0, seen = 0;
  map.ForEach([&](const String&, int& v) {
    sum += v;
    ++seen;
  });
  EXPECT_EQ(seen, 1000);
  EXPECT_EQ(sum, 999 * 1000 / 2);
  // Removing the pair being visited is allowed.
  map.ForEach([&](const String& k, int& v) {
    if (v % 2) map.Remove(k);
  });
  EXPECT_EQ(map.Count(), 500);
  EXPECT_EQ(map.Find(String("key7")), nullptr);
  EXPECT_NE(map.Find(String("key8")), nullptr);
}

TEST(HashSetTest, AddsOnce) {
  HashSet<const void*> set(50);
  int a = 0, b = 0;
  EXPECT_TRUE(set.Add(&a));
  EXPECT_FALSE(set.Add(&a));
  EXPECT_TRUE(set.Add(&b));
  EXPECT_EQ(set.Count(), 2);
  EXPECT_EQ(set.ChainCount(), 50);
  EXPECT_TRUE(set.Remove(&a));
  EXPECT_FALSE(set.Contains(&a));
  EXPECT_TRUE(set.Contains(&b));
}

}  // namespace
}  // namespace tess
