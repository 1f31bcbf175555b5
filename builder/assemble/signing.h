// Signing an installer in the build that writes it, through the signing tool
// osslsigncode (Authenticode with a code-signing certificate and its key). The engine
// reads its package around the certificate table that signing appends, so a signed
// installer installs as the unsigned one does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tess::builder {

struct SigningRequest {
  std::filesystem::path certificate;  // PEM or DER certificate (chain)
  std::filesystem::path key;          // its private key
  // The password of an encrypted key, from at most one of these: a file whose first
  // line it is, or an environment variable of the builder, named here. The password
  // itself is never on a command line or in a message.
  std::filesystem::path password_file;
  std::string password_variable;
};

// The signing tool's arguments for one request, and what it reads on its standard
// input: a password from the environment goes through the pipe ("-readpass -"), one
// from a file by the file's name. Throws BuildError when the named variable is not set.
struct SigningCall {
  std::vector<std::string> argv;
  std::string input;
};
SigningCall SigningToolCall(const SigningRequest& request, const std::filesystem::path& in,
                            const std::filesystem::path& out);

// Signs the installer in place: the tool writes a signed copy beside it, which then
// replaces it once the builder has read it back as the engine would and found the
// certificate table. Throws BuildError with the tool's own words when signing fails;
// the unsigned installer is then removed, as a failed build leaves no installer.
void SignInstaller(const std::filesystem::path& installer, const SigningRequest& request);

}  // namespace tess::builder
