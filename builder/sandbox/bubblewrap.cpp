#include "builder/sandbox/bubblewrap.h"

#include <fstream>

#include "builder/platform/run_program.h"
#include "builder/platform/utf8_path.h"

namespace tess::builder {

std::vector<std::string> BubblewrapCommand(const Confinement& confinement,
                                           const std::vector<std::string>& argv) {
  std::vector<std::string> command = {
      "bwrap",
      // The host read-only. Sockets on a read-only mount still accept connections, so
      // /run (the system's daemons) is replaced by an empty folder.
      "--ro-bind", "/", "/",
      // Private devices (null, zero, random, a tty of its own), processes and /tmp,
      // where Wine and Xvfb keep their sockets.
      "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp", "--tmpfs", "/run"};
  for (const std::filesystem::path& folder : confinement.writable) {
    command.insert(command.end(), {"--bind", PathToUtf8(folder), PathToUtf8(folder)});
  }
  for (const std::filesystem::path& path : confinement.readable) {
    command.insert(command.end(), {"--ro-bind", PathToUtf8(path), PathToUtf8(path)});
  }
  command.insert(command.end(),
                 {// Every namespace, the user's required rather than tried: as root
                  // outside, root inside holds no capability over the host.
                  "--unshare-all", "--unshare-user", "--cap-drop", "ALL",
                  // No terminal to push keystrokes into, and gone with the builder.
                  "--new-session", "--die-with-parent", "--clearenv"});
  for (const std::string& variable : confinement.environment) {
    const size_t equals = variable.find('=');
    if (equals == std::string::npos) continue;
    command.insert(command.end(),
                   {"--setenv", variable.substr(0, equals), variable.substr(equals + 1)});
  }
  command.insert(
      command.end(),
      {"--chdir", confinement.working_folder.empty() ? "/" : PathToUtf8(confinement.working_folder),
       "--"});
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

std::string BubblewrapProblem(const std::filesystem::path& log) {
  if (!ProgramOnPath("bwrap"))
    return "bubblewrap (bwrap) is not on the PATH; scripts/install-deps installs it";
  ProgramCall call;
  Confinement nothing;
  nothing.environment = {"PATH=/usr/bin:/bin"};
  call.argv = BubblewrapCommand(nothing, {"true"});
  call.output = log;
  call.timeout_seconds = 60;
  const ProgramResult result = RunProgram(call);
  if (result.interrupted) return "interrupted";
  if (result.started && result.exit_code == 0) return "";
  std::string said;
  std::ifstream in(log, std::ios::binary);
  std::getline(in, said);
  if (said.empty())
    said = result.error.empty() ? "exit code " + std::to_string(result.exit_code) : result.error;
  return "bubblewrap cannot make its sandbox here (" + said +
         "); the kernel must allow user namespaces (sysctl user.max_user_namespaces, and "
         "kernel.unprivileged_userns_clone where it exists)";
}

}  // namespace tess::builder
