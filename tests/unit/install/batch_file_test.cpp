/*
 * Checks the text side of running a batch: cleaning the commands, writing the SET lines, composing
 * the file and building the interpreter's command line. BatchVariables lists names and values, and
 * ComposeBatchFile puts them as SET lines ahead of the commands. A flag chooses between the quoted
 * syntax of NT and the plain one of older systems, and it has to match in the file and on the
 * command line. Texts starting with "|" are UTF-8, others are in the code page. Nothing is
 * executed here.
 */
#include "install/batch_file.h"

#include <gtest/gtest.h>

#include "install/batch_runner.h"
#include "system/memory_registry.h"
#include "system/memory_system_facts.h"
#include "system/path_variables.h"

namespace tess {
namespace {

TEST(BatchText, BlankTextsRunNothing) {
  // A text of blanks and line ends counts as blank, while a lone @ or a rem line does not.
  for (const char* text : {"", " ", "\r\n\r\n", " \t\n\r "}) EXPECT_TRUE(IsBlankBatchText(text));
  for (const char* text : {"x", "\r\n@\r\n", " rem"}) EXPECT_FALSE(IsBlankBatchText(text));
}

TEST(BatchText, PauseLinesAreDroppedOtherLinesKeptAsTheyAre) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"PAUSE\r\necho a\r\n", "echo a\r\n"},
      {"echo a\npause\n@Pause\n  @  pause  \nb", "echo a\nb"},
      {"pause > nul\r\nPAUSED\r\n@@pause\r\n", "pause > nul\r\nPAUSED\r\n@@pause\r\n"},
      {"a\rPAUSE\rb", "a\rb"},
      {"echo a\r\npause", "echo a\r\n"},
      {"\r\n\r\npause\r\n", "\r\n\r\n"},
  };
  // A line is dropped when it holds pause in any case, with at most one @ and blanks around it. A
  // redirection or a second @ keeps it. The line end goes with the dropped line, and the other
  // line ends stay as they were, even a lone carriage return.
  for (const Case& c : cases) EXPECT_EQ(DropPauseLines(c.in), c.out) << c.in;
}

TEST(BatchText, EveryLineEndBecomesCrLfAndTheLastLineGetsOne) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rb\n\nc", "a\r\nb\r\n\r\nc\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithCrLfLineEnds(c.in), c.out) << c.in;
}

TEST(BatchSetLine, ValuesAreDataOnNtAndPlainOnOldSystems) {
  struct Case {
    const char* value;
    bool quoted;
    const char* line;
  } cases[] = {
      {"C:\\Users\\Tom & Jerry\\100%", true,
       "SET \"InstallDir=C:\\Users\\Tom & Jerry\\100%%\"\r\n"},
      {"%PATH%", true, "SET \"InstallDir=%%PATH%%\"\r\n"},
      {"a \"b\" | c\r\nd", true, "SET \"InstallDir=a b | cd\"\r\n"},
      {"", true, "SET \"InstallDir=\"\r\n"},
      {"C:\\PROGRA~1\\APP", false, "SET InstallDir=C:\\PROGRA~1\\APP\r\n"},
      {"", false, "SET InstallDir=\r\n"},
  };
  // In the quoted form a percent sign is doubled so that the interpreter does not expand it, and
  // quotes and line ends are removed because they would end the value early. The third row thus
  // joins c and d into cd. The plain form takes the value unchanged.
  for (const Case& c : cases) EXPECT_EQ(BatchSetLine("InstallDir", c.value, c.quoted), c.line);
}

TEST(BatchSetLine, TextsAreWrittenInUtf8BeforeTheCodePageStep) {
  // "\xE9" is e-acute in code page 1252; a "|" text is UTF-8 already.
  EXPECT_EQ(BatchSetLine("A", "C:\\Caf\xE9", true), "SET \"A=C:\\Caf\xC3\xA9\"\r\n");
  EXPECT_EQ(BatchSetLine("A", "|C:\\\xE6\x97\xA5", true), "SET \"A=C:\\\xE6\x97\xA5\"\r\n");
}

TEST(BatchFile, VariablesInTheirOrderThenTheCommands) {
  MemoryRegistry registry;
  MemorySystemFacts facts(registry);
  facts.windows_directory = "C:\\Windows";
  facts.system_directory = "C:\\Windows\\system32";
  facts.module_file_name = "D:\\dl\\setup.exe";
  PathContext context;
  context.product_name = "Tom & Jerry";
  context.version = "2.0";
  context.uninstall_dir = "C:\\App\\uninst";
  PathVariables variables(facts, context);

  Vector<BatchVariable> list = BatchVariables(variables, "C:\\App", true);
  // Stops the test on a wrong size, since the checks below index up to entry 33.
  ASSERT_EQ(list.size(), 34u);
  EXPECT_STREQ(list[0].name, "InstallDir");
  EXPECT_EQ(list[1].value, "C:");
  EXPECT_STREQ(list[2].name, "Bits");
  EXPECT_EQ(list[2].value, "64");
  EXPECT_STREQ(list[3].name, "UninstallDir");
  EXPECT_EQ(list[3].value, "C:\\App\\uninst");
  EXPECT_STREQ(list[8].name, "InstallerDrive");
  EXPECT_EQ(list[8].value, "D:");
  EXPECT_STREQ(list[33].name, "OldVersion");
  // Without a directory, no InstallDir and InstallDrive lines; a UNC path has no drive.
  EXPECT_EQ(BatchVariables(variables, "", false).size(), 32u);
  EXPECT_EQ(BatchVariables(variables, "\\\\srv\\share\\App", false)[1].value, "");

  Vector<BatchVariable> two = {{"InstallDir", "C:\\App"}, {"ProductName", "Tom & Jerry"}};
  // The variables must come before the commands that use them. %InstallDir% in the commands keeps
  // its single percent signs, because the interpreter is meant to expand it, and the last line
  // gains a line end.
  EXPECT_EQ(ComposeBatchFile(two, "echo %InstallDir%\nexit", true),
            "@echo off\r\nSET \"InstallDir=C:\\App\"\r\nSET \"ProductName=Tom & Jerry\"\r\n"
            "echo %InstallDir%\r\nexit\r\n");
}

TEST(BatchCommandLine, PathsQuotedOnNtAndWrappedOnceMoreForTheInterpreter) {
  // The interpreter strips the outermost pair of quotes after /c. The extra pair around the whole
  // command is there to be lost, so that the quotes around the two paths survive.
  EXPECT_EQ(BatchCommandLine("C:\\W\\system32\\cmd.exe", "C:\\T\\b.bat", "C:\\T\\o.log", true),
            "\"C:\\W\\system32\\cmd.exe\" /e:10000 /c \"\"C:\\T\\b.bat\" > \"C:\\T\\o.log\"\"");
  EXPECT_EQ(BatchCommandLine("C:\\W\\system32\\cmd.exe", "C:\\T\\b.bat", "", true),
            "\"C:\\W\\system32\\cmd.exe\" /e:10000 /c \"\"C:\\T\\b.bat\"\"");
  EXPECT_EQ(BatchCommandLine("C:\\COMMAND.COM", "C:\\TEMP\\B.BAT", "C:\\TEMP\\O.LOG", false),
            "\"C:\\COMMAND.COM\" /e:10000 /c C:\\TEMP\\B.BAT > C:\\TEMP\\O.LOG");
  // One UTF-8 line as soon as a part is UTF-8.
  EXPECT_EQ(BatchCommandLine("C:\\cmd.exe", "|C:\\\xE6\x97\xA5\\b.bat", "", true),
            "|\"C:\\cmd.exe\" /e:10000 /c \"\"C:\\\xE6\x97\xA5\\b.bat\"\"");
}

TEST(BatchWithAdditions, CommandLineAdditionsFollowOnTheirOwnLine) {
  // A line end is put between the texts unless the first already ends in one, and a bare line feed
  // is enough. An empty first text still gets it when something follows, but two empty texts stay
  // empty, so that the batch still counts as blank.
  EXPECT_EQ(BatchWithAdditions("a", "b\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(BatchWithAdditions("a\n", "b"), "a\nb");
  EXPECT_EQ(BatchWithAdditions("", "b"), "\r\nb");
  EXPECT_EQ(BatchWithAdditions("a", ""), "a\r\n");
  EXPECT_EQ(BatchWithAdditions("", ""), "");
}

}  // namespace
}  // namespace tess
