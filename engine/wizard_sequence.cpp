#include "engine/wizard_sequence.h"

#include "core/number_format.h"
#include "core/safe_format.h"
#include "core/system_error.h"
#include "engine/end_run.h"
#include "engine/install_context.h"
#include "install/batch_file.h"
#include "install/created_items.h"
#include "install/destination_checks.h"
#include "install/must_uninstall_batch.h"
#include "install/previous_installation.h"
#include "package/language_choice.h"
#include "install/product_registration.h"
#include "package/language_table.h"
#include "package/setup_extensions.h"
#include "system/file_layer.h"
#include "system/os_info.h"
#include "system/path.h"
#include "system/private_folder.h"
#include "system/processes.h"
#include "system/registry.h"
#include "system/user_language.h"
#include "ui/installer_window.h"
#include "ui/message_box.h"
#include "ui/page_rules.h"
#include "ui/progress_page.h"
#include "ui/wizard_pages.h"
#include "uninstall/removal.h"
#include "uninstall/uninstall_run.h"

namespace tess {
namespace {

constexpr int kFlagMustUninstall = 0;
constexpr int kFlagUninstallSupport = 2;
constexpr int kFlagDestinationPage = 7;
constexpr int kFlagNoOverInstallQuestion = 28;
constexpr int kFlagConfirmDirectory = 31;
constexpr int kFlagStartMenuPage = 34;
constexpr int kFlagCompareVersions = 36;
constexpr int kFlagRefuseNetwork = 37;
constexpr int kFlagNoGreeting = 43;
constexpr int kFlagWarnBelowVersion = 44;
constexpr int kFlagRefuseRemovable = 55;
constexpr uint8_t kCloseAtInstallation = 0x1;
constexpr uint8_t kCloseAtUninstallation = 0x2;
constexpr unsigned kBoxTypeRetryCancel = 0x5;

String Message(InstallContext& context, int number) {
  return context.setup.Languages.LookupMessage(number);
}

[[noreturn]] void EndInstallRun(const InstallContext& context, RunEnd end) {
  EndRun(ExitCodeOf(context, end));
}

// The Uninstall key of an earlier installation, when the product keeps one; its
// counted shared files are not counted again.
void FindPreviousInstallation(InstallContext& context) {
  const SetupData& setup = context.setup;
  if (!setup.Flag(kFlagUninstallSupport)) return;
  context.previous = ReadPreviousInstallation(DefaultRegistry(), *context.fs, setup.ProductKeyName,
                                              setup.InstallDirValuePath,
                                              RegistrationRoot(context.per_user));
  context.previous_installation_exists = context.previous.exists;
  context.shared_files = context.previous.shared_files;
}

// One page per text that is not empty: the package's texts, then the language's own.
void ShowTextPages(InstallContext& context, TextPageKind kind, const Array<String>& texts,
                   int language_text) {
  Array<String> all = texts;
  all.Add(Message(context, language_text));
  for (String& text : all) {
    if (text.empty()) continue;
    ExpandTextPlaceholders(text, DefaultSystemFacts(), context.path_context);
    if (ShowTextPage(context, kind, text) == kPageCancelled) CancelRun(context);
  }
}

// The programs the package lists are asked to close, or the user is asked to close
// them; the entries for the uninstallation stay for its record.
void CloseListedPrograms(InstallContext& context) {
  Array<AutoCloseEntry>& entries = context.setup.AutoCloseEntries;
  if (entries.empty()) return;
  std::unique_ptr<RemovalSystem> system = MakeSystemRemoval(context);
  for (const ProgramWindow& window : system->TopLevelWindows()) {
    const AutoCloseEntry* entry = MatchAutoClose(entries, kCloseAtInstallation, window);
    if (!entry) continue;
    if (entry->action != 2) {
      system->CloseProgramWindow(window.handle, entry->action == 1);
      continue;
    }
    while (system->WindowExists(window.handle)) {
      String text = FormatUntrusted(Message(context, 99), {entry->program_name});
      ExpandTextPlaceholders(text, DefaultSystemFacts(), context.path_context);
      if (MessageBoxLocal(context, nullptr, text, Message(context, 65),
                          kBoxTypeRetryCancel | kBoxIconExclamation) == kBoxCancel) {
        CancelRun(context);
      }
    }
  }
  Array<AutoCloseEntry> kept;
  for (const AutoCloseEntry& entry : entries) {
    if (entry.phase & kCloseAtUninstallation) kept.Add(entry);
  }
  entries = kept;
  // The closed programs get a moment to go before anything is written.
  for (int slice = 0; slice < 17; ++slice) {
    PumpMessages();
    context.fs->Sleep(20);
  }
  BringInstallerWindowForward(context);
}

// The directory is a registry value: it must be set and name an existing folder.
void DirectoryFromRegistry(InstallContext& context) {
  const String& source = context.setup.DefaultInstallDir;
  const String directory = ReadValueAtPath(DefaultRegistry(), source);
  if (directory.empty()) {
    ErrorBox(context,
             String::Format("Failed to obtain installation directory from \"%s\"", source.c_str()));
    EndInstallRun(context, RunEnd::kFailed);
  }
  if (!FolderExists(*context.fs, directory)) {
    ErrorBox(context, String::Format("Installation directory \"%s\" obtained from \"%s\" does not "
                                     "exist.",
                                     directory.c_str(), source.c_str()));
    EndInstallRun(context, RunEnd::kFailed);
  }
  context.install_dir = directory;
}

// The installed version must be uninstalled first. The page is shown even in an
// unattended run; Uninstall starts the registered command through a batch that starts
// this installer again afterwards. Either way this run ends.
[[noreturn]] void RequireUninstallFirst(InstallContext& context) {
  context.automatic_mode = false;
  const String command =
      RegisteredUninstallCommand(DefaultRegistry(), context.setup.ProductKeyName,
                                 RegistrationRoot(context.per_user));
  if (command.empty()) {
    ErrorBox(context, Message(context, 9));
    EndInstallRun(context, RunEnd::kFailed);
  }
  if (ShowMustUninstallPage(context) == kPageAccepted) {
    MustUninstallServices services;
    services.fs = context.fs;
    services.launcher = context.launcher ? context.launcher : &SystemProcessLauncher();
    services.interpreter = CommandInterpreter();
    services.nt = IsNtFamily();
    FileSystem* fs = context.fs;
    services.create_private_folder = [fs](String* folder) {
      return CreatePrivateTempFolder(*fs, folder);
    };
    const uint32_t error = StartMustUninstallBatch(services, command, context.own_command_line);
    if (error != 0 && context.show_error_box) {
      context.show_error_box(
          context, "Unable to start the uninstallation.\r\n\r\n" + SystemErrorText(error));
    }
  }
  EndInstallRun(context, RunEnd::kCancelled);
}

// An installation exists: it may have to go first; otherwise the user confirms
// installing over it, and its location becomes the installation directory.
void OverPreviousInstallation(InstallContext& context) {
  const SetupData& setup = context.setup;
  const PreviousInstallation& previous = context.previous;
  if (setup.Flag(kFlagMustUninstall) &&
      MustUninstallFirst(previous.installed_version, setup.MustUninstallBelowVersion)) {
    RequireUninstallFirst(context);
  }
  if (!context.automatic_mode && !setup.Flag(kFlagNoOverInstallQuestion)) {
    const OverInstallQuestion question = QuestionForInstalledVersion(
        setup.Flag(kFlagCompareVersions), previous.installed_version, setup.DisplayVersion);
    context.relation = question.relation;
    const String text = Message(context, question.message) + "\r\n" + previous.location +
                        "\r\n\r\n" + Message(context, 7);
    if (!AskYesNo(context, text, Message(context, 2))) CancelRun(context);
  }
  if (!context.automatic_mode && setup.Flag(kFlagWarnBelowVersion) &&
      InstalledVersionTooOld(previous.installed_version, setup.WarnBelowVersion) &&
      !AskOkCancel(context, Message(context, 72), Message(context, 20))) {
    EndInstallRun(context, RunEnd::kCancelled);
  }
  context.install_dir = previous.location;
}

DestinationRules RulesOf(InstallContext& context) {
  const SetupData& setup = context.setup;
  DestinationRules rules;
  rules.refuse_network = setup.Flag(kFlagRefuseNetwork);
  rules.refuse_removable = setup.Flag(kFlagRefuseRemovable);
  PathVariables variables(DefaultSystemFacts(), context.path_context);
  rules.program_files = ProgramFilesFor(variables, setup.Bitness == 1);
  return rules;
}

// Shows the destination page until it names a folder that passes every check and is
// ready to receive files; each refusal says why and shows the page again.
void ChooseDirectory(InstallContext& context) {
  const DestinationRules rules = RulesOf(context);
  const MessageLookup message = [&context](int number) { return Message(context, number); };
  FileSystem& fs = *context.fs;
  while (true) {
    if (!ShowDestinationPage(context)) CancelRun(context);
    String& directory = context.install_dir;
    directory.Trim();
    if (directory.empty()) continue;
    const char letter = DriveLetterOf(WithoutMarker(directory));
    const DriveFacts drive = letter ? QueryDrive(fs, letter) : DriveFacts();
    const DestinationRefusal refusal = CheckDestination(directory, drive, rules);
    if (refusal != DestinationRefusal::kNone) {
      ErrorBox(context, DestinationRefusalText(refusal, directory, rules, message));
      continue;
    }
    context.required_space = RequiredSpaceOn(context, letter);
    if (!context.previous_installation_exists && letter &&
        NotEnoughSpace(context.required_space, drive)) {
      const int64_t free_bytes = drive.free_bytes > 0 ? drive.free_bytes : 0;
      const String question = FormatUntrusted(
          message(19),
          {FormatSize(context.required_space), static_cast<int>(letter), FormatSize(free_bytes)});
      if (!AskYesNo(context, question, message(20))) continue;
    }
    const bool exists = FolderExists(fs, directory);
    if (context.setup.Flag(kFlagConfirmDirectory) &&
        !AskYesNo(context, FormatUntrusted(message(exists ? 22 : 23), {directory}), message(24))) {
      continue;
    }
    uint32_t error = 0;
    const FolderReadiness readiness =
        MakeFolderReady(fs, directory, &error, &context.created_folders);
    if (readiness == FolderReadiness::kCannotCreate) {
      ErrorBox(context, message(25) + "\r\n" + directory + "\r\n\r\n" + SystemErrorText(error));
      continue;
    }
    if (readiness == FolderReadiness::kCannotWrite) {
      ErrorBox(context, FormatUntrusted(message(73), {directory}));
      continue;
    }
    context.install_dir_created = !exists;
    return;
  }
}

// From the registry, over an earlier installation, or the default (or the command
// line's) with the destination page.
void DecideInstallationDirectory(InstallContext& context) {
  const SetupData& setup = context.setup;
  context.relation = InstallContext::Relation::kUndetermined;
  if (NamesRegistryDirectory(setup.DefaultInstallDir)) {
    DirectoryFromRegistry(context);
  } else if (setup.Flag(kFlagUninstallSupport) && context.previous.exists) {
    OverPreviousInstallation(context);
  } else if (!context.automatic_mode && setup.Flag(kFlagDestinationPage)) {
    ChooseDirectory(context);
  } else if (!FolderExists(*context.fs, context.install_dir)) {
    // A folder that cannot be made shows up as the first file that cannot be written.
    context.install_dir_created =
        CreateFolderTreeNoting(*context.fs, context.install_dir, &context.created_folders);
  }
  SyncPathContext(context);
}

// An earlier installation keeps its start-menu folder; otherwise the page may ask.
void DecideStartMenuFolder(InstallContext& context) {
  const PreviousInstallation& previous = context.previous;
  if (context.previous_installation_exists && !previous.start_menu.empty()) {
    context.start_menu_folder = previous.start_menu;
    return;
  }
  if (!context.automatic_mode && context.setup.Flag(kFlagStartMenuPage) &&
      !ShowStartMenuPage(context)) {
    CancelRun(context);
  }
}

}  // namespace

void RunLanguageChoice(InstallContext& context) {
  SetupData& setup = context.setup;
  // A package that names its languages starts in the one /lang: asks for, or in the
  // user's own when it follows the user; the page then shows that one chosen.
  const StartLanguageRequest request{context.command_line.language,
                                     setup.Extensions.start_language == kStartInUserLanguage,
                                     UserUiLanguage()};
  setup.Languages.SetCurrentLanguage(ChooseStartLanguage(
      ParseLanguageIds(setup.Extensions.language_ids), setup.Languages.LanguageCount(), request,
      setup.Languages.current_language()));
  const StartupLanguageChoice choice = ChooseStartupLanguage(
      setup.Languages.LanguageCount(), context.automatic_mode, setup.Styles.language);
  if (choice.show_page && ShowLanguagePage(context) == kPageCancelled)
    EndInstallRun(context, RunEnd::kCancelled);
}

void RunPagesBeforeInstall(InstallContext& context) {
  SetupData& setup = context.setup;
  context.start_menu_folder = setup.ProductStartMenu;
  FindPreviousInstallation(context);

  if (!context.automatic_mode && !setup.Flag(kFlagNoGreeting) &&
      !ShowGreeting(context, Message(context, 65), Message(context, 1), setup.Styles.greeting)) {
    EndInstallRun(context, RunEnd::kCancelled);
  }
  // The password gates the installation, so an unattended run is asked for it too.
  if (!AskPassword(context)) EndInstallRun(context, RunEnd::kCancelled);
  if (!context.automatic_mode) {
    ShowTextPages(context, TextPageKind::kLicense, setup.LicenseTexts, 63);
    ShowTextPages(context, TextPageKind::kReadme, setup.ReadmeTexts, 64);
  }
  CloseListedPrograms(context);
  DecideInstallationDirectory(context);
  DecideStartMenuFolder(context);
  SyncPathContext(context);
}

int64_t RequiredSpaceOn(const InstallContext& context, char drive_letter) {
  const int64_t cluster = drive_letter ? QueryDrive(*context.fs, drive_letter).cluster_size : -1;
  return RequiredSpace(context.engine_image.uninstaller_size, context.package.header.ContentSizes,
                       cluster, context.setup.ExtraDiskSpace);
}

}  // namespace tess
