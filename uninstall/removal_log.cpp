// The removal's log of what its guards kept: a record that names a system folder, a
// file of the Windows folder, a shared key or a value the installation did not write is
// not followed there, and each such line is written down for the administrator.
#include "system/path.h"
#include "uninstall/removal.h"

namespace tess {
namespace {

// A file name made of the product's key name: letters, digits and a few marks.
String LogFileName(const String& product) {
  String name;
  for (int32_t i = 0; i < product.length() && name.length() < 100; ++i) {
    const char c = product[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == ' ' || c == '-' || c == '_' || c == '.';
    name.Append(plain ? c : '_');
  }
  name.Trim();
  if (name.empty() || name.StartsWith('.')) name.Insert(0, "product");
  return name + " removal.log";
}

}  // namespace

void Removal::Refuse(const String& what, const String& why) {
  refusals.Add("Kept " + what + ": " + why);
}

String RemovalLogPath(Removal& r) {
  return JoinPath(r.fs.TempFolder(), LogFileName(r.product_name));
}

void WriteRemovalLog(Removal& r) {
  if (r.refusals.empty()) return;
  String text;
  for (const String& line : r.refusals) text.Append(line).Append("\r\n");
  WriteWholeFile(r.fs, RemovalLogPath(r), text.c_str(), text.length());
}

}  // namespace tess
