// The project's crash report settings reach the package and are checked on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "builder/project/project.h"
#include "package/setup_data.h"

namespace tess::builder {
namespace {

namespace fs = std::filesystem;

const fs::path kCatalogs = fs::path(TESS_SOURCE_DIR) / "builder" / "catalog";

// The project text comes from the string; nothing here creates the file that the path names.
Project Load(const std::string& toml) {
  return LoadProjectFromString(toml, fs::temp_directory_path() / "crash-keys" / "project.toml",
                               kCatalogs);
}

TEST(CrashReportKeysTest, SettingsReachThePackage) {
  const Project p = Load(
      "[product]\nname = \"A\"\n[crash_report]\nvendor = \"Acme\"\n"
      "sender = \"crash@acme.example\"\nendpoint = \"https://reports.acme.example/form\"\n");
  // A reference into p, so the project is kept in a named variable that outlives it.
  const SetupExtensions& x = p.setup.Extensions;
  EXPECT_EQ(x.crash_vendor_name, "Acme");
  EXPECT_EQ(x.crash_sender_address, "crash@acme.example");
  EXPECT_EQ(x.crash_report_endpoint, "https://reports.acme.example/form");
  // Without a [crash_report] table the loaded setup has no extensions.
  EXPECT_TRUE(Load("[product]\nname = \"A\"\n").setup.Extensions.empty());
}

TEST(CrashReportKeysTest, BadValuesNameTheirKey) {
  struct Case {
    const char* section;
    const char* key;
  } cases[] = {
      {"endpoint = \"ftp://reports.example/x\"", "crash_report.endpoint"},
      {"endpoint = \"https://host/a b\"", "crash_report.endpoint"},
      // The report holds the user's address and comments: never in the clear.
      {"endpoint = \"http://reports.example/x\"", "crash_report.endpoint"},
      {"sender = \"a@example.test\\r\\nBcc: b@example.test\"", "crash_report.sender"},
      {"sender = \"no-at-sign\"", "crash_report.sender"},
      {"sendr = \"a@example.test\"", "crash_report.sendr"},
  };
  // In the sender case with doubled backslashes the TOML parser receives \r\n as escapes, so the
  // value gets a real line break while the project text stays on one line.
  for (const Case& c : cases) {
    try {
      Load(std::string("[product]\nname = \"A\"\n[crash_report]\n") + c.section + "\n");
      // Reached only when the load throws nothing; without it an accepted bad value would pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << c.section;
    } catch (const ProjectError& e) {
      EXPECT_EQ(e.key(), c.key) << e.what();
      EXPECT_EQ(e.line(), 4) << e.what();
    }
  }
}

}  // namespace
}  // namespace tess::builder
