// The sandbox that every program of `tessellon test` runs in: bubblewrap (bwrap) with
// the host's file system read-only, a few named folders writable, private throw-away
// /tmp and /run, no network, and namespaces of its own for users, processes, IPC,
// the host name and cgroups. Everything a step starts ends with it: the step's
// process is the first of its process namespace, and bwrap ends it when the builder
// goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tess::builder {

struct Confinement {
  // Folders bound read-write at their own paths; everything else of the host is
  // read-only or hidden.
  std::vector<std::filesystem::path> writable;
  // Files or folders bound read-only at their own paths, for what the private /tmp
  // and /run would hide.
  std::vector<std::filesystem::path> readable;
  std::filesystem::path working_folder;  // empty: "/"
  // The whole environment inside ("NAME=value"); nothing of the builder's own passes.
  std::vector<std::string> environment;
};

// The bwrap command line that runs argv (argv[0] looked up on the sandbox's PATH) in
// the confinement.
std::vector<std::string> BubblewrapCommand(const Confinement& confinement,
                                           const std::vector<std::string>& argv);

// Why no program can be confined here ("" when one can): bwrap missing, or the kernel
// refusing it a namespace. Found by confining `true` once; bwrap's own message goes to
// log and its first line into the answer.
std::string BubblewrapProblem(const std::filesystem::path& log);

}  // namespace tess::builder
