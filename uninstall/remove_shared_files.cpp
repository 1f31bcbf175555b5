// Step C: the shared files' reference counts. A file whose count reaches zero is no
// longer used by any product: it is unregistered when marked and deleted, unless it is
// marked as never deleted.
#include "core/system_error.h"
#include "install/components.h"
#include "system/reboot_ops.h"
#include "ui/message_box.h"
#include "uninstall/quoted_texts.h"
#include "uninstall/removal.h"

namespace tess {
namespace {

// Lowers the machine-wide reference count of each shared file the product recorded, and goes on to
// delete a file once no count above zero holds it. ParseSharedFile turns the trailing marks of a
// recorded path into flags. A file without a count is left alone.
constexpr int32_t kNoCount = INT32_MIN;

struct SharedFile {
  String path;
  bool com_server = false;
  bool keep = false;
  bool type_library = false;
};

// Marks come off from the end, so the order matters: "C:\a.ocx ^" loses "^", then the blank, which
// sets com_server and keep and leaves "C:\a.ocx".
SharedFile ParseSharedFile(String text) {
  SharedFile file;
  file.com_server = text.RemoveTrailing('^');
  file.keep = text.RemoveTrailing(' ');
  file.type_library = text.RemoveTrailing('\xA9');
  file.path = text;
  return file;
}

}  // namespace

void RemoveSharedFiles(Removal& r) {
  String list = r.key.ReadString("SharedFiles");
  if (list.empty()) return;
  RegistryKey counts(r.registry);
  if (!counts.Open(RegistryRoot::kLocalMachine, kSharedDllsKey, kRegOpenExisting,
                   kRightsReadWrite | r.ViewBits())) {
    r.report.Append("REGISTRY ERROR:  Unable to adjust shared file reference counts.\r\n\r\n");
    return;
  }
  String text;
  while (TakeQuotedText(list, &text) && !text.empty()) {
    if (list.StartsWith(';')) list.Delete(0, 1);
    const SharedFile file = ParseSharedFile(text);
    const SharedCountName count_name = SharedFileCountName(file.path);
    const String& name = count_name.name;
    const uint32_t flags = count_name.wide ? uint32_t{kRegReadWideName} : 0u;
    const int32_t count = counts.ReadNumber(name, kNoCount, flags);
    if (count == kNoCount) continue;
    // A count of 3 is written back as 2 and the file stays. A count of 1 loses its value and the
    // file moves on, as does one already at 0.
    if (count > 0) {
      const uint32_t left = static_cast<uint32_t>(count - 1);
      const uint32_t write_flags = flags ? uint32_t{kRegWriteWideName} : 0u;
      if (left == 0) {
        if (flags) {
          r.registry.DeleteValue(counts.handle(), name, true);
        } else {
          counts.DeleteValue(name);
        }
      } else {
        counts.WriteNumber(name, left, write_flags);
        continue;
      }
    }
    if (file.keep) continue;
    // Done before the delete, since a COM server normally unregisters through code in its own
    // file.
    if (file.com_server) r.system.UnregisterComServer(file.path, r.is_64bit);
    if (file.type_library) r.system.UnregisterTypeLibrary(file.path);
    if (!FileExists(r.fs, file.path)) continue;
    if (!r.automatic_mode && r.Flag(17) &&
        r.ui.Box(r.MessageWith(59, file.path), r.Message(35), kBoxTypeYesNo | kBoxIconQuestion) !=
            kBoxYes) {
      continue;
    }
    DeleteFileWithOptions(r.fs, file.path, 0);
  }
  counts.Close();
  // Dropped after the pass, so that a retry does not lower the counts a second time.
  r.key.DeleteValue("SharedFiles");
}

}  // namespace tess
