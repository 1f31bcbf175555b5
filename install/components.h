// Registrations of installed components: control-panel applets, fonts, Windows
// Installer packages, shared-file reference counts, COM servers, type libraries and
// driver INF files. Each reports into a log text (and, where the user must see it, the
// error report) and records what removal needs; none stops the installation.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "install/error_report.h"
#include "system/components.h"
#include "system/file_layer.h"
#include "system/registry.h"

namespace tess {

inline constexpr char kAppletsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";
inline constexpr char kFontsKeyNt[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
inline constexpr char kFontsKey9x[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
inline constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

struct ComponentJob {
  ComponentJob(RegistryBackend& backend, ComponentServices& component_services,
               ErrorReport& error_report)
      : registry(backend), services(component_services), errors(error_report) {}
  RegistryBackend& registry;
  ComponentServices& services;
  ErrorReport& errors;
  bool product_64bit = false;  // the system's lists in the 64-bit view, COM via regsvr32
  bool nt_family = true;
  // The installer's current window, the owner of an installer package's own windows.
  void* owner_window = nullptr;

  // Out, for the uninstall record and the product's Uninstall key.
  String log;
  Array<String> registry_lines;  // applet values
  Array<String> registry_data;   // what they hold (FormatWrittenValue lines)
  Array<String> msi_lines;       // "\"path\",level"
  Array<String> inf_lines;
  String product_fonts;  // "\"title\" \"file\" " per font
  bool fonts_changed = false;
  bool reboot_required = false;  // an installer package asked for a restart
};

// The applet's value under the Control Panel list, named after the applet (the file
// name when `name` is empty), holding the installed path.
void RegisterApplet(ComponentJob& job, const String& path, const String& name);
// Binds an executable to its imports, keeping its last-write time.
void BindImage(ComponentJob& job, FileSystem& fs, const String& path, bool no_bound_imports);
// The font's value under the system's font list, then the font made available; listed
// for removal (once) unless `keep`.
void RegisterFont(ComponentJob& job, const String& title, const String& file_name, bool keep);
// Installs a Windows Installer package. Results 0, 3010 and 1641 count as installed;
// the last two also ask for a restart.
void InstallMsiPackage(ComponentJob& job, const String& path, int32_t ui_level,
                       bool remove_on_uninstall);
// The name of a shared file's reference count under the shared-files key: the path
// itself, or for a "|" path (UTF-8) its UTF-16 form, which goes through the wide
// registry functions.
struct SharedCountName {
  String name;
  bool wide = false;
};
SharedCountName SharedFileCountName(const String& path);

// A list an earlier installation of the product left in its Uninstall key (such as
// "ProductFonts"); empty when there is none. A reinstallation goes on from it, so what
// the earlier run registered is not forgotten by the removal when this run finds the
// file up to date.
String EarlierUninstallList(RegistryBackend& registry, const String& product_key_name,
                            const char* value_name);
// Raises the shared-file counts of the entries not yet in `shared_text` (the quoted,
// ";"-separated list the previous installation left) and adds them to it.
void CountSharedFiles(ComponentJob& job, const Vector<String>& entries, String& shared_text);
void RegisterComServers(ComponentJob& job, const Vector<String>& paths);
void RegisterTypeLibraries(ComponentJob& job, const Vector<String>& paths);
void InstallDrivers(ComponentJob& job, const Vector<String>& paths);

}  // namespace tess
