// Signing an installer in the build that writes it, through the signing tool
// osslsigncode (Authenticode with a code-signing certificate and its key). The engine
// reads its package around the certificate table that signing appends, so a signed
// installer installs as the unsigned one does.
#pragma once

#include <filesystem>

namespace tess::builder {

struct SigningRequest {
  std::filesystem::path certificate;  // PEM or DER certificate (chain)
  std::filesystem::path key;          // its private key, unencrypted
};

// Signs the installer in place: the tool writes a signed copy beside it, which then
// replaces it once the builder has read it back as the engine would and found the
// certificate table. Throws BuildError with the tool's own words when signing fails;
// the unsigned installer is then removed, as a failed build leaves no installer.
void SignInstaller(const std::filesystem::path& installer, const SigningRequest& request);

}  // namespace tess::builder
