// Where the max level's solid groups begin: never inside a family of versions of one
// file, as even as the family borders allow.
#include "builder/encode/solid_groups.h"

#include <gtest/gtest.h>

namespace tess::builder {
namespace {

TEST(SolidGroups, NameFamilyDropsFolderExtensionAndVersion) {
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {
      {"bin\\dll\\d\\D3DX9_24.dll", "d3dx"},
      {"d3dx9_43.dll", "d3dx"},
      {"atl100.dll", "atl"},
      {"lib/zlib1.2.13.so", "zlib"},  // a version with dots
      {"readme", "readme"},
      {".profile", ".profile"},  // a leading dot is no extension
      {"2024.txt", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NameFamily(c.name), c.family) << c.name;
}

TEST(SolidGroups, PlanGroupsKeepsFamiliesWholeAndEvensTheRest) {
  struct Case {
    const char* what;
    std::vector<int64_t> sizes;
    std::vector<bool> may_start;
    int count;
    std::vector<size_t> begins;
  } cases[] = {
      {"even split", {10, 10, 10, 10}, {true, true, true, true}, 2, {0, 2}},
      {"one group", {10, 10, 10}, {true, true, true}, 1, {0}},
      {"more groups than records", {10, 10}, {true, true}, 5, {0, 1}},
      {"a family is never split", {10, 10, 10, 10}, {true, false, false, true}, 2, {0, 3}},
      {"no place to begin", {10, 10, 10}, {true, false, false}, 3, {0}},
      // The large middle family is a group of its own; the others share around it.
      {"large family", {5, 5, 30, 30, 5, 5}, {true, true, true, false, true, true}, 3, {0, 2, 4}},
      {"nothing", {}, {}, 4, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlanGroups(c.sizes, c.may_start, c.count), c.begins) << c.what;
}

}  // namespace
}  // namespace tess::builder
