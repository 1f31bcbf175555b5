// The batch runner with the real command interpreter: values with "&", "%" and
// characters outside ASCII reach the batch intact, its output lands in the log, it runs
// in its working directory, and none of its files stays behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/wide_text.h"
#include "install/batch_runner.h"
#include "install/install_log.h"
#include "system/file_layer.h"
#include "system/path.h"
#include "system/private_folder.h"
#include "system/processes.h"

namespace tess {
namespace {

// A fresh folder with a hostile name below the temporary folder, removed again.
class HostileFolder {
 public:
  HostileFolder() {
    FileSystem& fs = SystemFileSystem();
    String name = UnpredictableName("Tom & Jerry 100% \xC3\xA9 ");  // UTF-8 e-acute
    path_ = JoinPath(fs.TempFolder(), "|" + name);
    EXPECT_TRUE(CreateFolderTree(fs, path_)) << path_.c_str();
  }
  ~HostileFolder() {
    FileSystem& fs = SystemFileSystem();
    Vector<FileInfo> entries;
    fs.ListFolder(path_, &entries);
    for (const FileInfo& e : entries) fs.RemoveFile(JoinPath(path_, e.name));
    fs.RemoveFolder(path_);
  }
  const String& path() const { return path_; }

 private:
  String path_;
};

std::wstring Utf16(const std::string& utf8) {
  std::wstring out(utf8.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                              static_cast<int>(out.size()));
  out.resize(n > 0 ? n : 0);
  return out;
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A file the interpreter wrote with its redirection: Windows' cmd writes the console's
// OEM code page, Wine's the ANSI code page (it still reads batch files as OEM).
std::wstring ReadInterpreterFile(const String& path) {
  const UINT code_page = RunningUnderWine() ? CP_ACP : CP_OEMCP;
  String bytes;
  if (ReadWholeFile(SystemFileSystem(), path, &bytes) != FileError::kSuccess) return L"<missing>";
  std::wstring out(bytes.length(), L'\0');
  int n = MultiByteToWideChar(code_page, 0, bytes.data(), bytes.length(), out.data(),
                              static_cast<int>(out.size()));
  out.resize(n > 0 ? n : 0);
  return out;
}

TEST(BatchRunnerReal, VariablesWithHostileCharactersArriveIntactAndNothingStays) {
  HostileFolder folder;
  FileSystem& fs = SystemFileSystem();
  InstallLog log(fs);
  ASSERT_TRUE(log.Create());
  Vector<String> private_folders;
  BatchServices services;
  services.fs = &fs;
  services.launcher = &SystemProcessLauncher();
  services.log = &log;
  services.automatic = true;
  services.interpreter = CommandInterpreter();
  services.variables = [](const String& directory) {
    return Vector<BatchVariable>{{"InstallDir", directory},
                                 {"ProductName", "Tom & Jerry 100% (\xE9)"}};
  };
  services.create_private_folder = [&](String* out) {
    uint32_t error = CreatePrivateTempFolder(fs, out);
    if (error == 0) private_folders.push_back(*out);
    return error;
  };

  const char* commands =
      "set InstallDir> vars.txt\n"
      "set ProductName>> vars.txt\n"
      "cd>> vars.txt\n"
      "echo captured output\n"
      "pause\n";
  ASSERT_TRUE(RunBatch(services, folder.path(), false, commands, "Post-Installation Batch"));

  const std::wstring dir = Utf16(WithoutMarker(folder.path()).c_str());
  const std::wstring expected =
      L"InstallDir=" + dir + L"\r\nProductName=Tom & Jerry 100% (\u00E9)\r\n" + dir + L"\r\n";
  EXPECT_EQ(ReadInterpreterFile(JoinPath(folder.path(), "vars.txt")), expected);
  EXPECT_EQ(log.Contents(), "\r\nRunning Post-Installation Batch...\r\ncaptured output\r\n\r\n");

  // The private folder and everything in it are gone; the working directory holds only
  // what the batch wrote.
  ASSERT_EQ(private_folders.size(), 1u);
  EXPECT_FALSE(FolderExists(fs, private_folders[0]));
  Vector<FileInfo> entries;
  fs.ListFolder(folder.path(), &entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "vars.txt");
}

TEST(BatchRunnerReal, TheFallbackFileInTheDirectoryRunsAndIsRemoved) {
  HostileFolder folder;
  FileSystem& fs = SystemFileSystem();
  BatchServices services;
  services.fs = &fs;
  services.launcher = &SystemProcessLauncher();
  services.automatic = true;
  services.interpreter = CommandInterpreter();
  services.variables = [](const String& directory) {
    return Vector<BatchVariable>{{"InstallDir", directory}};
  };
  services.create_private_folder = [](String*) { return uint32_t{5}; };
  ASSERT_TRUE(RunBatch(services, folder.path(), true, "echo ran> ran.txt", ""));
  EXPECT_EQ(ReadInterpreterFile(JoinPath(folder.path(), "ran.txt")), L"ran\r\n");
  EXPECT_FALSE(FileExists(fs, JoinPath(folder.path(), "SETUPBAT.BAT")));
}

TEST(RunProcessReal, WaitsAndReturnsTheExitCode) {
  const String interpreter = CommandInterpreter();
  EXPECT_TRUE(interpreter.EndsWithNoCase("\\system32\\cmd.exe")) << interpreter.c_str();
  EXPECT_EQ(RunProcess("\"" + interpreter + "\" /c exit 7", kRunWait | kRunHidden, ""), 7u);
  EXPECT_EQ(RunProcess("\"" + interpreter + "\" /c exit 0", kRunWait | kRunPumpMessages, ""), 0u);
  EXPECT_EQ(RunProcess("\"" + interpreter + "\" /c exit 3", kRunHidden, ""), kRunNoExitCode);
  EXPECT_EQ(RunProcess("C:\\no such folder\\none.exe", kRunWait, ""), kRunNotStarted);
  EXPECT_EQ(RunProcess("none-such-program.exe", kRunWait, ""), kRunNotStarted);
}

}  // namespace
}  // namespace tess
