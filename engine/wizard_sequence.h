// The wizard pages of an installation in the order a run shows them. One place, so that
// the later steps between them (a previous installation, programs to close, the checks
// of a chosen directory, disk space) are added here.
#pragma once

namespace tess {

struct InstallContext;

// The language page, when the package has several languages and the run asks
// questions; Cancel ends the run.
void RunLanguageChoice(InstallContext& context);

// Greeting, password, licence and readme texts, destination and start-menu folder.
// A cancelled page ends the run; in automatic mode only the password is asked.
void RunPagesBeforeInstall(InstallContext& context);

}  // namespace tess
