// The package-manager manifest: the hash, the quoting that keeps package texts from
// changing the YAML, the identifier, and the packages that no manifest can describe.
#include "builder/commands/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/commands/sha256.h"

namespace tess::builder {
namespace {

// Digests are compared as upper-case hexadecimal text, so a lower-case result fails as well. The
// million-byte input is exactly 15625 blocks of 64 bytes, which leaves the padding a block of its
// own.
TEST(Sha256, KnownDigests) {
  const struct {
    std::string in;
    const char* digest;
  } cases[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      // 56 bytes: the length no longer fits the first padding block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'),
       "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
  };
  // The size stands in for the input in the failure text, because one input is a million
  // characters long.
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.in), c.digest) << c.in.size();
}

// Double quotes and backslashes gain a backslash, and a line feed becomes the escape \x0A, so
// "key: value" after it cannot begin a new mapping entry. UTF-8 bytes pass through unchanged.
TEST(Manifest, PackageTextsStayOneQuotedScalar) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Widget", "\"Widget\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nkey: value", "\"line\\x0Akey: value\""},
      {"# not a comment", "\"# not a comment\""},
      {"Caf\xC3\xA9", "\"Caf\xC3\xA9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(YamlQuoted(c.in), c.out) << c.in;
}

// The baseline that ManifestProblem accepts. Tests change a copy of it, so a refusal can be traced
// to the field they changed.
InstallerReport Package() {
  InstallerReport r;
  r.setup.ProductName = "Acme Widget";
  r.setup.Publisher = "Acme Software, Inc.";
  r.setup.DisplayVersion = "2.1.0";
  r.setup.ProductKeyName = "Acme Widget";
  // This flag is what gives the manifest its ProductCode lines; clearing the flags later in this
  // file makes them disappear.
  r.setup.ProductFlags = kFlagUninstallSupport;
  // Without these exit codes ManifestProblem refuses the package, as the "classic exit codes" case
  // shows.
  r.setup.Extensions.exit_codes = kConventionalExitCodes;
  return r;
}

ManifestOptions Options() {
  ManifestOptions o;
  o.url = "https://example.com/widget-setup.exe";
  return o;
}

TEST(Manifest, WhatKeepsAnInstallerFromAManifest) {
  // Blanks and the comma are dropped, and the period that ends "Inc." does not double the
  // separator: the result holds a single dot between publisher and product.
  EXPECT_EQ(DefaultPackageIdentifier(Package().setup), "AcmeSoftwareInc.AcmeWidget");
  // The unchanged baseline must have no problem, or the refusals below would prove nothing about
  // their own change.
  EXPECT_EQ(ManifestProblem(Package(), Options()), "");
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. It receives both
    // objects, so a case can spoil either the package or the options.
    void (*change)(InstallerReport&, ManifestOptions&);
    const char* problem;
  } cases[] = {
      {"corrupt",
       [](InstallerReport& r, ManifestOptions&) {
         r.result = 62;
         r.failure = "corrupt-installer code 62: ...";
       },
       "code 62"},
      {"password", [](InstallerReport& r, ManifestOptions&) { r.setup.InstallPassword = "x"; },
       "password"},
      {"no publisher", [](InstallerReport& r, ManifestOptions&) { r.setup.Publisher = ""; },
       "--id"},
      {"one-part id", [](InstallerReport&, ManifestOptions& o) { o.identifier = "Widget"; },
       "not an identifier"},
      {"id with a slash",
       [](InstallerReport&, ManifestOptions& o) { o.identifier = "Acme.../../x"; },
       "not an identifier"},
      {"no version", [](InstallerReport& r, ManifestOptions&) { r.setup.DisplayVersion = ""; },
       "display version"},
      {"no url", [](InstallerReport&, ManifestOptions& o) { o.url = "widget-setup.exe"; }, "--url"},
      {"locale as a path", [](InstallerReport&, ManifestOptions& o) { o.locale = "../en"; },
       "--locale"},
      // The classic codes end success and failure alike with 1.
      {"classic exit codes",
       [](InstallerReport& r, ManifestOptions&) { r.setup.Extensions.exit_codes = ""; },
       "conventional_exit_codes = true"},
  };
  // Report and options are built anew for each case, so one case's damage does not reach the next.
  for (const Case& c : cases) {
    InstallerReport r = Package();
    ManifestOptions o = Options();
    c.change(r, o);
    EXPECT_NE(ManifestProblem(r, o).find(c.problem), std::string::npos)
        << c.what << ": " << ManifestProblem(r, o);
  }
}

TEST(Manifest, TheInstallerEntryFollowsThePackage) {
  InstallerReport r = Package();
  // The product code is the Uninstall key the engine registers, not the display name.
  r.setup.ProductKeyName = "AcmeKey";
  // The text "bytes" plays the installer's content; the manifest must carry the hash of exactly
  // these five bytes.
  const std::string text = WingetSingleton(r, "bytes", Options());
  EXPECT_NE(text.find("PackageIdentifier: \"AcmeSoftwareInc.AcmeWidget\"\n"), std::string::npos);
  EXPECT_NE(text.find("    InstallerSha256: " + Sha256Hex("bytes") + "\n"), std::string::npos);
  EXPECT_NE(text.find("    ProductCode: \"AcmeKey\"\n"), std::string::npos);
  // The deeper indentation is the second place that names the product code, next to the display
  // name checked below.
  EXPECT_NE(text.find("        ProductCode: \"AcmeKey\"\n"), std::string::npos);
  EXPECT_NE(text.find("      - DisplayName: \"Acme Widget\"\n"), std::string::npos);
  EXPECT_EQ(text.find("\"Acme\""), std::string::npos);
  EXPECT_NE(text.find("      Silent: \"/a\"\n"), std::string::npos);
  // The restart code 3010 must appear as a return code with its own response, not in a list of
  // success codes.
  EXPECT_EQ(text.find("InstallerSuccessCodes"), std::string::npos);
  EXPECT_NE(text.find("InstallerReturnCode: 3010\n        ReturnResponse: "
                      "rebootRequiredToFinish"),
            std::string::npos);
  EXPECT_NE(text.find("Architecture: x86"), std::string::npos);

  // Package leaves Bitness at its default, which gave x86 above; 1 selects x64.
  r.setup.Bitness = 1;
  r.setup.ProductFlags = 0;  // no Uninstall key: no product code to name
  const std::string no_key = WingetSingleton(r, "bytes", Options());
  EXPECT_NE(no_key.find("Architecture: x64"), std::string::npos);
  EXPECT_EQ(no_key.find("ProductCode"), std::string::npos);

  // A fresh Package is used, since r has lost its flags and changed its key name. The order of the
  // files is fixed: version, installer, locale.
  const std::vector<ManifestFile> files = WingetMultiFile(Package(), "bytes", Options());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "AcmeSoftwareInc.AcmeWidget.yaml");
  EXPECT_EQ(files[1].name, "AcmeSoftwareInc.AcmeWidget.installer.yaml");
  EXPECT_EQ(files[2].name, "AcmeSoftwareInc.AcmeWidget.locale.en-US.yaml");
  // The three files repeat the version, so they must agree on it.
  for (const ManifestFile& f : files) {
    EXPECT_NE(f.text.find("PackageVersion: \"2.1.0\"\n"), std::string::npos) << f.name;
  }
}

}  // namespace
}  // namespace tess::builder
