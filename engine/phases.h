// The installation phases, in the order the run sequence calls them. Each one calls
// the subsystem that owns its work.
#pragma once

namespace tess {

struct InstallContext;

void PhaseReadPackage(InstallContext& context);
void PhaseReadSetupData(InstallContext& context);
void PhaseMakeEngineImage(InstallContext& context);
void PhaseChooseLanguage(InstallContext& context);
void PhaseWindowTitle(InstallContext& context);
void PhaseStartupChecks(InstallContext& context);
void PhaseTarget(InstallContext& context);
void PhasePreparation(InstallContext& context);
void PhaseFiles(InstallContext& context);
void PhaseRegistrations(InstallContext& context);
void PhaseComponents(InstallContext& context);
void PhaseShortcuts(InstallContext& context);
void PhaseRegistry(InstallContext& context);
void PhaseFirewallAndPath(InstallContext& context);
void PhaseUninstallRegistration(InstallContext& context);
void PhaseCompletion(InstallContext& context);

}  // namespace tess
