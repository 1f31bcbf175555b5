/*
 * Turns the reading of an installer and the command's options into winget YAML by joining text
 * fragments. The one-file and the three-file forms are built from the same helpers, so the fields
 * they share come out alike. The writers check nothing themselves: ManifestProblem has to return
 * "" before either of them is called. Both sides resolve the identifier through Identifier(), so
 * the name that was checked is the name that is written.
 */
#include "builder/commands/manifest.h"

#include <cstdio>
#include <regex>

#include "builder/commands/sha256.h"
#include "builder/output/report_text.h"

namespace tess::builder {
namespace {

// Used in the schema line of Header and in the ManifestVersion line of Footer, which have to name
// the same version.
constexpr char kManifestVersion[] = "1.6.0";

// What a part of an identifier made from the package keeps: letters, digits, "-", "_",
// "+" and letters beyond ASCII; blanks, dots (which separate parts) and punctuation go.
bool IdentifierCharacter(unsigned char c) {
  // Each byte of a multi-byte UTF-8 sequence is 0x80 or higher, so such characters pass whole. The
  // parameter has to be unsigned, because a signed char would never reach 0x80.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '+' || c >= 0x80;
}

// Filters first and cuts afterwards, so dropped characters do not use up the limit: "My App 2.0"
// becomes "MyApp20".
std::string IdentifierPart(const std::string& text) {
  std::string part;
  for (unsigned char c : text)
    if (IdentifierCharacter(c)) part += static_cast<char>(c);
  // Counted in bytes; 32 is also the most that kIdentifier in ManifestProblem accepts for one
  // part.
  return part.substr(0, 32);
}

std::string Utf8(const String& text) { return PackageTextUtf8(text.view()); }

// The option wins over the package. The result is "" when the option is empty and the package
// yields no default, which ManifestProblem reports.
std::string Identifier(const InstallerReport& r, const ManifestOptions& o) {
  return o.identifier.empty() ? DefaultPackageIdentifier(r.setup) : o.identifier;
}

std::string Header(const char* schema) {
  return std::string("# Written by tessellon manifest from the installer's package.\n") +
         "# yaml-language-server: $schema=https://aka.ms/winget-manifest." + schema + "." +
         kManifestVersion + ".schema.json\n\n";
}

std::string Identity(const InstallerReport& r, const ManifestOptions& o) {
  return "PackageIdentifier: " + YamlQuoted(Identifier(r, o)) + "\n" +
         "PackageVersion: " + YamlQuoted(Utf8(r.setup.DisplayVersion)) + "\n";
}

std::string Locale(const InstallerReport& r, const ManifestOptions& o) {
  const SetupData& s = r.setup;
  // Falls back to the product name, so that a package without a description still gets a
  // ShortDescription.
  const std::string description =
      s.ProductDescription.empty() ? Utf8(s.ProductName) : Utf8(s.ProductDescription);
  return "PackageLocale: " + YamlQuoted(o.locale) + "\n" +
         "Publisher: " + YamlQuoted(Utf8(s.Publisher)) + "\n" +
         "PackageName: " + YamlQuoted(Utf8(s.ProductName)) + "\n" +
         "License: " + YamlQuoted(o.license) + "\n" +
         "ShortDescription: " + YamlQuoted(description) + "\n";
}

std::string Installers(const InstallerReport& r, const std::string& installer,
                       const ManifestOptions& o) {
  const SetupData& s = r.setup;
  // The name of the Uninstall key the engine registers (the reader gives it the product
  // name when the package names none).
  const std::string product_code = Utf8(s.ProductKeyName);
  std::string out = "Installers:\n";
  out += std::string("  - Architecture: ") + (s.Bitness == 1 ? "x64" : "x86") + "\n";
  out += "    InstallerType: exe\n";
  out += "    InstallerUrl: " + YamlQuoted(o.url) + "\n";
  // Hashes the bytes handed in, so they must be the very file that the url serves; winget refuses
  // a download whose hash differs.
  out += "    InstallerSha256: " + Sha256Hex(installer) + "\n";
  out += "    Scope: machine\n";
  out += "    InstallerSwitches:\n";
  out += "      Silent: \"/a\"\n";
  out += "      SilentWithProgress: \"/a\"\n";
  // winget puts the chosen folder in place of <INSTALLPATH>. YamlQuoted escapes the inner quotes,
  // which keep a folder with blanks in one argument.
  out += "      InstallLocation: " + YamlQuoted("/d:\"<INSTALLPATH>\"") + "\n";
  // Only conventional exit codes tell success from failure (ManifestProblem refuses the
  // classic set, which ends success, cancel and failure alike with 1).
  out += "    ExpectedReturnCodes:\n";
  out += "      - InstallerReturnCode: 1602\n        ReturnResponse: cancelledByUser\n";
  out += "      - InstallerReturnCode: 3010\n        ReturnResponse: rebootRequiredToFinish\n";
  // ProductCode and the entries below describe an Uninstall key, so they are left out when the
  // package has no uninstall support.
  if (s.ProductFlags & kFlagUninstallSupport) {
    out += "    ProductCode: " + YamlQuoted(product_code) + "\n";
    out += "    AppsAndFeaturesEntries:\n";
    out += "      - DisplayName: " + YamlQuoted(Utf8(s.ProductName)) + "\n";
    if (!s.Publisher.empty()) out += "        Publisher: " + YamlQuoted(Utf8(s.Publisher)) + "\n";
    out += "        DisplayVersion: " + YamlQuoted(Utf8(s.DisplayVersion)) + "\n";
    out += "        ProductCode: " + YamlQuoted(product_code) + "\n";
  }
  return out;
}

std::string Footer(const char* type) {
  return std::string("ManifestType: ") + type + "\nManifestVersion: " + kManifestVersion + "\n";
}

}  // namespace

// Tests the parts after filtering: a publisher of "..." leaves nothing, and the result is ""
// rather than ".Product".
std::string DefaultPackageIdentifier(const SetupData& setup) {
  const std::string publisher = IdentifierPart(Utf8(setup.Publisher));
  const std::string product = IdentifierPart(Utf8(setup.ProductName));
  if (publisher.empty() || product.empty()) return "";
  return publisher + "." + product;
}

std::string YamlQuoted(const std::string& text) {
  std::string out = "\"";
  // As unsigned char, UTF-8 bytes stay above 0x7F and are copied; as negative values they would
  // fall under the control character test.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      // An escape takes four characters and the terminator: a line feed becomes \x0A, so a value
      // cannot spill onto a new YAML line.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string ManifestProblem(const InstallerReport& r, const ManifestOptions& o) {
  // Comes first, because the tests below rely on a setup that was read without failure.
  if (r.result != 0) return r.failure;
  const SetupData& s = r.setup;
  if (!s.InstallPassword.empty()) {
    return "the package asks for a password, also in an unattended run, so a package manager "
           "cannot install it";
  }
  // One part and one to seven more, thus two to eight: "Tess.App" matches, "Tess" and "Tess.App."
  // do not. The pattern also bars path separators, as the identifier becomes a file name in
  // WingetMultiFile.
  static const std::regex kIdentifier(
      R"(^[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}$)");
  const std::string id = Identifier(r, o);
  if (id.empty()) return "the package names no publisher to make an identifier of; give --id";
  if (!std::regex_match(id, kIdentifier)) {
    return "'" + id + "' is not an identifier of the form Publisher.Product (give --id)";
  }
  // Blanks and dots are allowed, so "1.2 beta" matches; an empty text or "1/2" does not.
  static const std::regex kVersion(R"(^[^\\/:*?"<>|\x01-\x1f]{1,128}$)");
  if (!std::regex_match(Utf8(s.DisplayVersion), kVersion)) {
    return "the package's display version '" + Utf8(s.DisplayVersion) +
           "' is empty or not a version a package repository takes";
  }
  static const std::regex kUrl(R"(^https?://[^\s"]{1,2040}$)");
  if (!std::regex_match(o.url, kUrl)) {
    return "--url '" + o.url + "' is not an http:// or https:// address";
  }
  // "en-US" and "zh-Hans-CN" match, "en_US" and "english" do not. Only letters and hyphens get
  // through, which matters because the locale becomes part of a file name.
  static const std::regex kLocale(
      R"(^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$)");
  if (!std::regex_match(o.locale, kLocale)) return "--locale '" + o.locale + "' is not a locale";
  if (s.Publisher.empty()) return "the package names no publisher (product.publisher)";
  // Installers writes meanings for exit codes 1602 and 3010, which hold only when the package uses
  // conventional codes.
  if (!s.Extensions.ConventionalExitCodes()) {
    return "the package ends with exit code 1 after success, cancel and failure alike, so a "
           "package manager cannot tell them apart; set conventional_exit_codes = true in the "
           "project's [options]";
  }
  return "";
}

std::string WingetSingleton(const InstallerReport& r, const std::string& installer,
                            const ManifestOptions& o) {
  return Header("singleton") + Identity(r, o) + Locale(r, o) + Installers(r, installer, o) +
         Footer("singleton");
}

// Each file repeats the identity, which ties the three together. For "Tess.App" and "en-US" the
// names are Tess.App.yaml, Tess.App.installer.yaml and Tess.App.locale.en-US.yaml; DefaultLocale
// in the first has to match the locale of the third.
std::vector<ManifestFile> WingetMultiFile(const InstallerReport& r, const std::string& installer,
                                          const ManifestOptions& o) {
  const std::string id = Identifier(r, o);
  return {
      {id + ".yaml", Header("version") + Identity(r, o) + "DefaultLocale: " + YamlQuoted(o.locale) +
                         "\n" + Footer("version")},
      {id + ".installer.yaml",
       Header("installer") + Identity(r, o) + Installers(r, installer, o) + Footer("installer")},
      {id + ".locale." + o.locale + ".yaml",
       Header("defaultLocale") + Identity(r, o) + Locale(r, o) + Footer("defaultLocale")},
  };
}

}  // namespace tess::builder
