#include "builder/project/project_options.h"

namespace tess::builder {
namespace {

constexpr NamedBit kProductOptions[] = {
    {"must_uninstall_older", 0, "an older installed version must be uninstalled first"},
    {"uninstaller_start_menu_shortcut", 1, "uninstaller shortcut in the start-menu folder"},
    {"uninstall_support", 2, "Uninstall key, uninstaller and Uninstall.DAT"},
    {"ask_before_removing_fonts", 4, "ask before removing each font at uninstallation"},
    {"packed_chunks", 5, "archive chunks are packed blocks (set by the builder)"},
    {"always_write_log", 6, "always write the installation log"},
    {"destination_page", 7, "let the user choose the installation directory"},
    {"single_instance", 8, "only one engine run at a time"},
    {"automatic_uninstall", 9, "the uninstallation runs in automatic mode"},
    {"remove_install_dir", 10, "remove the installation directory at uninstallation"},
    {"reboot_replace_new_files", 11, "replace a locked file at reboot even when it is new"},
    {"add_to_path", 12, "add the installation directory to PATH"},
    {"reboot_required", 14, "reboot required (normally set by the engine)"},
    {"background_bitmap", 15, "background bitmap on the installer window"},
    {"ask_before_deleting_files", 17, "ask before deleting each product file at uninstallation"},
    {"verify_written_files", 18, "verify each written file by reading it back"},
    {"clear_blocking_attributes", 19, "clear read-only, hidden and system attributes"},
    {"log_each_item", 20, "log each installed file, shortcut and registration"},
    {"progress_not_cancellable", 21, "the progress page cannot be cancelled"},
    {"no_final_notice", 22, "no final notice"},
    {"pre_install_batch_option", 23, "pre-installation batch option"},
    {"post_install_batch_option", 24, "post-installation batch option"},
    {"exit_batch_option", 25, "installation-exit batch option"},
    {"uninstall_batch1_option", 26, "first uninstall batch option"},
    {"uninstall_batch2_option", 27, "second uninstall batch option"},
    {"no_existing_install_question", 28, "no question about an existing installation"},
    {"no_installer_window", 29, "no installer window"},
    {"confirm_install_dir", 31, "ask to confirm the chosen installation directory"},
    {"verify_checksums", 32, "verify the engine checksum and each chunk's checksum"},
    {"uninstaller_desktop_shortcut", 33, "uninstaller shortcut on the desktop"},
    {"start_menu_page", 34, "let the user choose the start-menu folder"},
    {"error_boxes_in_automatic_mode", 35, "error boxes are shown in automatic mode too"},
    {"classify_by_version", 36, "tell same version, upgrade and downgrade apart"},
    {"refuse_remote_drives", 37, "refuse remote installation drives"},
    {"uninstaller_shortcut_in_uninstall_folder", 38, "uninstaller shortcut in the data folder"},
    {"maximized_window", 40, "the installer window is shown maximized"},
    {"ask_before_restart", 41, "ask before restarting the system"},
    {"keep_title_on_language_change", 42, "keep the window title when the language changes"},
    {"no_greeting", 43, "no greeting in interactive mode"},
    {"warn_below_version", 44, "warn before upgrading a version below warn_below"},
    {"restart_after_uninstall", 45, "restart the system after uninstallation"},
    {"install_readme_files", 46, "write the readme texts as files"},
    {"install_license_files", 47, "write the licence texts as files"},
    {"generic_status_text", 49, "one generic status text instead of each file's path"},
    {"grant_install_dir_rights", 50, "grant the current user rights to the directory"},
    {"progress_page", 51, "show the progress page"},
    {"icons_on_pages", 52, "icons on pages and boxes"},
    {"reboot_marker", 53, "reboot marker"},
    {"keep_install_log", 54, "keep Install.LOG at uninstallation"},
    {"refuse_removable_drives", 55, "refuse removable installation drives"},
    {"no_uninstall_on_removable_drives", 56, "drop uninstall support on removable drives"},
    {"offer_view_log", 57, "offer to view the installation log"},
    {"bind_executables", 58, "bind installed executables"},
    {"log_shortcut", 59, "shortcut to the installation log in the start-menu folder"},
    {"upgrade_batch_option", 60, "upgrade batch option"},
    {"reinstall_batch_option", 61, "reinstall batch option"},
    {"grant_shared_folder_rights", 62, "grant folder rights to the shared folder as well"},
};

constexpr NamedBit kProductOptions2[] = {
    {"reinstall_batch_same_version_only", 0, "the reinstall batch needs the same version"},
    {"restore_point", 1, "create a system restore point"},
    {"summary_launch_ticked", 2, "summary page: launch option ticked"},
    {"summary_document_ticked", 3, "summary page: document option ticked"},
    {"summary_document2_ticked", 4, "summary page: second-document option ticked"},
    {"uninstaller_without_package", 5, "the uninstaller is the engine without the package"},
    {"label_pre_install_batch", 6, "label \"Pre-Installation Batch\""},
    {"label_post_install_batch", 7, "label \"Post-Installation Batch\""},
    {"label_upgrade_batch", 8, "label \"Upgrade Batch\""},
    {"label_reinstall_batch", 9, "label \"Reinstall Batch\""},
    {"button_images", 10, "images on the page buttons"},
    {"no_shortcuts_on_removable_drives", 11, "no shortcuts on removable installation drives"},
};

// The value is the bit's number in the mask (bit n has the value 1 << n).
constexpr NamedBit kExcludedSystems[] = {
    {"other", 0, "anything not listed"},
    {"win32s", 1, "Win32s"},
    {"win95", 2, "Windows 95"},
    {"win98", 3, "Windows 98"},
    {"me", 4, "Windows ME"},
    {"nt3", 5, "NT 3.x and older"},
    {"nt4", 6, "NT 4.0"},
    {"win2000", 7, "Windows 2000"},
    {"xp", 8, "Windows XP"},
    {"server2003", 9, "Windows Server 2003"},
    {"vista", 10, "Windows Vista"},
    {"server2008", 11, "Windows Server 2008 and 2008 R2"},
    {"win7", 12, "Windows 7"},
    {"win8", 13, "Windows 8 and 8.1"},
    {"server2012", 14, "Windows Server 2012 and 2012 R2"},
    {"win10", 15, "version 6.4 and version 10"},
};

}  // namespace

std::span<const NamedBit> ProductOptionNames() { return kProductOptions; }
std::span<const NamedBit> ProductOption2Names() { return kProductOptions2; }
std::span<const NamedBit> ExcludedSystemNames() { return kExcludedSystems; }

}  // namespace tess::builder
