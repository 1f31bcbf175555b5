// The texts the engine parses only while it installs are checked up front with the
// engine's own parsers: a deletion's date value and each firewall line.
#include "builder/reader/description_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "builder/assemble/build_installer.h"
#include "builder/output/build_error.h"
#include "tests/unit/package/pe_fixture.h"

namespace tess::builder {
namespace {

TEST(DescriptionTexts, DeletionDatesAndFirewallLinesAsTheEngineReadsThem) {
  const struct {
    uint8_t condition;
    const char* value;
    int code;
  } deletions[] = {
      {2, "1/15/2024", 0},  {1, "2024-01-15 13:45", 0}, {3, "2/29/2024", 0},
      {2, "2/30/2024", 65}, {1, "13/45/2020", 65},      {3, "", 65},
      {4, "not a size", 0},  // a size condition: its value is read as a number
      {0, "13/45/2020", 0},  // no condition: the value is not read
  };
  for (const auto& c : deletions) {
    SetupData setup;
    FileDeletion& r = setup.FileDeletions.Emplace();
    r.pattern = "*.bak";
    r.condition = c.condition;
    r.value = c.value;
    EXPECT_EQ(DeletionDatesCode(setup), c.code) << int{c.condition} << " " << c.value;
  }
  const struct {
    const char* text;
    int code;
  } firewalls[] = {
      {"", 0},
      {"8080;Acme web;1;0\r\n", 0},
      {"%InstallDir%\\acme.exe;Acme;0;1\r\n8080;Acme web;3;0", 0},
      {"8080;Acme web\r\n", 90},
      {"8080;Acme web;1;0\r\n8081;a;b;c;d\r\n", 90},
      {"8080;Acme web;1;0\r\n\r\n", 90},  // an empty line has one field
  };
  for (const auto& c : firewalls) {
    SetupData setup;
    setup.FirewallText = c.text;
    EXPECT_EQ(FirewallLinesCode(setup), c.code) << c.text;
  }
}

// The build reads every installer back as verify does: such a text is refused.
TEST(DescriptionTexts, ABuildWithSuchATextIsRefused) {
  fixture::PeSpec spec = fixture::EngineWithPackage("");
  spec.sections.pop_back();
  SetupData setup = MinimalSetupData("Demo");
  setup.FirewallText = "8080;Acme web\r\n";
  try {
    BuildInstallerBytes(fixture::MakePe(spec).bytes, setup, {}, {}, nullptr, nullptr);
    ADD_FAILURE() << "built";
  } catch (const BuildError& e) {
    EXPECT_NE(std::string(e.what()).find("would stop as corrupt: corrupt-installer code 90"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace tess::builder
