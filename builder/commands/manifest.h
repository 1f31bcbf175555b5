// `tessellon manifest --winget`: the package-manager manifest of an installer, from what
// its package holds (names, version, publisher, exit codes) and its bytes (the hash):
// the one-file form, or the three files (version, installer, default locale) that a
// package repository takes.
#pragma once

#include <string>
#include <vector>

#include "builder/reader/installer_reader.h"

namespace tess::builder {

struct ManifestOptions {
  std::string url;         // where users download the installer (required)
  std::string identifier;  // "Publisher.Product"; empty: made from the package
  std::string license = "Proprietary";
  std::string locale = "en-US";
};

struct ManifestFile {
  std::string name;  // "<identifier>.installer.yaml", ...
  std::string text;
};

// The identifier made from the package: publisher and product name without the
// characters an identifier may not hold, joined by a dot ("" when either is empty).
std::string DefaultPackageIdentifier(const SetupData& setup);

// A YAML double-quoted scalar of a UTF-8 text.
std::string YamlQuoted(const std::string& text);

// What keeps the installer from a manifest ("" when nothing): a corrupt installer, no
// version, an identifier or address that the repository refuses, a password that an
// unattended run would ask for.
std::string ManifestProblem(const InstallerReport& report, const ManifestOptions& options);

// The one-file manifest, and the three files of the multi-file form. installer is the
// installer's bytes (for the hash); report its reading (ManifestProblem "" first).
std::string WingetSingleton(const InstallerReport& report, const std::string& installer,
                            const ManifestOptions& options);
std::vector<ManifestFile> WingetMultiFile(const InstallerReport& report,
                                          const std::string& installer,
                                          const ManifestOptions& options);

}  // namespace tess::builder
