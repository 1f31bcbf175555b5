/*
 * Checks which privilege level a package's settings lead to, and how that level is patched into
 * the manifest resource of a program image. The patch tests build an image in memory around a
 * manifest text, let FindManifestLevel locate the level and fill a ManifestLevelField, then pass
 * that field to WriteManifestLevel, which changes the bytes in place. The write gets no image
 * size, so its field has to come from a successful find on the same image.
 */
#include "package/execution_level.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "package/setup_data.h"
#include "tests/support/pe_resource_fixture.h"

namespace tess {
namespace {

// The pointer leads into the string's own buffer: writes through it change the string, and it goes
// stale once the string reallocates.
uint8_t* Bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

std::string Manifest(const std::string& element) {
  return "<?xml version=\"1.0\"?>\r\n<assembly><trustInfo><security><requestedPrivileges>" +
         element + "</requestedPrivileges></security></trustInfo></assembly>";
}

TEST(ExecutionLevel, FollowsTheAdminRequirementAndTheScope) {
  struct Case {
    uint8_t admin;
    uint32_t flags2;
    ExecutionLevel installer;
  } cases[] = {
      {0, 0, ExecutionLevel::kRequireAdministrator},  // none: still Program Files and HKLM
      {1, 0, ExecutionLevel::kRequireAdministrator},
      {2, 0, ExecutionLevel::kHighestAvailable},
      {3, 0, ExecutionLevel::kHighestAvailable},
      {7, 0, ExecutionLevel::kRequireAdministrator},
      {1, kFlag2PerUser, ExecutionLevel::kAsInvoker},
      {2, kFlag2PerUser, ExecutionLevel::kAsInvoker},
      {1, kFlag2AskScope, ExecutionLevel::kAsInvoker},
      {0, kFlag2AskScope | kFlag2PerUser, ExecutionLevel::kAsInvoker},
  };
  for (const Case& c : cases) {
    // The scope outranks the admin value: admin 2 alone gives kHighestAvailable, but with
    // kFlag2PerUser it gives kAsInvoker. int{} makes the uint8_t print as a number instead of a
    // character.
    EXPECT_EQ(InstallerLevel(c.admin, ScopeOfPackage(c.flags2)), c.installer)
        << int{c.admin} << " " << c.flags2;
  }
  // With both flags set, asking wins over per user.
  EXPECT_EQ(ScopeOfPackage(kFlag2AskScope | kFlag2PerUser), InstallScope::kAsk);
  EXPECT_EQ(RemovalLevel(true), ExecutionLevel::kAsInvoker);
  EXPECT_EQ(RemovalLevel(false), ExecutionLevel::kRequireAdministrator);
}

// Every level written over the engine's own manifest reads back, the element stays well
// formed, and nothing else in the file changes size or place.
TEST(ManifestLevel, EveryLevelFitsTheEngineManifest) {
  std::ifstream in(TESS_SOURCE_DIR "/engine/engine.manifest", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // An unreadable file also ends up as empty text, so stop here and not at a puzzling failed find.
  ASSERT_FALSE(text.str().empty());
  std::string image = fixture::ImageWithResource(24, text.str());
  const std::string original = image;
  ManifestLevelField field;
  ASSERT_TRUE(FindManifestLevel(Bytes(image), image.size(), &field));
  EXPECT_EQ(field.level, ExecutionLevel::kRequireAdministrator);
  // Each pass writes over the result of the pass before, through the field found first. The level
  // the manifest came with is last, which the final comparison with the original needs.
  for (ExecutionLevel level : {ExecutionLevel::kAsInvoker, ExecutionLevel::kHighestAvailable,
                               ExecutionLevel::kRequireAdministrator}) {
    ASSERT_TRUE(WriteManifestLevel(Bytes(image), field, level));
    ASSERT_EQ(image.size(), original.size());
    ManifestLevelField again;
    ASSERT_TRUE(FindManifestLevel(Bytes(image), image.size(), &again));
    EXPECT_EQ(again.level, level);
    EXPECT_EQ(again.offset, field.offset);
    EXPECT_EQ(again.width, field.width);
    const std::string attribute = std::string("level=\"") + ExecutionLevelName(level) + "\"";
    EXPECT_NE(image.find(attribute + " "), std::string::npos) << "no blank before the next one";
    EXPECT_EQ(image.substr(0, field.offset), original.substr(0, field.offset));
    EXPECT_EQ(image.substr(field.offset + field.width),
              original.substr(field.offset + field.width));
  }
  // Going back to the first level restores every byte, the padding of the shorter names included.
  EXPECT_EQ(image, original);
}

TEST(ManifestLevel, RefusesWhatItCannotRewrite) {
  struct Case {
    const char* what;
    std::string manifest;
    bool found;
  } cases[] = {
      {"no element", Manifest("<x level=\"asInvoker\"/>"), false},
      {"unknown level", Manifest("<requestedExecutionLevel level=\"root\"/>"), false},
      {"attribute of another element",
       Manifest("<requestedExecutionLevel uiAccess=\"false\"/><y level=\"asInvoker\"/>"), false},
      {"unclosed value", Manifest("<requestedExecutionLevel level=\"asInvoker/>"), false},
      {"last attribute", Manifest("<requestedExecutionLevel level=\"asInvoker\"   />"), true},
  };
  for (const Case& c : cases) {
    std::string image = fixture::ImageWithResource(24, c.manifest);
    ManifestLevelField field;
    EXPECT_EQ(FindManifestLevel(Bytes(image), image.size(), &field), c.found) << c.what;
  }
  // Found, but too narrow for a longer level: nothing is written.
  std::string image =
      fixture::ImageWithResource(24, Manifest("<requestedExecutionLevel level=\"asInvoker\"/>"));
  // "highestAvailable" has 16 characters against the 9 of "asInvoker", and no blanks follow the
  // closing quote that could give way.
  const std::string before = image;
  ManifestLevelField field;
  ASSERT_TRUE(FindManifestLevel(Bytes(image), image.size(), &field));
  EXPECT_FALSE(WriteManifestLevel(Bytes(image), field, ExecutionLevel::kHighestAvailable));
  EXPECT_EQ(image, before);
  // Another resource type only, and a cut file.
  std::string version = fixture::ImageWithResource(16, Manifest("<requestedExecutionLevel "
                                                                "level=\"asInvoker\"/>"));
  EXPECT_FALSE(FindManifestLevel(Bytes(version), version.size(), &field));
  // The shorter size is passed along with the cut bytes, so the find has to fail within them
  // instead of reading on.
  std::string cut = before.substr(0, before.size() - 20);
  EXPECT_FALSE(FindManifestLevel(Bytes(cut), cut.size(), &field));
}

}  // namespace
}  // namespace tess
