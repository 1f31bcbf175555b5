#include "engine/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/install_context.h"
#include "engine/run.h"
#include "tests/support/fatal_catcher.h"

namespace tess {
namespace {

// Copies the atoms into standard strings, so that whole lists can be compared and printed by the
// test framework.
std::vector<std::string> Atoms(const char* text) {
  std::vector<std::string> out;
  for (const String& atom : SplitCommandLineAtoms(text)) out.push_back(atom.str());
  return out;
}

TEST(CommandLineAtoms, SplitsByTheQuotingRules) {
  struct Case {
    const char* text;
    std::vector<std::string> atoms;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t\r\n ", {}},
      {"/a", {"/a"}},
      {"  /a   /min  ", {"/a", "/min"}},
      // Quotes stay in the atom; a blank inside quotes does not end it.
      {"/D:\"C:\\Program Files\\X\"", {"/D:\"C:\\Program Files\\X\""}},
      // Two double quotes inside a quoted section stand for one.
      {"/n:\"say \"\"hi\"\"\"", {"/n:\"say \"hi\"\""}},
      // A quoted section may start in the middle of an atom and run to the end.
      {"a\"b c", {"a\"b c\""}},
      // Blanks are trimmed from the remaining text before each atom.
      {"/a  /b", {"/a", "/b"}},
      {"/a \t\r\n/b", {"/a", "/b"}},
      {"\"\" /a", {"\"\"", "/a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Atoms(c.text), c.atoms) << "command line: " << c.text;
  }
}

TEST(CommandLineAtoms, ReadsAtMostNineteen) {
  std::string text;
  // Gives 25 atoms, of which the last six must be dropped without an error.
  for (int i = 0; i < 25; ++i) text += "/a ";
  EXPECT_EQ(Atoms(text.c_str()).size(), 19u);
}

TEST(CommandLine, ReadsEachSwitch) {
  CommandLineResult r = ParseCommandLine(
      "/A -min /d:\"C:\\Program Files\\X\" /N:Prod /r:\"prog.exe `a b`\" "
      "/b1:\"echo `a b`~~dir\" /b1:\"ver\" /B3:\"x\" /LANG:pt-BR");
  ASSERT_EQ(r.error, CommandLineResult::Error::kNone);
  EXPECT_TRUE(r.options.automatic);
  EXPECT_EQ(r.options.language, "pt-BR");
  EXPECT_TRUE(r.options.start_minimized);
  EXPECT_FALSE(r.options.uninstall);
  EXPECT_EQ(r.options.install_dir, "C:\\Program Files\\X");
  EXPECT_EQ(r.options.product_name, "Prod");
  EXPECT_EQ(r.options.run_after_install, "prog.exe \"a b\"");
  EXPECT_EQ(r.options.batch_additions[0], "\r\necho \"a b\"\r\ndir\r\nver");
  EXPECT_EQ(r.options.batch_additions[1], "");
  EXPECT_EQ(r.options.batch_additions[2], "\r\nx");
}

// Who the installation is for: the later switch wins; "/allusersx" and the like are not
// these switches; "/currentuser" is not taken for /u.
TEST(CommandLine, ScopeSwitches) {
  struct Case {
    const char* text;
    bool all_users, current_user, uninstall;
  } cases[] = {
      {"/allusers", true, false, false},
      {"-CurrentUser", false, true, false},
      {"/currentuser /ALLUSERS", true, false, false},
      {"/allusers /currentuser /u:\"X\"", false, true, true},
      {"/a", false, false, false},
  };
  for (const Case& c : cases) {
    CommandLineResult r = ParseCommandLine(c.text);
    ASSERT_EQ(r.error, CommandLineResult::Error::kNone) << c.text;
    EXPECT_EQ(r.options.all_users, c.all_users) << c.text;
    EXPECT_EQ(r.options.current_user, c.current_user) << c.text;
    EXPECT_EQ(r.options.uninstall, c.uninstall) << c.text;
  }
  EXPECT_EQ(ParseCommandLine("/allusersx").error, CommandLineResult::Error::kIllegalAtom);
}

TEST(CommandLine, UninstallForms) {
  struct Case {
    const char* text;
    bool uninstall;
    const char* product;
  };
  // A product name may come with or without quotes, and without a name the product stays empty.
  // The last row shows that an unrelated switch leaves both fields alone.
  const Case cases[] = {
      {"/u:\"My Product\"", true, "My Product"},
      {"/u:Product", true, "Product"},
      {"-U:\"Nope\"", true, "Nope"},
      {"/u", true, ""},
      {"/uninstall", true, ""},
      {"/a", false, ""},
  };
  for (const Case& c : cases) {
    CommandLineResult r = ParseCommandLine(c.text);
    EXPECT_EQ(r.error, CommandLineResult::Error::kNone) << c.text;
    EXPECT_EQ(r.options.uninstall, c.uninstall) << c.text;
    EXPECT_EQ(r.options.uninstall_product, c.product) << c.text;
  }
}

TEST(CommandLine, RejectsWithTheRightComplaint) {
  struct Case {
    const char* text;
    const char* complaint;
  };
  // An atom without a slash or dash is unexpected, while one with it but of unknown form is
  // illegal and is quoted without its first character. The /r and /b1 rows fail because their
  // values lack quotes, and /b4 because the number is out of range.
  const Case cases[] = {
      {"x", "Unexpected command line parameter:\nx"},
      {"/a setup", "Unexpected command line parameter:\nsetup"},
      {"/auto", "Illegal command line atom:\nauto"},
      {"/r:prog.exe", "Illegal command line atom:\nr:prog.exe"},
      {"/b1:echo", "Illegal command line atom:\nb1:echo"},
      {"/b4:\"x\"", "Illegal command line atom:\nb4:\"x\""},
  };
  for (const Case& c : cases) {
    CommandLineResult r = ParseCommandLine(c.text);
    EXPECT_NE(r.error, CommandLineResult::Error::kNone) << c.text;
    EXPECT_EQ(UsageComplaint(r), c.complaint) << c.text;
  }
}

TEST(CommandLine, LoneSlashOrDashIsIgnored) {
  CommandLineResult r = ParseCommandLine("/ - /a");
  EXPECT_EQ(r.error, CommandLineResult::Error::kNone);
  EXPECT_TRUE(r.options.automatic);
}

TEST(CommandLine, TwentiethAtomIsIgnoredEvenWhenIllegal) {
  std::string text;
  // Nineteen valid atoms use up the limit, so the bad one after them is never read and cannot
  // raise an error.
  for (int i = 0; i < 19; ++i) text += "/min ";
  text += "/bogus";
  EXPECT_EQ(ParseCommandLine(text.c_str()).error, CommandLineResult::Error::kNone);
}

TEST(CommandLine, HostileInputNeverCrashes) {
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "/a ";
  EXPECT_EQ(ParseCommandLine(many.c_str()).error, CommandLineResult::Error::kNone);

  // An unbalanced quote runs to the end of the text.
  CommandLineResult open = ParseCommandLine("/d:\"C:\\no end");
  EXPECT_EQ(open.error, CommandLineResult::Error::kNone);
  EXPECT_EQ(open.options.install_dir, "C:\\no end");

  // The value is 1,048,576 bytes long and must arrive whole, so the product name has no fixed
  // buffer at this stage.
  std::string huge = "/n:\"" + std::string(1 << 20, 'x') + "\"";
  CommandLineResult big = ParseCommandLine(huge.c_str());
  EXPECT_EQ(big.options.product_name.length(), 1 << 20);
}

TEST(UsageMessage, NamesTheProgramAndEverySwitchButMin) {
  // StopWithUsage does not return normally, so it runs inside FatalTextOf, which hands back the
  // text of the stop.
  String text(testing::FatalTextOf([] { StopWithUsage("Product name required", "setup.exe"); }));
  EXPECT_TRUE(text.StartsWith("Product name required\r\n\r\nUsage:\r\nsetup.exe [/a] "));
  EXPECT_TRUE(
      text.Contains("/r:\"program\"\tRun the specified program after a successful "
                    "installation."));
  EXPECT_FALSE(text.Contains("/min"));
}

TEST(UsageMessage, IsAFatalStopCutLikeEveryFormattedFatalText) {
  // The program name in the usage text comes from the last part of this path, so it must be set
  // before ApplyCommandLine runs.
  InstallContext context;
  context.module_path = "C:\\Downloads\\setup.exe";
  struct Case {
    std::string command_tail;
    std::string opening;
    size_t size;  // 0: the whole message
  };
  const Case cases[] = {
      {"bogus", "Unexpected command line parameter:\nbogus\r\n\r\nUsage:\r\nsetup.exe [/a]", 0},
      // A complaint longer than the buffer leaves exactly 4,095 bytes of it.
      {"/" + std::string(10000, 'x'), "Illegal command line atom:\nxxxx", 4095},
  };
  for (const Case& c : cases) {
    const std::string text =
        testing::FatalTextOf([&] { ApplyCommandLine(context, c.command_tail.c_str()); });
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. Just 80 bytes are printed on failure, since the text can be thousands long.
    EXPECT_EQ(text.rfind(c.opening, 0), 0u) << text.substr(0, 80);
    if (c.size) {
      EXPECT_EQ(text.size(), c.size);
    } else {
      // A short complaint leaves room for the whole usage text, so its last sentence must still be
      // there. In the long case the complaint fills the buffer and the usage text is lost.
      EXPECT_TRUE(text.ends_with("after a successful installation.")) << text;
    }
  }
}

TEST(OwnPath, FollowsTheProcessCommandLine) {
  struct Case {
    const char* command_line;
    const char* path;
  };
  // A quoted path ends at its closing quote, with a doubled quote standing for one, and an
  // unquoted path ends at the first blank. A name without an extension gets .EXE, and a dot in a
  // folder name does not count as one, as the dir.v2 row shows. A blank command line falls back to
  // the module path passed as the second argument.
  const Case cases[] = {
      {"\"C:\\Downloads\\My Setup.exe\" /a", "C:\\Downloads\\My Setup.exe"},
      {"  C:\\Temp\\setup.exe /a", "C:\\Temp\\setup.exe"},
      {"C:\\Temp\\setup /a", "C:\\Temp\\setup.EXE"},
      {"\"C:\\a\"\"b\\s.exe\"", "C:\\a\"b\\s.exe"},
      {"C:\\dir.v2\\setup", "C:\\dir.v2\\setup.EXE"},
      {"   ", "C:\\module\\path.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OwnPathFromCommandLine(c.command_line, "C:\\module\\path.exe"), c.path)
        << c.command_line;
  }
}

}  // namespace
}  // namespace tess
