#include "install/components.h"

#include "core/system_error.h"
#include "install/product_registration.h"
#include "install/registry_items.h"
#include "system/path.h"

namespace tess {

namespace {

// The system's lists are opened in the installation's view: a 64-bit installation's
// applets, fonts and shared files are those of the 64-bit system.
uint32_t Rights(const ComponentJob& job) {
  return kRightsReadWrite | (job.product_64bit ? kViewKey64 : 0u);
}

// A path with characters outside the code page ("|" and UTF-8) goes to the wide function
// as UTF-16, with the value's name in UTF-16 too; any other path as it is.
bool WritePathValue(RegistryKey& key, const String& name, const String& path) {
  String wide_name;
  String wide_path;
  // The "+ 1" skips the marker, so "|C:\x.cpl" is converted as "C:\x.cpl". The name comes in the
  // default code page and only the path is UTF-8. If either conversion fails, both are written as
  // the original bytes.
  if (!path.StartsWith('|') ||
      !String::ToWide(name.c_str(), name.length(), kCodePageDefault, wide_name) ||
      !String::ToWide(path.c_str() + 1, path.length() - 1, kCodePageUtf8, wide_path)) {
    return key.WriteString(name, path);
  }
  // Both texts are ordinary String objects holding UTF-16 units; the flag is what tells the write
  // that the name is wide.
  return key.WriteString(wide_name, wide_path, kRegWriteWideName);
}

}  // namespace

void RegisterApplet(ComponentJob& job, const String& path, const String& name) {
  const String applet = name.empty() ? FileNamePart(path) : name;
  job.log.Append("Registering control panel applet \"" + applet + "\"...");
  RegistryKey key(job.registry);
  if (key.Open(RegistryRoot::kLocalMachine, kAppletsKey, 0, Rights(job)) != kRegOpenFailed &&
      WritePathValue(key, applet, path)) {
    job.log.Append("OK\r\n");
    const String key_path = String("\\HKLM\\") + kAppletsKey;
    job.registry_lines.Add(key_path + "\\" + applet);
    WrittenValue written;
    written.key_path = key_path;
    written.name = applet;
    if (key.ReadRaw(applet, &written.type, &written.data)) {
      job.registry_data.Add(FormatWrittenValue(written));
    }
  } else {
    job.log.Append("FAILED!\r\n" + SystemErrorText(key.last_error()) + "\r\n\r\n");
  }
}

void BindImage(ComponentJob& job, FileSystem& fs, const String& path, bool no_bound_imports) {
  // Read before binding, because binding rewrites the file and with it the last-write time.
  FileTime written = 0;
  const bool known = GetLastWriteTime(fs, path, &written);
  const bool bound = job.services.BindImage(path, no_bound_imports);
  // Fetched at once, since the file calls below could replace the system's last error.
  const String error = bound ? String() : LastSystemErrorText();
  if (bound && known) {
    // The creation time is read again because SetFileTimes takes both times and only the
    // last-write time is to change.
    FileInfo info;
    if (GetFileInfo(fs, path, &info)) SetFileTimes(fs, path, info.creation, written);
  }
  job.log.Append("Binding " + path + " : " + (bound ? "OK\r\n" : "FAILED\r\n"));
  if (!bound) job.log.Append(error + "\r\n");
}

void RegisterFont(ComponentJob& job, const String& title, const String& file_name, bool keep) {
  RegistryKey key(job.registry);
  if (key.Open(RegistryRoot::kLocalMachine, job.nt_family ? kFontsKeyNt : kFontsKey9x, 0,
               Rights(job)) != kRegOpenFailed) {
    key.WriteString(title, file_name);
  }
  // Runs even when the font key could not be opened, so the font can still be usable in this
  // session.
  job.services.AddFont(file_name);
  const String entry = "\"" + title + "\" \"" + file_name + "\" ";
  // The search covers title and file with their quotes, so the same title with another file is a
  // separate entry. A kept font is left out of the removal list but still sets fonts_changed.
  if (!keep && !job.product_fonts.Contains(entry.c_str())) job.product_fonts.Append(entry);
  job.fonts_changed = true;
}

void InstallMsiPackage(ComponentJob& job, const String& path, int32_t ui_level,
                       bool remove_on_uninstall) {
  String line = "Installing MSI package \"" + path + "\"...";
  // REBOOT=R suppresses restarts by the package, which would cut this installation short; the need
  // for one comes back as a result code instead.
  const uint32_t result =
      job.services.InstallMsiPackage(path, ui_level, job.owner_window, "REBOOT=R");
  if (result == kMsiSuccess || result == kMsiRebootRequired || result == kMsiRebootInitiated) {
    line.Append("OK\r\n");
    // Only ever set here, so a later package that returns plain success does not cancel an earlier
    // one's request.
    if (result != kMsiSuccess) job.reboot_required = true;
    if (remove_on_uninstall) {
      job.msi_lines.Add(String::Format("\"%s\",%d", path.c_str(), static_cast<int>(ui_level)));
    }
  } else {
    line.AppendFormat("FAILED code %u: ", result);
    line.Append(SystemErrorText(result) + "\r\n");
    // The line is built completely before this point, so the error report and the log carry the
    // same text.
    job.errors.Append(line);
  }
  job.log.Append(line);
}

SharedCountName SharedFileCountName(const String& path) {
  SharedCountName count;
  count.name = path;
  String units;
  if (path.StartsWith('|') &&
      String::ToWide(path.c_str() + 1, path.length() - 1, kCodePageUtf8, units)) {
    // The name and the wide flag change together and must be passed on together. If the conversion
    // fails, the path keeps its "|" and is used as a narrow name.
    count.name = units;
    count.wide = true;
  }
  return count;
}

String EarlierUninstallList(RegistryBackend& registry, const String& product_key_name,
                            const char* value_name) {
  RegistryKey key(registry);
  // An empty product name is ruled out first, as the path would then point at the parent of all
  // products' keys. Opening existing keys only means that a mere query creates nothing.
  if (product_key_name.empty() ||
      !key.Open(RegistryRoot::kLocalMachine, String(kUninstallKeyPath) + "\\" + product_key_name,
                kRegOpenExisting, kRightsRead)) {
    return String();
  }
  return key.ReadString(value_name);
}

void CountSharedFiles(ComponentJob& job, const Vector<String>& entries, String& shared_text) {
  // Nothing to count: the machine's shared-file key is not even created.
  if (entries.empty()) return;
  RegistryKey key(job.registry);
  if (key.Open(RegistryRoot::kLocalMachine, kSharedDllsKey, 0, Rights(job)) == kRegOpenFailed) {
    job.errors.Append("Registry error: unable to increment shared file reference counts.\r\n\r\n");
    return;
  }
  for (const String& entry : entries) {
    const String quoted = "\"" + entry + "\"";
    // The quotes make this a whole-entry test: "C:\a.dll" is not found inside "C:\a.dll.old". It
    // also covers duplicates in this run, because the first occurrence has been added by the time
    // the second is reached.
    if (shared_text.Contains(quoted.c_str())) continue;
    String name = entry;
    // Trailing marks are taken off from the outside in, so the order matters. Only the registry
    // name loses them; the listed entry keeps them.
    name.RemoveTrailing('^');
    name.RemoveTrailing(' ');
    name.RemoveTrailing('\xA9');
    const SharedCountName value = SharedFileCountName(name);
    // A missing value reads as 0, so the first installation writes 1.
    const int32_t count =
        key.ReadNumber(value.name, 0, value.wide ? uint32_t{kRegReadWideName} : 0u);
    if (!key.WriteNumber(value.name, static_cast<uint32_t>(count) + 1,
                         value.wide ? uint32_t{kRegWriteWideName} : 0u)) {
      job.log.Append("Failed to increment reference count of shared file \"" + name +
                     "\" : " + SystemErrorText(key.last_error()) + "\r\n");
    }
    if (!shared_text.empty()) shared_text.Append(';');
    shared_text.Append(quoted);
  }
}

void RegisterComServers(ComponentJob& job, const Vector<String>& paths) {
  for (const String& path : paths) {
    job.log.AppendFormat("Registering COM File \"%s\"...", path.c_str());
    if (job.product_64bit) {
      // A 64-bit server cannot be loaded into a 32-bit process, so registration is left to
      // regsvr32 and judged by its exit code.
      const int32_t code = job.services.RunRegsvr32(path, false);
      if (code == 0) {
        job.log.Append("OK\r\n");
      } else {
        job.log.AppendFormat("FAILED, code %d\r\n", static_cast<int>(code));
      }
      continue;
    }
    int32_t result = 0;
    switch (job.services.RegisterComServer(path, &result)) {
      case ComRegistration::kLoadFailed:
        job.log.Append("LoadLibrary() Failed\r\n");
        break;
      case ComRegistration::kNoExport:
        job.log.Append("GetProcAddress(\"DllRegisterServer\") Failed\r\n");
        break;
      case ComRegistration::kCrashed:
        job.log.Append("CRASHED!\r\n");
        job.errors.Append("Crashed while registering COM file " + path + "\r\n");
        break;
      case ComRegistration::kCalled:
        // A server that reports a failure is not registered: say so with its code.
        if (result < 0) {
          job.log.AppendFormat("FAILED, code 0x%08X\r\n", static_cast<unsigned>(result));
        } else {
          job.log.Append("OK\r\n");
        }
        break;
    }
  }
}

void RegisterTypeLibraries(ComponentJob& job, const Vector<String>& paths) {
  for (const String& path : paths) {
    job.log.AppendFormat("Registering Type Library \"%s\"...", path.c_str());
    switch (job.services.RegisterTypeLibrary(path)) {
      case CallOutcome::kSucceeded:
        job.log.Append("OK\r\n");
        break;
      case CallOutcome::kFailed:
        job.log.Append("FAILED\r\n" + LastSystemErrorText() + "\r\n");
        break;
      case CallOutcome::kCrashed:
        job.log.Append("CRASHED!\r\n");
        // Only a crash reaches the error report; an ordinary failure stays in the log.
        job.errors.Append("Crashed while registering TLB file " + path + "\r\n");
        break;
    }
  }
}

void InstallDrivers(ComponentJob& job, const Vector<String>& paths) {
  if (paths.empty()) return;
  // Asked once for the whole list, since a missing library or function would fail every path
  // alike.
  switch (job.services.DeviceSetupState()) {
    case DeviceSetup::kNoLibrary:
      job.log.Append("Cannot install INF files...unable to open Setupapi.dll\r\n");
      return;
    case DeviceSetup::kNoCopyFunction:
      job.log.Append("Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n");
      return;
    case DeviceSetup::kReady:
      break;
  }
  job.log.Append("\r\n");
  for (const String& path : paths) {
    // Declared inside the loop so that one driver's location can never be recorded for the next.
    String destination;
    String line = "Installing driver \"" + path + "\"...";
    const CallOutcome copied = job.services.CopyOemInf(path, &destination);
    if (copied == CallOutcome::kCrashed) {
      line.Append("CRASHED!\r\n");
    } else if (copied == CallOutcome::kFailed) {
      line.Append("FAILED!  " + LastSystemErrorText() + "\r\n");
    } else if (destination.empty()) {
      line.Append("OK, but resulting filepath is unknown\r\n");
    } else {
      line.Append("OK\r\nFinal driver location: " + destination + "\r\n");
      // Only a known destination is recorded, since removal needs the name the system gave the
      // copied file.
      job.inf_lines.Add(destination);
    }
    job.log.Append(line);
  }
}

}  // namespace tess
