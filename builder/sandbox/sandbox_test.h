// `tessellon test`: an installer installed and removed again in a Wine prefix of its
// own, made from scratch for the run and thrown away after it, with a report of what
// the installation changed and of everything its registered uninstaller left behind.
//
// The run: a new prefix (wineboot), a first snapshot, a session that does nothing (what
// differs after it is Wine's own noise and is left out of every comparison), a second
// snapshot, the unattended installation (/a), a third snapshot, the removal by the
// command that the product's Uninstall key holds, a restart (wineboot -r, which carries
// out pending reboot-time operations), and the last snapshot.
//
// An interrupted run (SIGINT, SIGTERM, SIGHUP) ends what runs in the prefix, stops the
// prefix's server and the run's own display and removes the prefix unless it is kept.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "builder/sandbox/outside_attempts.h"
#include "builder/sandbox/prefix_snapshot.h"

namespace tess::builder {

struct SandboxOptions {
  std::filesystem::path installer;
  bool keep = false;          // leave the prefix for a look
  bool win32 = false;         // a 32-bit Windows prefix (WINEARCH=win32), else 64-bit
  double step_timeout = 600;  // seconds for the installation and for the removal
  // The builder that runs each step inside the sandbox (`sandbox-step`); empty: this
  // program itself.
  std::filesystem::path step_program;
};

// What the installer (or its removal, or the restart after it) tried beyond the
// prefix: kind and what as in OutsideAttempt.
struct OutsideFinding {
  std::string step;  // "installation", "removal", "restart"
  std::string kind;
  std::string what;
};

struct SandboxReport {
  std::string installer;
  std::string prefix;  // the prefix's folder while it exists (kept: still there)
  bool prefix_kept = false;
  std::string windows;  // the prefix's Windows: "win64" (with WoW64) or "win32"
  // Why the test did not come to a verdict, or what went wrong on the way ("" when
  // nothing did).
  std::string failure;
  bool conventional_exit_codes = false;
  std::string install_command;
  int install_exit = -1;  // the low 8 bits, as Wine passes them on
  double install_seconds = 0;
  SnapshotDiff installed;              // what the installation changed
  std::vector<std::string> shortcuts;  // the links among the files it added
  std::vector<std::string> pending;    // reboot-time operations it left
  std::string uninstall_command;
  int removal_exit = -1;
  double removal_seconds = 0;
  std::vector<ResidueItem> residue;
  // Files the package keeps at removal on purpose (and the folders that hold them): left
  // behind by design, so not residue.
  std::vector<ResidueItem> kept;
  double seconds = 0;
  // The signal that interrupted the run (SIGINT, SIGTERM, SIGHUP), else 0.
  int interrupted_by = 0;
  // Attempts to reach beyond the prefix, all of them held by the sandbox.
  std::vector<OutsideFinding> outside;

  bool clean() const { return failure.empty() && residue.empty() && outside.empty(); }
};

SandboxReport RunSandboxTest(const SandboxOptions& options);

// The report as text and as one JSON object.
std::string SandboxText(const SandboxReport& report);
std::string SandboxJson(const SandboxReport& report);

// Moves the files that the package keeps at removal (their names or name endings below
// their folders: "settings.ini", "conf\\settings.ini"), and the folders that hold them,
// from residue to kept.
void SeparateKeptFiles(const std::vector<std::string>& kept_names,
                       std::vector<ResidueItem>* residue, std::vector<ResidueItem>* kept);

// Removes every drive of the prefix that leads outside it (a new prefix maps Z: to the
// host's root), so that no drive letter reaches the host. Wine's own entries beside
// the drives (the C: device "c::") are left. The test runs it before the installer and
// again after every step; a dosdevices that is no longer a real folder is left alone,
// as nothing there is the builder's to remove.
void RemoveDrivesOutside(const std::filesystem::path& prefix);

// The removal command of a product from its Uninstall key's values as Wine writes
// them (raw data of QuietUninstallString, else UninstallString with /a added); "" when
// neither is a text.
std::string RemovalCommand(const std::string& quiet_data, const std::string& plain_data);

}  // namespace tess::builder
