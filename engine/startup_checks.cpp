// Phase 6: the checks made once the package has been read and before any page.
#include "core/fatal.h"
#include "core/safe_format.h"
#include "engine/end_run.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "engine/unattended_stop.h"
#include "install/product_registration.h"
#include "system/admin_rights.h"
#include "system/os_info.h"
#include "system/single_instance.h"
#include "ui/message_box.h"

namespace tess {
namespace {

String Message(InstallContext& context, int number) {
  return context.setup.Languages.LookupMessage(number);
}

// Shows the text as an error box (suppressed in automatic mode unless the package asks
// for error boxes there), or leaves it in the logs of an unattended run, and ends the
// run.
[[noreturn]] void Stop(InstallContext& context, const String& text) {
  if (PlanStopNotice(context, StopKind::kRefusal).log) LogUnattendedStop(context, text);
  ErrorBox(context, text);
  EndRun(ExitCodeOf(context, RunEnd::kFailed));
}

void CheckBitness(InstallContext& context) {
  const SetupData& setup = context.setup;
  if (setup.Bitness != 1 && setup.Bitness != 2) return;
  const bool needs_64 = setup.Bitness == 1;
  if (Is64BitWindows() != needs_64) {
    const String text = FormatUntrusted(Message(context, 81), {needs_64 ? 64 : 32});
    if (context.automatic_mode) {
      if (PlanStopNotice(context, StopKind::kRefusal).log) LogUnattendedStop(context, text);
      EndRun(ExitCodeOf(context, RunEnd::kFailed));
    }
    Stop(context, text);
  }
  if (setup.FsRedirectionFailed) FatalStop("Wow64DisableWow64FsRedirection() failed");
}

void CheckExcludedSystems(InstallContext& context) {
  // ExcludedSystems is a bit mask, and one shared bit is enough to stop; a mask of 0 excludes
  // nothing.
  if ((OsFamilyBit() & context.setup.ExcludedSystems) == 0) return;
  // Options 3: no service-pack text, no edition details.
  Stop(context, FormatUntrusted(Message(context, 61), {OsName(3)}));
}

// Requirement 1 stops a run without administrator rights; 2 and 3 are treated alike here and only
// ask. Other values skip the check.
void CheckAdministrator(InstallContext& context) {
  const uint8_t requirement = context.setup.AdminRequirement;
  if (requirement != 1 && requirement != 2 && requirement != 3) return;
  if (HasAdministratorRights()) return;
  if (requirement == 1) Stop(context, Message(context, 77));
  // Recommended only: an unattended run goes on, as the question's default would.
  if (context.automatic_mode) return;
  if (!AskYesNo(context, Message(context, 78), Message(context, 20))) {
    EndRun(ExitCodeOf(context, RunEnd::kCancelled));
  }
}

void CheckMasterProduct(InstallContext& context) {
  SetupData& setup = context.setup;
  if (!setup.Flag(16)) return;
  const String& name = setup.MasterProduct.empty() ? context.product_name : setup.MasterProduct;
  const String& title =
      setup.MasterProductTitle.empty() ? context.product_name : setup.MasterProductTitle;
  const bool into_master = setup.DefaultInstallDir.EqualsNoCase("<master>");
  ProductRegistration master =
      IsProductRegistered(name, DefaultRegistry(), RegistrationRoot(context.per_user));
  bool installed = master.registered && !(into_master && master.install_location.empty());
  if (!installed) Stop(context, FormatUntrusted(Message(context, 12), {title}));
  if (into_master) {
    setup.DefaultInstallDir = master.install_location;
    if (context.command_line.install_dir.empty()) context.install_dir = master.install_location;
  }
}

void CheckSingleInstance(InstallContext& context) {
  if (!context.setup.Flag(8)) return;
  // The lock's handle is stored in the context, so it outlives this function. Only kHeldElsewhere
  // stops the run; any other result lets it go on.
  if (AcquireSingleInstanceLock(&context.single_instance_mutex) ==
      SingleInstanceResult::kHeldElsewhere) {
    Stop(context, Message(context, 91));
  }
}

}  // namespace

// Each check returns or ends the run, so a later one can rely on the earlier ones having passed.
// The instance lock comes last and is requested only by a run that met the other conditions.
void PhaseStartupChecks(InstallContext& context) {
  CheckBitness(context);
  CheckExcludedSystems(context);
  CheckAdministrator(context);
  CheckMasterProduct(context);
  CheckSingleInstance(context);
}

}  // namespace tess
