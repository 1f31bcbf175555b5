// The steps of an installation before its files, in the order a run takes them: the
// earlier installation, the pages a person meets (greeting, password, licence and
// readme texts, destination, start-menu folder), and the decisions between them (an
// installed version that must go first, the question before installing over one, the
// checks of a chosen directory, disk space).
#pragma once

#include <cstdint>

namespace tess {

struct InstallContext;

// The language page, when the package has several languages and the run asks
// questions; Cancel ends the run.
void RunLanguageChoice(InstallContext& context);

// Everything before the progress page, in order: the earlier installation, greeting,
// password, licence and readme texts, the installation directory and the start-menu
// folder. A cancelled page ends the run; in automatic mode only the password (and an
// installed version that must be uninstalled first) is asked.
void RunPagesBeforeInstall(InstallContext& context);

// Bytes the installation needs on the drive with this letter; without one (a network
// path) the cluster size is unknown and 4096 bytes are assumed.
int64_t RequiredSpaceOn(const InstallContext& context, char drive_letter);

}  // namespace tess
