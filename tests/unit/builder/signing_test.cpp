// Starting programs without a shell, and a signing that fails leaving no installer.
#include "builder/signing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "builder/pe_editor.h"
#include "builder/run_program.h"

namespace tess::builder {
namespace {
namespace fs = std::filesystem;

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
  call.environment = {"TESS_PROBE=set by the call"};
  call.output = out;
  ProgramResult r = RunProgram(call);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(ReadAll(out), "a; rm -rf x $(y)|set by the call");

  call = {};
  call.argv = {"sh", "-c", "sleep 30"};
  call.timeout_seconds = 0.3;
  r = RunProgram(call);
  EXPECT_TRUE(r.timed_out);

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
  SigningRequest request{installer.parent_path() / "key.pem", installer.parent_path() / "key.pem"};
  try {
    SignInstaller(installer, request);
    ADD_FAILURE() << "signed a file that is no program with no key";
  } catch (const BuildError& e) {
    EXPECT_NE(std::string(e.what()).find("osslsigncode could not sign it"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(installer.parent_path()), {}),
            std::vector<fs::path>{installer.parent_path() / "key.pem"});
  fs::remove_all(installer.parent_path());
}

}  // namespace
}  // namespace tess::builder
