// The builder's command line as a user meets it: exact messages and exit codes for
// command lines that are wrong, help and version for those that ask.
#include "builder/commands/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "builder/output/json.h"
#include "builder/project/cli_values.h"

namespace tess::builder {
namespace {

// Runs the builder's command line inside the test process and compares exit code, stdout and
// stderr with what a user should see. Tessellon turns a list of arguments into an argv, calls
// RunCommandLine with string streams and returns the three results as an Outcome. The cases
// separate mistakes in the command line (kExitUsage) from failures met while carrying out a
// command (kExitFailure), and check that refused builds leave the file system as it was. The size
// parser behind the options is tested directly at the end.
struct Outcome {
  int code;
  std::string out, err;
};

// The program name goes in first, as argv[0]. The pointers in argv refer to the strings in args,
// so args must not be changed once they are collected.
Outcome Tessellon(std::vector<std::string> args) {
  args.insert(args.begin(), "tessellon");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int code = RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

// Built from the source directory, so the tests find it from whatever folder they run in. Some
// tests also pass it as --engine: it exists, which satisfies the option's check, but it is no
// executable.
const std::string kProject = std::string(TESS_SOURCE_DIR) + "/examples/hello/project.toml";

// Whole messages are compared, including the closing hint, which names the subcommand once one is
// recognised and the program otherwise. Nothing may appear on stdout, where a script would take it
// for a result.
TEST(CommandLine, BadCommandLinesNameTheOptionAndExitWithTwo) {
  const std::string build = "\nRun 'tessellon build --help' for the options.\n";
  const std::string top = "\nRun 'tessellon --help' for the options.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Rows worth noting: --levle=fast is reported without its value; -1 after --threads is taken as
  // the value and not as an option; 16XB fails to parse, whereas 1GiB parses to 1073741824 and
  // then exceeds the limit of 268435456.
  const Case cases[] = {
      {{"frob"},
       "tessellon: unknown command 'frob'; expected build, inspect, verify, extract, manifest or "
       "test" +
           top},
      {{"--frob"}, "tessellon: unknown option --frob" + top},
      {{"build", kProject, "--frob", "-o", "a.exe"}, "tessellon: unknown option --frob" + build},
      // An unknown option comes first, before a missing option or its stray value.
      {{"build", "--no-such-option"}, "tessellon: unknown option --no-such-option" + build},
      {{"build", "--frobnicate", "x"}, "tessellon: unknown option --frobnicate" + build},
      {{"build", kProject, "-o", "a.exe", "--levle=fast"},
       "tessellon: unknown option --levle" + build},
      {{"build", kProject, "-x", "-o", "a.exe"}, "tessellon: unknown option -x" + build},
      {{"build", kProject, "-o"}, "tessellon: --output: needs a value (OUTPUT.exe)" + build},
      {{"build", kProject, "--level"}, "tessellon: --level: needs a value (LEVEL)" + build},
      {{"build", kProject}, "tessellon: --output is required" + build},
      {{"build", kProject, "-o", "a.exe", "--output", "b.exe"},
       "tessellon: --output: given 2 times; it takes one value" + build},
      {{"build", kProject, "--level", "max2", "-o", "a.exe"},
       "tessellon: --level: expected fast, best, max or store, not 'max2'" + build},
      {{"build", kProject, "--chunk-size", "16XB", "-o", "a.exe"},
       "tessellon: --chunk-size: expected a size such as 16MiB, 64KiB or 4096, not '16XB'" + build},
      {{"build", kProject, "--chunk-size", "1GiB", "-o", "a.exe"},
       "tessellon: --chunk-size: must be between 64 and 268435456 bytes, not 1GiB" + build},
      {{"build", kProject, "--threads", "-1", "-o", "a.exe"},
       "tessellon: --threads: expected a number from 0 to 1024, not '-1'" + build},
      {{"build", "missing.toml", "-o", "a.exe"},
       "tessellon: PROJECT.toml: File does not exist: missing.toml" + build},
      {{"build", kProject, kProject, "-o", "a.exe"},
       "tessellon: unexpected argument " + kProject + build},
      {{"build", kProject, "--engine", "missing.exe", "-o", "a.exe"},
       "tessellon: --engine: File does not exist: missing.exe" + build},
      {{"inspect", "--json"},
       "tessellon: INSTALLER.exe is required\nRun 'tessellon inspect --help' for the options.\n"},
      {{"verify", "--json", "a.exe"},
       "tessellon: unknown option --json\nRun 'tessellon verify --help' for the options.\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = Tessellon(c.args);
    EXPECT_EQ(r.code, kExitUsage) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "") << c.err;
  }
  // No command at all: the overview, on stderr.
  const Outcome none = Tessellon({});
  EXPECT_EQ(none.code, kExitUsage);
  EXPECT_NE(none.err.find("Subcommands:"), std::string::npos) << none.err;
}

// Help that was asked for is a success and goes to stdout, unlike the same kind of text shown when
// no command is given. Only fragments are checked, among them the defaults, as in --threads N=0.
TEST(CommandLine, HelpAndVersionGoToStdoutAndSucceed) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shows;
  };
  const Case cases[] = {
      {{"--help"}, {"build", "inspect", "verify", "tessellon COMMAND --help"}},
      {{"help"}, {"build", "inspect", "verify"}},
      {{"build", "--help"},
       {"--chunk-size SIZE=16MiB", "--threads N=0", "fast, best, max or store", "-o,--output",
        "tessellon build examples/hello/project.toml -o hello-setup.exe"}},
      {{"inspect", "-h"}, {"--json", "tessellon inspect --json hello-setup.exe"}},
      {{"verify", "--help"}, {"corrupt-installer", "tessellon verify hello-setup.exe"}},
      {{"--version"}, {"tessellon 27.0.3\nengine    ", "\ncatalogs  "}},
  };
  for (const Case& c : cases) {
    const Outcome r = Tessellon(c.args);
    EXPECT_EQ(r.code, kExitSuccess) << c.args[0] << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& s : c.shows)
      EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
}

// These command lines parse correctly, so the error comes without the hint to read the help, and
// the code is 1. For inspect, a missing file is such a failure, while build treats a missing
// project as a usage error.
TEST(CommandLine, FailuresAfterTheCommandLineExitWithOne) {
  Outcome r = Tessellon({"inspect", "missing-setup.exe"});
  EXPECT_EQ(r.code, kExitFailure);
  EXPECT_EQ(r.err, "tessellon: missing-setup.exe: cannot be read: No such file or directory\n");
  // Checked before the engine is read or anything is packed.
  r = Tessellon({"build", kProject, "--engine", kProject, "-o", "no-such-folder/sub/a.exe"});
  EXPECT_EQ(r.code, kExitFailure);
  // The engine passed here is a text file. If it were read first, the message would be about the
  // engine, so this text shows that the output folder is checked earlier.
  EXPECT_EQ(r.err,
            "tessellon: error: no-such-folder/sub/a.exe: cannot be created: its folder "
            "no-such-folder/sub does not exist\n");
  r = Tessellon({"build", kProject, "--engine", kProject, "-o", kProject + "/a.exe"});
  EXPECT_EQ(r.code, kExitFailure);
  // Here the output's parent exists but is a regular file, which gets a message different from
  // that of a missing folder.
  EXPECT_EQ(r.err, "tessellon: error: " + kProject + "/a.exe: cannot be created: " + kProject +
                       " is not a folder\n");
  r = Tessellon({"verify", kProject});
  EXPECT_EQ(r.code, kExitFailure);
  // rfind with position 0 tests whether the output starts with this text; the reason after it is
  // left open. The verdict is read from stdout, not stderr.
  EXPECT_EQ(r.out.rfind(kProject + ": FAILED: ", 0), 0u) << r.out;
}

// An output that exists as anything but a regular file is refused before anything is
// written, and is left as it was: the build would otherwise rename a regular file over a
// device node or a pipe.
TEST(CommandLine, BuildRefusesAnOutputThatIsNotARegularFile) {
  namespace fs = std::filesystem;
  // The random name keeps runs apart: mkfifo and create_symlink both fail when their target
  // already exists, for instance after an interrupted run.
  const fs::path dir =
      fs::temp_directory_path() / ("tess-output-" + std::to_string(std::random_device()()));
  fs::create_directories(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // A link to /dev/null stands for the device itself: the build follows it.
  fs::create_symlink("/dev/null", dir / "mynull");
  // what is the wording expected in the message; stays is the file type that must still be found
  // at the path after the refusal.
  const struct {
    const char* name;
    const char* what;
    fs::file_type stays;
  } cases[] = {
      {"pipe", "is a FIFO (named pipe)", fs::file_type::fifo},
      {"mynull", "is a character device", fs::file_type::character},
      {"folder", "is a folder", fs::file_type::directory},
  };
  for (const auto& c : cases) {
    const std::string output = (dir / c.name).string();
    const Outcome r = Tessellon({"build", kProject, "-o", output});
    // A usage error, unlike the missing output folder, which ends with kExitFailure.
    EXPECT_EQ(r.code, kExitUsage) << c.name;
    EXPECT_EQ(r.err, "tessellon: --output: exists and " + std::string(c.what) +
                         "; name a new file or a regular file to replace: " + output +
                         "\nRun 'tessellon build --help' for the options.\n");
    // fs::status follows links, so mynull reports the character device behind it. That the link
    // itself survived is checked separately after the loop.
    EXPECT_EQ(fs::status(output).type(), c.stays) << c.name;
    // A .partial file beside the output would show that writing had begun before the refusal.
    EXPECT_FALSE(fs::exists(output + ".partial")) << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "mynull"));
  fs::remove_all(dir);
}

// A file of --files that lands where a project record does is refused with the
// record's line: one of the two would silently remain.
TEST(CommandLine, FilesOfAFolderMustNotTakeAProjectRecordsPlace) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("tess-files-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  // The stream is a temporary and closes here, so the file is complete before the build lists the
  // folder.
  std::ofstream(dir / "README.TXT") << "another readme";
  // The engine is not read before the check.
  const Outcome r = Tessellon({"build", kProject, "--files", dir.string(), "--engine", kProject,
                               "-o", (dir / "out.exe").string()});
  EXPECT_EQ(r.code, kExitFailure) << r.err;
  // 69 is the line of the record in the example project. Adding or removing lines above that
  // record changes the number, and this text must then follow.
  EXPECT_NE(r.err.find("README.TXT goes to the same place as the record at " + kProject + ":69"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.exe"));
  fs::remove_all(dir);
}

// ParseSize takes digits with an optional unit directly after them, and gives no value for
// anything else. Limits of a single option, such as the lowest chunk size of 64, are not its
// concern: 0 is a valid size here.
TEST(CliValues, SizesTakeBinaryUnits) {
  struct Case {
    const char* text;
    std::optional<int64_t> size;
  };
  // The overflow rows sit on the edge: 9223372036854775807 is the largest int64_t, one more is
  // refused, and 8589934592GiB is 2^33 * 2^30 = 2^63, too large only after the unit is applied.
  // The 2GiB row widens to int64_t before shifting because 2^31 does not fit in an int.
  const Case cases[] = {
      {"4096", 4096},
      {"0", 0},
      {"16MiB", 16 << 20},
      {"64KiB", 64 << 10},
      {"2GiB", int64_t{2} << 30},
      {"100B", 100},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"8589934592GiB", std::nullopt},
      {"", std::nullopt},
      {"MiB", std::nullopt},
      {"16 MiB", std::nullopt},
      {"16mib", std::nullopt},
      {"-1", std::nullopt},
      {"1.5MiB", std::nullopt},
  };
  // An empty optional equals only another empty one, so a refused text cannot pass for the size 0.
  for (const Case& c : cases) EXPECT_EQ(ParseSize(c.text), c.size) << c.text;
}

}  // namespace
}  // namespace tess::builder
