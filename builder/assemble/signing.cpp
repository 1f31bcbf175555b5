/*
 * Signs a finished installer by running osslsigncode on it and swapping the signed copy in.
 * SigningToolCall turns a request into arguments and standard input; SignInstaller runs them,
 * reads the copy back and renames it over the installer. A guard object deletes the working files
 * on every way out, and the installer too unless the last step has been reached.
 */
#include "builder/assemble/signing.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "builder/output/build_error.h"
#include "builder/platform/run_program.h"
#include "builder/platform/utf8_path.h"
#include "builder/reader/installer_reader.h"

namespace tess::builder {
namespace fs = std::filesystem;
namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Removes the files it names when it goes, unless they were kept.
struct Leftovers {
  std::vector<fs::path> paths;
  ~Leftovers() {
    std::error_code ignored;
    for (const fs::path& p : paths) fs::remove(p, ignored);
  }
};

}  // namespace

SigningCall SigningToolCall(const SigningRequest& request, const fs::path& in,
                            const fs::path& out) {
  SigningCall call;
  call.argv = {"osslsigncode", "sign",
               "-h",           "sha256",
               "-certs",       PathToUtf8(request.certificate),
               "-key",         PathToUtf8(request.key)};
  // The file wins if both sources are set. With neither, no -readpass is passed.
  if (!request.password_file.empty()) {
    call.argv.insert(call.argv.end(), {"-readpass", PathToUtf8(request.password_file)});
  } else if (!request.password_variable.empty()) {
    const char* value = std::getenv(request.password_variable.c_str());
    if (!value) {
      throw BuildError("the environment variable " + request.password_variable +
                       " that should hold the key's password is not set");
    }
    call.input = value;
    call.argv.insert(call.argv.end(), {"-readpass", "-"});
  }
  call.argv.insert(call.argv.end(), {"-in", PathToUtf8(in), "-out", PathToUtf8(out)});
  return call;
}

void SignInstaller(const fs::path& installer, const SigningRequest& request) {
  fs::path signed_copy = installer;
  signed_copy += ".signed";
  fs::path log = installer;
  log += ".signing.log";
  // A build whose signing fails leaves no installer, so that an unsigned one is never
  // shipped by mistake.
  Leftovers leftovers{{signed_copy, log, installer}};
  // A copy left by an earlier run would otherwise pass the exists test below as this run's result.
  fs::remove(signed_copy);
  fs::remove(log);
  // Called with the guard already in place, so an unset password variable also removes the
  // installer.
  SigningCall tool = SigningToolCall(request, installer, signed_copy);
  ProgramCall call;
  call.argv = std::move(tool.argv);
  call.input = std::move(tool.input);
  call.output = log;
  call.timeout_seconds = 300;
  const ProgramResult result = RunProgram(call);
  if (!result.started) {
    throw BuildError("cannot start the signing tool osslsigncode (" + result.error +
                     "); install it (Debian: apt-get install osslsigncode)");
  }
  // Exit code 0 alone is not enough: the copy must also be there before it is read.
  if (result.exit_code != 0 || !fs::exists(signed_copy)) {
    // The tool's first lines say what is wrong; the library's trace after them does not.
    // Its password prompts, answered by nothing, say nothing.
    const std::string all = ReadAll(log);
    std::string words;
    int lines = 0;
    // Collects up to three useful lines. A last line without a line break ends at all.size(), and
    // start then lies one past it, which ends the loop.
    for (size_t start = 0; start < all.size() && lines < 3;) {
      size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(start, end - start);
      start = end + 1;
      while (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line.rfind("Enter PEM pass phrase", 0) == 0) continue;
      words += (lines++ ? "\n" : "") + line;
    }
    // The hint is for a request that named no password source; with one given, the tool's words
    // stand alone.
    if (request.password_file.empty() && request.password_variable.empty() &&
        words.find("Wrong password") != std::string::npos) {
      words += "\nthe key is encrypted: give its password with --sign-pass-file or --sign-pass-env";
    }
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
  // The installer is the last path in the list, so this takes it off the guard. It must follow the
  // rename: if that throws, the installer is still removed. The log goes in either case.
  leftovers.paths.pop_back();
}

}  // namespace tess::builder
