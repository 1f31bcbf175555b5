/*
 * Tests an installer by running it, and then the uninstaller it registers, inside a confined
 * throwaway Wine prefix, and reports what is left behind. RunSandboxTest makes the folder, calls
 * Run and cleans up; Run drives the steps through Wine and fills one SandboxReport, which
 * SandboxText and SandboxJson then print. Snapshots of the prefix are taken between steps, when no
 * program of it runs, and their differences give the installed items and the residue. The order
 * matters: an idle session comes before the installation, so that Wine's own changes can be told
 * from the product's.
 */
#include "builder/sandbox/sandbox_test.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "builder/output/json.h"
#include "builder/output/report_text.h"
#include "builder/platform/data_files.h"
#include "builder/platform/run_program.h"
#include "builder/platform/utf8_path.h"
#include "builder/reader/installer_reader.h"
#include "builder/sandbox/bubblewrap.h"
#include "builder/sandbox/confined_step.h"
#include "package/file_record.h"

namespace tess::builder {
namespace fs = std::filesystem;
namespace {

// The test's own folder in the prefix (C:\tessellon-test): the installer and the
// removal batch, left out of every snapshot.
constexpr char kStagingFolder[] = "tessellon-test";
// Begins and ends with a backslash, so a match ends exactly where the product's own key name
// begins. It holds no hive or parent, so the key is found below HKLM, HKCU or a 32-bit branch
// alike.
constexpr char kUninstallKey[] = "\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Changes ASCII letters alone and keeps the length: bytes of UTF-8 sequences pass through, and an
// offset found in the lowered copy is valid in the string it came from, which FindRemovalCommand
// relies on.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A registry text value's data as Wine writes it ("\"a\\\\b\"") as the text it holds.
bool TextOfData(const std::string& data, std::string* text) {
  // Data of another type, such as dword:00000001, has no quotes at both ends and is refused with
  // *text untouched.
  if (data.size() < 2 || data.front() != '"' || data.back() != '"') return false;
  text->clear();
  for (size_t i = 1; i + 1 < data.size(); ++i) {
    // A backslash is dropped and the character after it taken literally. For the six characters
    // "a\\b" in quotes, i steps from 2 to 3 and the result is a\b. The bound keeps the closing
    // quote out of the text: a backslash directly before it is copied as it is.
    if (data[i] == '\\' && i + 2 < data.size()) ++i;
    *text += data[i];
  }
  return true;
}

// The steady clock does not jump when the system time is set, so a measured duration cannot turn
// negative.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool IsShortcut(const std::string& path) {
  const std::string lower = Lower(path);
  for (const char* ext : {".lnk", ".url", ".pif"})
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ext) == 0) return true;
  return false;
}

// Thrown by Wine::Run and caught in RunSandboxTest. It does not derive from std::exception, so it
// passes the handler that would turn it into a failure text; the signal's name supplies that text
// instead.
struct Interrupted {};

std::string SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
  }
  return "signal " + std::to_string(signal_number);
}

}  // namespace

// Deletes the drive letters of the prefix whose links lead out of it: c: -> ../drive_c resolves
// below the prefix and stays, z: -> / does not and goes. Run calls it after making the prefix, and
// Wine::Run after each step that was not interrupted.
void RemoveDrivesOutside(const fs::path& prefix) {
  std::error_code error;
  const fs::path devices = prefix / "dosdevices";
  // symlink_status does not follow links, so a dosdevices that is itself a link is no directory
  // here and nothing behind it is touched.
  if (!fs::is_directory(fs::symlink_status(devices, error))) return;
  const fs::path inside = fs::weakly_canonical(prefix, error);
  for (const auto& entry : fs::directory_iterator(devices, error)) {
    if (!entry.is_symlink(error)) continue;
    const std::string name = Lower(PathToUtf8(entry.path().filename()));
    // Drive links have names of exactly a letter and a colon; longer ones such as "c::" or "com1"
    // name devices and are left alone.
    if (name.size() != 2 || name[1] != ':') continue;
    const fs::path target = fs::read_symlink(entry.path(), error);
    // A relative target counts from the folder that holds the link, not from the builder's working
    // folder. weakly_canonical also accepts a target whose last parts do not exist.
    const fs::path resolved =
        fs::weakly_canonical(target.is_absolute() ? target : devices / target, error);
    // Compares path component by component: the target is inside when every component of the
    // prefix is matched. A text comparison would take /t/prefix2 for a folder inside /t/prefix.
    const auto [end, _] =
        std::mismatch(inside.begin(), inside.end(), resolved.begin(), resolved.end());
    if (error || end != inside.end()) fs::remove(entry.path(), error);
  }
}

namespace {

// What one confined step gave: the program's result, and what it tried beyond the
// prefix when it ran traced.
struct StepResult {
  ProgramResult program;
  // Stays empty for a step that ran untraced, so emptiness means something for traced steps alone.
  std::vector<OutsideAttempt> outside;
};

// One run's Wine: every program runs as a step of its own inside the sandbox (see
// confined_step.h), which ends with everything it started; between steps nothing of
// the prefix runs. The steps write into one log, which the builder reads after each.
class Wine {
 public:
  Wine(const fs::path& root, const std::string& arch, const fs::path& step_program)
      : root_(root),
        prefix_(root / "prefix"),
        log_(root / "wine.log"),
        step_program_(step_program.empty() ? OwnExecutablePath() : step_program) {
    const char* path = std::getenv("PATH");
    environment_ = {
        "PATH=" + std::string(path ? path : "/usr/bin:/bin"), "WINEPREFIX=" + PathToUtf8(prefix_),
        "HOME=" + PathToUtf8(root / "home"), "WINEARCH=" + arch,
        // No Mono or Gecko installers, no menu entries, no debugger dialog.
        "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d", "LC_ALL=C.UTF-8"};
  }

  // Runs argv in the prefix and waits until every program of the prefix has ended and
  // the registry is saved. Traced, the step's log names the programs started and the
  // files that could not be opened, from which what left the prefix is taken. files
  // are written inside the sandbox first. Throws Interrupted when the builder was
  // interrupted before or while it ran.
  StepResult Run(const std::vector<std::string>& argv, double timeout = 300, bool traced = false,
                 const std::vector<std::pair<fs::path, std::string>>& files = {}) const {
    // Builds the command line of the step: the step program, its options, "--", then argv. The
    // separator keeps arguments of argv such as "-i" from being read as options of the step. The
    // limit is passed in whole seconds, its fraction cut off.
    std::vector<std::string> step = {PathToUtf8(step_program_), "sandbox-step", "--timeout",
                                     std::to_string(static_cast<long>(timeout))};
    for (const auto& [path, text] : files)
      step.insert(step.end(), {"--file", PathToUtf8(path), text});
    // What the sandbox binds into its private /tmp is no write of the installer's.
    const std::vector<fs::path> readable = ReadableInside();
    for (const fs::path& own : {prefix_, root_ / "home"})
      step.insert(step.end(), {"--own", PathToUtf8(own)});
    for (const fs::path& own : readable) step.insert(step.end(), {"--own", PathToUtf8(own)});
    step.push_back("--");
    step.insert(step.end(), argv.begin(), argv.end());
    Confinement confinement;
    confinement.writable = {prefix_, root_ / "home"};
    confinement.readable = readable;
    std::error_code error;
    // Before the first wineboot the prefix has no drive_c, so that step starts in home instead.
    confinement.working_folder =
        fs::is_directory(prefix_ / "drive_c", error) ? prefix_ / "drive_c" : root_ / "home";
    confinement.environment = environment_;
    // "-all" silences Wine's messages; a traced step turns on process messages and file warnings
    // again, which FindOutsideAttempts reads below.
    confinement.environment.push_back(std::string("WINEDEBUG=") +
                                      (traced ? "-all,+process,warn+file" : "-all"));
    // The log grows with every step, so its size before this one marks where this step's output
    // begins. If it holds 5000 bytes now, reading starts at byte 5000 and marks of earlier steps
    // are not taken for this one's.
    const uintmax_t logged = fs::exists(log_, error) ? fs::file_size(log_, error) : 0;
    ProgramCall call;
    call.argv = BubblewrapCommand(confinement, step);
    call.output = log_;
    // The step keeps the limit itself and then waits for Wine; this one is for a step
    // that cannot end.
    call.timeout_seconds = timeout + 400;
    StepResult result;
    result.program = RunProgram(call);
    // Leaves before the log is read, so an interrupted step gives no result at all and the caller
    // goes no further.
    if (result.program.interrupted) throw Interrupted();
    std::string text;
    {
      std::ifstream in(log_, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(logged));
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The step program reports through lines in the shared log. A mark counts at the start of a
    // line only, so the same text in the middle of a program's output is passed over. A last line
    // without a newline is read to the end of the text.
    for (size_t at = text.find(kStepMark); at != std::string::npos;
         at = text.find(kStepMark, at + 1)) {
      if (at != 0 && text[at - 1] != '\n') continue;
      const size_t begin = at + std::string(kStepMark).size();
      const std::string said = text.substr(begin, text.find('\n', begin) - begin);
      if (said == "timed out") result.program.timed_out = true;
      if (said.rfind("not started: ", 0) == 0) {
        // The step program itself did start, so RunProgram's result says nothing about the program
        // it was to run; that is corrected here. 13 is the length of "not started: ".
        result.program.started = false;
        result.program.error = said.substr(13);
      }
    }
    if (traced) result.outside = FindOutsideAttempts(text);
    // A program in the prefix can make new drive links, so they are pruned again before a snapshot
    // or the next step uses the prefix.
    RemoveDrivesOutside(prefix_);
    return result;
  }
  const fs::path& log() const { return log_; }

  // What the step needs of the folders that the sandbox's private /tmp and /run hide:
  // the step program itself and the folders of the PATH it is given (a builder or a
  // Wine of a build tree kept there).
  std::vector<fs::path> ReadableInside() const {
    // The step program is listed wherever it lies; folders of the PATH are added only when they
    // are /tmp or /run or lie below them.
    std::vector<fs::path> readable = {step_program_};
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    // Splits the PATH at its colons: in "/usr/bin:/tmp/w/bin" the parts begin at 0 and 9. The last
    // part ends at the text's size, which puts at one beyond it and ends the loop. An empty PATH
    // gives one empty part, which is skipped.
    for (size_t at = 0; at <= rest.size();) {
      const size_t end = std::min(rest.find(':', at), rest.size());
      const fs::path folder = rest.substr(at, end - at);
      at = end + 1;
      std::error_code error;
      if (folder.empty() || !folder.is_absolute() || !fs::is_directory(folder, error)) continue;
      fs::path normal = folder.lexically_normal();
      if (!normal.has_filename()) normal = normal.parent_path();  // "/tmp/bin/"
      const std::string text = PathToUtf8(normal);
      for (const std::string top : {"/tmp", "/run"}) {
        // The slash in the comparison keeps a folder such as /tmpfiles from counting as below
        // /tmp.
        if (text == top || text.rfind(top + "/", 0) == 0) readable.push_back(normal);
      }
    }
    return readable;
  }

 private:
  fs::path root_, prefix_, log_, step_program_;
  std::vector<std::string> environment_;
};

// The shell folders of a new prefix are links into HOME; as real folders everything
// the product puts there stays inside the prefix, where the snapshots see it.
void MakeShellFoldersReal(const fs::path& prefix) {
  std::error_code error;
  for (const auto& user : fs::directory_iterator(prefix / "drive_c" / "users", error)) {
    for (const auto& entry : fs::directory_iterator(user.path(), error)) {
      if (!entry.is_symlink()) continue;
      // Removing a link deletes the link and not the folder it points to, so what is in HOME stays
      // as it is.
      fs::remove(entry.path(), error);
      fs::create_directory(entry.path(), error);
    }
  }
}

// A snapshot without what Wine keeps for itself whatever program runs: the console
// host's settings (HKCU\Console), which it writes the first time any program opens a
// console window, such as a product's batch.
PrefixSnapshot Snapshot(const fs::path& prefix) {
  PrefixSnapshot s = TakeSnapshot(prefix, kStagingFolder);
  // Identities in both maps are lower-case and begin with "k:" for a key or "v:" for a value.
  // Matching by prefix drops the keys below Console and their values too.
  auto system_owned = [](const std::string& id) {
    return id.rfind("k:hkcu\\console", 0) == 0 || id.rfind("v:hkcu\\console", 0) == 0;
  };
  std::erase_if(s.registry.keys, [&](const auto& entry) { return system_owned(entry.first); });
  std::erase_if(s.registry.values, [&](const auto& entry) { return system_owned(entry.first); });
  return s;
}

// Returns the first usable removal command among the uninstall keys the installation added, or ""
// when there is none. Only added keys are searched, so an entry Wine had beforehand cannot be
// taken for the product's. The data comes from the snapshot, since the key list holds paths alone.
std::string FindRemovalCommand(const SnapshotDiff& installed, const PrefixSnapshot& snapshot) {
  for (const std::string& key : installed.keys_added) {
    const size_t at = Lower(key).find(Lower(kUninstallKey));
    if (at == std::string::npos) continue;
    // Takes the product's key itself and not those below it: ...\Uninstall\Acme passes,
    // ...\Uninstall\Acme\Extra does not.
    if (key.find('\\', at + std::string(kUninstallKey).size()) != std::string::npos) continue;
    auto data = [&](const char* name) {
      const auto it = snapshot.registry.values.find("v:" + Lower(key) + "\n" + Lower(name));
      return it == snapshot.registry.values.end() ? std::string() : it->second.data;
    };
    std::string command = RemovalCommand(data("QuietUninstallString"), data("UninstallString"));
    if (!command.empty()) return command;
  }
  return "";
}

// Carries out the whole test and writes into r as it goes, so that whatever was learned before an
// early return or an exception is still reported. Up to the installation a problem ends the run;
// from there on a failure is noted and the run continues, because the residue is worth knowing
// even then.
void Run(const SandboxOptions& options, SandboxReport& r, const fs::path& root) {
  std::string bytes;
  {
    std::ifstream in(options.installer, std::ios::binary);
    if (!in) {
      r.failure = "the installer cannot be read";
      return;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const InstallerReport package = ReadInstaller(bytes);
  if (package.result != 0) {
    r.failure = package.failure;
    return;
  }
  // Decides below which exit codes count as success, so the package has to be read before anything
  // runs.
  r.conventional_exit_codes = package.setup.Extensions.ConventionalExitCodes();
  if (!RunsOnLinux()) {
    r.failure =
        "the sandboxed test runs on Linux with Wine: run tessellon test on a Linux machine "
        "(the installer is the same file there)";
    return;
  }
  for (const char* program : {"wine", "wineboot", "wineserver"}) {
    if (!ProgramOnPath(program)) {
      r.failure = std::string("needs Wine (") + program +
                  " is not on the PATH; scripts/install-deps installs it)";
      return;
    }
  }
  if (!ProgramOnPath("Xvfb")) {
    r.failure = "needs Xvfb for the sandbox's own display; scripts/install-deps installs it";
    return;
  }
  if (const std::string problem = BubblewrapProblem(root / "bwrap.log"); !problem.empty()) {
    r.failure = "refuses to run the installer unconfined: " + problem;
    return;
  }
  const fs::path prefix = root / "prefix";
  fs::create_directories(root / "home");
  fs::create_directories(prefix);
  const Wine wine(root, r.windows, options.step_program);

  const ProgramResult boot = wine.Run({"wineboot", "-i"}).program;
  if (!boot.started || boot.exit_code != 0) {
    r.failure = "wineboot could not make the prefix (" +
                (boot.error.empty() ? "exit code " + std::to_string(boot.exit_code) : boot.error) +
                "); see " + PathToUtf8(wine.log());
    return;
  }
  // Must come before the first snapshot: otherwise the replaced links would look like changes, and
  // files put into shell folders would land in home, where no snapshot looks.
  MakeShellFoldersReal(prefix);
  RemoveDrivesOutside(prefix);
  const fs::path staging = prefix / "drive_c" / kStagingFolder;
  fs::create_directories(staging);
  // A virtual desktop: windows get captions and close at once without a window manager.
  std::ofstream(staging / "desktop.reg", std::ios::binary)
      << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"
         "\"Desktop\"=\"Default\"\r\n\r\n"
         "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"
         "\"Default\"=\"1024x768\"\r\n\r\n"
         "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n\"Managed\"=\"N\"\r\n";
  // The stream above is a temporary, destroyed at the end of its statement, so the file is flushed
  // and closed before regedit opens it.
  wine.Run({"wine", "regedit", "/S", std::string("C:\\") + kStagingFolder + "\\desktop.reg"});
  const std::string name = PathToUtf8(options.installer.filename());
  fs::copy_file(options.installer, staging / options.installer.filename());

  const PrefixSnapshot first = Snapshot(prefix);
  // A session that opens a (hidden) window, and with it the desktop, as the installation
  // will, and does nothing else.
  wine.Run({"wine", "rundll32.exe", "user32.dll,GetDesktopWindow"});
  const PrefixSnapshot before = Snapshot(prefix);
  // Whatever differs between the two snapshots changed without the installer, and is left out of
  // both later comparisons. The second one is the baseline, so it already contains the effects of
  // the idle session.
  const std::set<std::string> noise = ChangedIdentities(first, before);

  const std::string installer_path = std::string("C:\\") + kStagingFolder + "\\" + name;
  // From here on the command is non-empty, which is how SandboxText knows that an installation was
  // run. The quotes are for display; Wine gets the path and "/a" as separate arguments.
  r.install_command = "\"" + installer_path + "\" /a";
  auto start = std::chrono::steady_clock::now();
  const StepResult install_step =
      wine.Run({"wine", installer_path, "/a"}, options.step_timeout, true);
  const ProgramResult& install = install_step.program;
  for (const OutsideAttempt& a : install_step.outside)
    r.outside.push_back({"installation", a.kind, a.what});
  // Includes the wait until every program of the prefix has ended, not just the installer's own
  // running time.
  r.install_seconds = Since(start);
  r.install_exit = install.exit_code;
  const PrefixSnapshot installed = Snapshot(prefix);
  r.installed = DiffSnapshots(before, installed, noise);
  for (const FileFact& f : r.installed.files_added)
    if (IsShortcut(f.path)) r.shortcuts.push_back(f.path);
  r.pending = PendingOperations(installed.registry);
  // Through Wine only the low 8 bits of the code arrive: 3010 is 194.
  const bool install_ok = install.timed_out ? false
                          : r.conventional_exit_codes
                              ? install.exit_code == 0 || install.exit_code == (3010 & 0xFF)
                              : install.exit_code == 1;
  // Without conventional exit codes the installer has to end with 1, and 0 counts as a failure;
  // with them 0 and 194 are accepted.
  if (!install_ok) {
    r.failure = install.timed_out
                    ? "the installation did not end within " +
                          std::to_string(int(options.step_timeout)) + " s"
                    : "the installation ended with exit code " + std::to_string(install.exit_code);
  }

  r.uninstall_command = FindRemovalCommand(r.installed, installed);
  // Without an uninstaller the state after removal is the installed state, so all that the
  // installation added shows up as residue.
  PrefixSnapshot removed = installed;
  if (r.uninstall_command.empty()) {
    if (r.failure.empty()) r.failure = "the installation registered no uninstaller";
  } else {
    // A batch line gives the uninstaller exactly the command line the key holds. The
    // step writes it inside the sandbox: the prefix now holds what the installation
    // made, links included, and the builder writes nothing into it any more.
    start = std::chrono::steady_clock::now();
    // The uninstaller's self-deletion runs after it; the step waits for it too.
    const StepResult removal_step = wine.Run(
        {"wine", "cmd", "/c", std::string("C:\\") + kStagingFolder + "\\remove.bat"},
        options.step_timeout, true,
        {{staging / "remove.bat", "@" + r.uninstall_command + "\r\n@exit %errorlevel%\r\n"}});
    const ProgramResult& removal = removal_step.program;
    for (const OutsideAttempt& a : removal_step.outside)
      r.outside.push_back({"removal", a.kind, a.what});
    r.removal_seconds = Since(start);
    r.removal_exit = removal.exit_code;
    // Unlike the installation, a removal succeeds with 0 under either convention; 194 is accepted
    // only with conventional codes.
    const bool removal_ok =
        !removal.timed_out && (removal.exit_code == 0 ||
                               (r.conventional_exit_codes && removal.exit_code == (3010 & 0xFF)));
    // The first failure is kept, since a failed installation often explains the failed removal.
    if (!removal_ok && r.failure.empty()) {
      r.failure =
          removal.timed_out
              ? "the removal did not end within " + std::to_string(int(options.step_timeout)) + " s"
              : "the removal ended with exit code " + std::to_string(removal.exit_code);
    }
    // A restart carries out what the removal left to it.
    for (const OutsideAttempt& a : wine.Run({"wineboot", "-r"}, 300, true).outside)
      r.outside.push_back({"restart", a.kind, a.what});
    // Taken after the simulated restart, so files whose deletion was put off until then do not
    // count as residue.
    removed = Snapshot(prefix);
  }
  r.residue = FindResidue(before, installed, removed, noise);
  // Collects the path endings by which SeparateKeptFiles recognises kept files. With no target the
  // whole stored name is used; a target ending in a backslash is a folder, so conf\app.ini gives
  // app.ini; otherwise the target's last part is the file's name. Where there is no backslash,
  // rfind gives npos, and npos + 1 is 0, which takes the whole string.
  std::vector<std::string> kept_names;
  for (const FileSummary& f : package.files) {
    if (!(f.flags & kKeepOnUninstall)) continue;
    const std::string name = FileNameUtf8(f.name), target = FileNameUtf8(f.target);
    if (target.empty() || target.back() == '\\') {
      kept_names.push_back(target.empty() ? name : name.substr(name.rfind('\\') + 1));
    } else {
      kept_names.push_back(target.substr(target.rfind('\\') + 1));
    }
  }
  SeparateKeptFiles(kept_names, &r.residue, &r.kept);
}

Json Facts(const std::vector<FileFact>& facts) {
  Json list = Json::array();
  for (const FileFact& f : facts) list.push_back(f.path);
  return list;
}

Json Values(const std::vector<RegistryValue>& values) {
  Json list = Json::array();
  for (const RegistryValue& v : values)
    list.push_back(Json{{"key", v.key}, {"name", v.name}, {"data", v.data}});
  return list;
}

}  // namespace

// Moves from residue to kept what the package leaves on purpose. Files are sorted out first,
// because a folder is judged by the kept files found. With the name app.ini, C:\Acme\App.ini is
// kept and so is the folder C:\Acme, while C:\Acme\cache remains residue. Keys and values are
// never moved. The order of the items is preserved, and kept is appended to, not cleared.
void SeparateKeptFiles(const std::vector<std::string>& kept_names,
                       std::vector<ResidueItem>* residue, std::vector<ResidueItem>* kept) {
  std::vector<std::string> kept_files;
  std::vector<ResidueItem> left;
  for (const ResidueItem& item : *residue) {
    bool keep = false;
    if (item.kind == "file" || item.kind == "changed file") {
      for (const std::string& name : kept_names) {
        // The leading backslash makes the name match whole path parts: myapp.ini does not end in
        // \app.ini.
        const std::string ending = "\\" + Lower(name);
        const std::string path = Lower(item.path);
        keep = keep || (path.size() > ending.size() &&
                        path.compare(path.size() - ending.size(), ending.size(), ending) == 0);
      }
    }
    if (keep) {
      kept->push_back(item);
      kept_files.push_back(Lower(item.path));
    } else {
      left.push_back(item);
    }
  }
  residue->clear();
  for (const ResidueItem& item : left) {
    bool holds_kept = false;
    // Here the backslash after the folder's path does the same: C:\Acme does not hold
    // C:\AcmeData\app.ini.
    if (item.kind == "folder") {
      for (const std::string& file : kept_files)
        holds_kept = holds_kept || file.rfind(Lower(item.path) + "\\", 0) == 0;
    }
    (holds_kept ? kept : residue)->push_back(item);
  }
}

std::string RemovalCommand(const std::string& quiet_data, const std::string& plain_data) {
  std::string command;
  if (TextOfData(quiet_data, &command) && !command.empty()) return command;
  if (!TextOfData(plain_data, &command) || command.empty()) return "";
  // After the quoted program, or after the first word.
  size_t end = command[0] == '"' ? command.find('"', 1) : command.find(' ');
  // Reached when the command is a single word or its opening quote is never closed; the switch
  // then goes at the end.
  if (end == std::string::npos) return command + " /a";
  // find gave the closing quote's own position, and the cut has to come after it.
  if (command[0] == '"') ++end;
  return command.substr(0, end) + " /a" + command.substr(end);
}

SandboxReport RunSandboxTest(const SandboxOptions& options) {
  SandboxReport r;
  const auto start = std::chrono::steady_clock::now();
  r.installer = PathToUtf8(options.installer);
  r.windows = options.win32 ? "win32" : "win64";
  std::random_device random;
  fs::path root;
  for (int attempt = 0; attempt < 100 && root.empty(); ++attempt) {
    fs::path candidate =
        fs::temp_directory_path() / ("tessellon-test-" + std::to_string(random() % 1000000000));
    // create_directory returns false when the folder already exists, and another number is tried.
    // So root is always a folder made by this run, which matters because it is deleted with all
    // its contents at the end.
    if (fs::create_directory(candidate)) root = candidate;
  }
  if (root.empty()) {
    r.failure = "cannot make a folder for the prefix in " + PathToUtf8(fs::temp_directory_path());
    return r;
  }
  // The report names the whole folder, which holds the logs and home beside the Wine prefix.
  r.prefix = PathToUtf8(root);
  // An interruption ends the program running in the prefix; the run then unwinds, which
  // stops the prefix's server and the display, and the prefix goes as after any run.
  CatchInterrupts(true);
  try {
    Run(options, r, root);
  } catch (const Interrupted&) {
  } catch (const std::exception& e) {
    r.failure = e.what();
  }
  r.interrupted_by = InterruptSignal();
  // Replaces any failure noted earlier, since results of a run that was cut short say little about
  // the installer.
  if (r.interrupted_by != 0) r.failure = "interrupted by " + SignalName(r.interrupted_by);
  r.prefix_kept = options.keep;
  if (!options.keep) {
    // With an error code a file that cannot be deleted does not throw, and the report is still
    // returned.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Interrupts stay caught until the folder has been dealt with.
  CatchInterrupts(false);
  r.seconds = Since(start);
  return r;
}

// Prints the sections that apply: a run that ended before the installation shows neither installed
// items nor a "Residue none" that would look like a good result.
std::string SandboxText(const SandboxReport& r) {
  std::string out = "Installer  " + r.installer + "\n";
  out += "Windows    " +
         std::string(r.windows == "win32" ? "32-bit" : "64-bit with 32-bit programs") +
         " (WINEARCH=" + r.windows + ")\n";
  if (!r.install_command.empty()) {
    char line[160];
    std::snprintf(line, sizeof line, "Installed  exit code %d in %.1f s: ", r.install_exit,
                  r.install_seconds);
    // The command is appended as a string and not formatted into the buffer, because its length
    // has no bound.
    out += line + r.install_command + "\n";
    const SnapshotDiff& d = r.installed;
    // The last parameter selects shortcuts or everything else, so files_added can be listed twice
    // under different labels without repeating an entry.
    auto list = [&](const char* what, const std::vector<FileFact>& facts, bool shortcuts) {
      for (const FileFact& f : facts)
        if (IsShortcut(f.path) == shortcuts) out += std::string("  ") + what + f.path + "\n";
    };
    list("folder    ", d.folders_added, false);
    list("file      ", d.files_added, false);
    list("shortcut  ", d.files_added, true);
    list("changed   ", d.files_changed, false);
    list("deleted   ", d.files_removed, false);
    for (const std::string& k : d.keys_added) out += "  key       " + k + "\n";
    for (const std::string& k : d.keys_removed) out += "  key gone  " + k + "\n";
    // Values of keys the installation made are part of those keys.
    auto in_new_key = [&](const RegistryValue& v) {
      for (const std::string& k : d.keys_added)
        if (Lower(k) == Lower(v.key)) return true;
      return false;
    };
    for (const RegistryValue& v : d.values_added)
      if (!in_new_key(v)) out += "  value     " + v.key + "\\" + v.name + " = " + v.data + "\n";
    for (const RegistryValue& v : d.values_changed)
      out += "  changed   " + v.key + "\\" + v.name + " = " + v.data + "\n";
    for (const RegistryValue& v : d.values_removed)
      out += "  value gone " + v.key + "\\" + v.name + "\n";
    for (const std::string& p : r.pending) out += "  pending   " + p + "\n";
  }
  if (!r.uninstall_command.empty()) {
    char line[160];
    std::snprintf(line, sizeof line, "Removed    exit code %d in %.1f s: ", r.removal_exit,
                  r.removal_seconds);
    out += line + r.uninstall_command + "\n";
  }
  if (!r.failure.empty()) out += "Failure    " + r.failure + "\n";
  if (!r.install_command.empty()) {
    if (r.residue.empty()) {
      out += "Residue    none\n";
    } else {
      out += "Residue    " + std::to_string(r.residue.size()) + " left behind\n";
      for (const ResidueItem& item : r.residue) {
        std::string kind = item.kind;
        // Pads to a column of 14, with at least one space after the kind: "file" gets ten,
        // "changed value" with its 13 characters gets one.
        kind.resize(std::max<size_t>(kind.size() + 1, 14), ' ');
        out += "  " + kind + item.path + "\n";
      }
    }
  }
  if (!r.outside.empty()) {
    out += "Outside    " + std::to_string(r.outside.size()) +
           " attempts beyond the prefix, all held by the sandbox\n";
    for (const OutsideFinding& f : r.outside) {
      std::string kind = f.kind == "program"   ? "program   "
                         : f.kind == "refused" ? "refused   "
                                               : "discarded ";
      out += "  " + kind + f.step + ": " + f.what + "\n";
    }
  }
  for (const ResidueItem& item : r.kept)
    out += "Kept       " + item.path +
           (item.kind == "folder" ? " (holds a file the package keeps)\n"
                                  : " (the package keeps it at removal)\n");
  if (r.prefix_kept) out += "Prefix     " + r.prefix + " (kept)\n";
  char line[64];
  std::snprintf(line, sizeof line, "Took       %.1f s\n", r.seconds);
  return out + line;
}

// Writes the same fields for every run, so a reader of the JSON finds "installation" and "removal"
// even when neither took place; their commands are then empty. Values of newly made keys are
// listed too, which SandboxText leaves out.
std::string SandboxJson(const SandboxReport& r) {
  Json out = Json::object();
  out["installer"] = r.installer;
  out["clean"] = r.clean();
  out["failure"] = r.failure;
  out["windows"] = r.windows;
  out["conventional_exit_codes"] = r.conventional_exit_codes;
  const SnapshotDiff& d = r.installed;
  std::vector<FileFact> files, shortcuts;
  for (const FileFact& f : d.files_added) (IsShortcut(f.path) ? shortcuts : files).push_back(f);
  out["installation"] = Json{{"command", r.install_command},
                             {"exit_code", r.install_exit},
                             {"seconds", r.install_seconds},
                             {"folders_added", Facts(d.folders_added)},
                             {"files_added", Facts(files)},
                             {"shortcuts_added", Facts(shortcuts)},
                             {"files_changed", Facts(d.files_changed)},
                             {"files_removed", Facts(d.files_removed)},
                             {"folders_removed", Facts(d.folders_removed)},
                             {"keys_added", d.keys_added},
                             {"keys_removed", d.keys_removed},
                             {"values_added", Values(d.values_added)},
                             {"values_changed", Values(d.values_changed)},
                             {"values_removed", Values(d.values_removed)},
                             {"pending_operations", r.pending}};
  out["removal"] = Json{{"command", r.uninstall_command},
                        {"exit_code", r.removal_exit},
                        {"seconds", r.removal_seconds}};
  Json residue = Json::array();
  for (const ResidueItem& item : r.residue)
    residue.push_back(Json{{"kind", item.kind}, {"path", item.path}});
  out["residue"] = residue;
  Json kept = Json::array();
  for (const ResidueItem& item : r.kept)
    kept.push_back(Json{{"kind", item.kind}, {"path", item.path}});
  out["kept"] = kept;
  Json outside = Json::array();
  for (const OutsideFinding& f : r.outside)
    outside.push_back(Json{{"step", f.step}, {"kind", f.kind}, {"what", f.what}});
  out["outside"] = outside;
  // Null unless the folder was kept, as the path would otherwise name something already deleted.
  out["prefix"] = r.prefix_kept ? Json(r.prefix) : Json(nullptr);
  out["interrupted"] = r.interrupted_by ? Json(SignalName(r.interrupted_by)) : Json(nullptr);
  out["seconds"] = r.seconds;
  return JsonDocument(out);
}

}  // namespace tess::builder
