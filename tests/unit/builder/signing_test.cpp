// Starting programs without a shell, signing with an encrypted key whose password never
// reaches a command line, and a signing that fails leaving no installer.
#include "builder/assemble/signing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "builder/assemble/build_installer.h"
#include "builder/output/build_error.h"
#include "builder/platform/run_program.h"
#include "builder/reader/installer_reader.h"
#include "tests/unit/package/pe_fixture.h"

namespace tess::builder {
namespace {
namespace fs = std::filesystem;

// Each call makes a new randomly named folder under the temp folder and returns a path in it
// without creating the file. Two calls give two folders, so a test that needs neighbouring files
// takes parent_path() of one result, and removes that folder at its end.
fs::path ScratchPath(const char* name) {
  std::random_device random;
  fs::path dir = fs::temp_directory_path() / ("tess-signing-" + std::to_string(random()));
  fs::create_directories(dir);
  return dir / name;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RunProgram, ArgumentsEnvironmentExitCodeAndTimeLimit) {
  const fs::path out = ScratchPath("out.txt");
  ProgramCall call;
  // An argument with shell syntax arrives as it is: no shell reads it.
  call.argv = {"sh", "-c", "printf '%s|%s' \"$1\" \"$TESS_PROBE\"; exit 7", "sh",
               "a; rm -rf x $(y)"};
  // The second "sh" in argv becomes $0 of the script, so the odd argument is $1 and is printed
  // before the bar, with this variable after it.
  call.environment = {"TESS_PROBE=set by the call"};
  call.output = out;
  ProgramResult r = RunProgram(call);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(ReadAll(out), "a; rm -rf x $(y)|set by the call");

  // Starting from an empty call drops the output file and environment of the first run.
  call = {};
  call.argv = {"sh", "-c", "sleep 30"};
  call.timeout_seconds = 0.3;
  r = RunProgram(call);
  EXPECT_TRUE(r.timed_out);

  // Input arrives through the pipe; a program that never reads it harms nothing.
  call.argv = {"sh", "-c", "read line; printf '<%s>' \"$line\""};
  call.input = "through the pipe\n";
  call.output = out;
  // Without this, text left by the first run could be read back as if this run had written it. The
  // 0.3 second limit also still applies here, until it is set to 0 further down.
  fs::remove(out);
  r = RunProgram(call);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadAll(out), "<through the pipe>");
  call.argv = {"true"};
  // One MiB is more than a pipe buffers by default, so the writer is still busy when the program
  // exits without reading. That must not change the exit code.
  call.input = std::string(1 << 20, 'x');
  EXPECT_EQ(RunProgram(call).exit_code, 0);
  call.input.clear();
  call.output.clear();

  call.argv = {"tess-no-such-program"};
  call.timeout_seconds = 0;
  EXPECT_FALSE(RunProgram(call).started);
  EXPECT_FALSE(ProgramOnPath("tess-no-such-program"));
  EXPECT_TRUE(ProgramOnPath("sh"));
  fs::remove_all(out.parent_path());
}

TEST(Signing, AFailedSigningLeavesNoInstaller) {
  if (!ProgramOnPath("osslsigncode")) GTEST_SKIP() << "osslsigncode is not installed";
  const fs::path installer = ScratchPath("setup.exe");
  std::ofstream(installer) << "MZ not really a program";
  std::ofstream(installer.parent_path() / "key.pem") << "not a key";
  // One unusable file serves as both certificate and key, and neither a password file nor a
  // variable is named.
  SigningRequest request{
      installer.parent_path() / "key.pem", installer.parent_path() / "key.pem", {}, ""};
  try {
    SignInstaller(installer, request);
    // Records the failure without leaving the test, so the folder is still removed.
    ADD_FAILURE() << "signed a file that is no program with no key";
  } catch (const BuildError& e) {
    EXPECT_NE(std::string(e.what()).find("osslsigncode could not sign it"), std::string::npos)
        << e.what();
  }
  // Comparing the whole folder listing shows that setup.exe is gone and also that no half-written
  // output stays beside it.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(installer.parent_path()), {}),
            std::vector<fs::path>{installer.parent_path() / "key.pem"});
  fs::remove_all(installer.parent_path());
}

// Returns the bytes of an installer with one small file, not yet signed: callers write them to
// disk and pass the path to SignInstaller.
std::string SignedInstaller() {
  fixture::PeSpec spec = fixture::EngineWithPackage("");
  spec.sections.pop_back();
  ArchiveEntry entry;
  entry.record.name = "a.txt";
  entry.content = "signed";
  return BuildInstallerBytes(fixture::MakePe(spec).bytes, MinimalSetupData("Demo"), {entry}, {},
                             nullptr, nullptr);
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes are in the file before a tool opens it.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Expects signing to fail, checks that the installer was removed and returns the error's text. If
// signing succeeds it records a failure and returns "", which then fails the caller's search for a
// phrase too.
std::string Failure(const fs::path& installer, const SigningRequest& request) {
  try {
    SignInstaller(installer, request);
  } catch (const BuildError& e) {
    EXPECT_FALSE(fs::exists(installer));
    return e.what();
  }
  ADD_FAILURE() << "signed";
  return "";
}

TEST(Signing, AnEncryptedKeyTakesItsPasswordFromAFileOrAVariableNeverFromTheCommandLine) {
  if (!ProgramOnPath("osslsigncode") || !ProgramOnPath("openssl")) {
    GTEST_SKIP() << "osslsigncode and openssl are needed";
  }
  const std::string secret = "s3cret pass-phrase";
  // The empty name leaves a trailing separator, which parent_path() strips to give the folder
  // itself.
  const fs::path dir = ScratchPath("").parent_path();
  // The newline ends the line and is no part of the password; the variable below holds the
  // password without it.
  Write(dir / "key.pass", secret + "\n");
  ProgramCall openssl;
  openssl.argv = {"openssl",
                  "req",
                  "-x509",
                  "-newkey",
                  "rsa:2048",
                  "-subj",
                  "/CN=Tessellon Test",
                  "-days",
                  "2",
                  "-keyout",
                  (dir / "key.pem").string(),
                  "-out",
                  (dir / "cert.pem").string(),
                  "-passout",
                  "file:" + (dir / "key.pass").string()};
  ASSERT_EQ(RunProgram(openssl).exit_code, 0);
  // With an unencrypted key, signing could succeed without the password ever being used.
  ASSERT_NE(ReadAll(dir / "key.pem").find("ENCRYPTED"), std::string::npos);
  const fs::path installer = dir / "setup.exe";
  setenv("TESS_TEST_SIGN_PASS", secret.c_str(), 1);

  SigningRequest by_file{dir / "cert.pem", dir / "key.pem", dir / "key.pass", ""};
  SigningRequest by_variable{dir / "cert.pem", dir / "key.pem", "", "TESS_TEST_SIGN_PASS"};
  for (const SigningRequest& request : {by_file, by_variable}) {
    SCOPED_TRACE(request.password_variable);
    const SigningCall call = SigningToolCall(request, installer, dir / "out.exe");
    for (const std::string& a : call.argv) EXPECT_EQ(a.find(secret), std::string::npos) << a;
    // A password file leaves the tool's input empty, while a password from a variable is handed
    // over through that input.
    EXPECT_EQ(call.input, request.password_variable.empty() ? "" : secret);
    // Signing replaces the file in place, so the second round needs an unsigned installer again.
    Write(installer, SignedInstaller());
    SignInstaller(installer, request);
    const InstallerReport report = ReadInstaller(ReadAll(installer));
    EXPECT_EQ(report.result, 0) << report.failure;
    EXPECT_TRUE(report.section.HasCertificate());
  }

  // A wrong, a missing and an unset password: no installer, and no password in the words.
  Write(dir / "wrong.pass", "not the password\n");
  const struct {
    SigningRequest request;
    const char* says;
  } failures[] = {
      {{dir / "cert.pem", dir / "key.pem", dir / "wrong.pass", ""}, "Wrong password"},
      {{dir / "cert.pem", dir / "key.pem", "", ""}, "give its password with --sign-pass-file"},
      {{dir / "cert.pem", dir / "key.pem", "", "TESS_TEST_NO_SUCH_VARIABLE"}, "is not set"},
  };
  for (const auto& f : failures) {
    // Each failure removes the installer, so every case starts by writing it anew.
    Write(installer, SignedInstaller());
    const std::string words = Failure(installer, f.request);
    EXPECT_NE(words.find(f.says), std::string::npos) << words;
    // This phrase is the content of wrong.pass, so finding it would mean that the message repeats
    // a password.
    EXPECT_EQ(words.find("not the password"), std::string::npos) << words;
    // These words begin OpenSSL's prompt for a pass phrase; a build must not pass such a prompt
    // on.
    EXPECT_EQ(words.find("Enter PEM"), std::string::npos) << words;
  }
  unsetenv("TESS_TEST_SIGN_PASS");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tess::builder
