/*
 * Runs osslsigncode on an installer and puts the signed result in its place. The tool writes to a
 * second file beside the installer; that file is read back and checked for a certificate table
 * before it is renamed over the original. The cleanup object is set up before the tool runs, so a
 * throw from then on deletes the installer along with the working files.
 */
#include "builder/signing.h"

#include <fstream>
#include <iterator>
#include <string>

#include "builder/installer_reader.h"
#include "builder/pe_editor.h"
#include "builder/run_program.h"
#include "builder/utf8_path.h"

namespace tess::builder {
namespace fs = std::filesystem;
namespace {

// A file that cannot be opened reads as empty, so a missing log only leaves the tool's words out
// of the message.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Removes the files it names when it goes, unless they were kept.
struct Leftovers {
  std::vector<fs::path> paths;
  ~Leftovers() {
    std::error_code ignored;
    // The error_code form does not throw on a failed removal, which matters while a BuildError is
    // unwinding.
    for (const fs::path& p : paths) fs::remove(p, ignored);
  }
};

}  // namespace

void SignInstaller(const fs::path& installer, const SigningRequest& request) {
  fs::path signed_copy = installer;
  signed_copy += ".signed";
  fs::path log = installer;
  log += ".signing.log";
  // A build whose signing fails leaves no installer, so that an unsigned one is never
  // shipped by mistake.
  Leftovers leftovers{{signed_copy, log, installer}};
  // A copy left by an earlier run would pass the exists test below even if the tool wrote nothing.
  fs::remove(signed_copy);
  fs::remove(log);
  ProgramCall call;
  call.argv = {"osslsigncode", "sign",
               "-h",           "sha256",
               "-certs",       PathToUtf8(request.certificate),
               "-key",         PathToUtf8(request.key),
               "-in",          PathToUtf8(installer),
               "-out",         PathToUtf8(signed_copy)};
  call.output = log;
  call.timeout_seconds = 300;
  const ProgramResult result = RunProgram(call);
  if (!result.started) {
    throw BuildError("cannot start the signing tool osslsigncode (" + result.error +
                     "); install it (Debian: apt-get install osslsigncode)");
  }
  if (result.exit_code != 0 || !fs::exists(signed_copy)) {
    // The tool's first lines say what is wrong; the library's trace after them does not.
    std::string words = ReadAll(log);
    size_t end = 0;
    // Each pass moves end to the next line break: "a\nb\nc\nd" gives 1, 3, 5 and keeps "a\nb\nc".
    // With fewer breaks end becomes npos and the whole text stays.
    for (int line = 0; line < 3 && end != std::string::npos; ++line)
      end = words.find('\n', end == 0 ? 0 : end + 1);
    words = words.substr(0, end);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
    throw BuildError(PathToUtf8(installer) + ": osslsigncode could not sign it" +
                     (result.error.empty() ? "" : " (" + result.error + ")") +
                     (words.empty() ? "" : ":\n" + words));
  }
  const InstallerReport report = ReadInstaller(ReadAll(signed_copy));
  if (report.result != 0 || !report.section.HasCertificate()) {
    throw BuildError(PathToUtf8(installer) + ": the signed installer does not read back (" +
                     (report.result != 0 ? report.failure : "no certificate table") + ")");
  }
  fs::rename(signed_copy, installer);
  // Drops the installer, which must therefore stay last in the list; the log is still deleted on
  // success.
  leftovers.paths.pop_back();
}

}  // namespace tess::builder
