#include "package/firewall_lines.h"

namespace tess {

Array<String> FirewallLines(const String& text) {
  Array<String> lines;
  int32_t start = 0;
  while (start < text.length()) {
    int32_t end = text.FindByte('\n', start);
    end = end < 0 ? text.length() : end + 1;
    lines.Add(text.Mid(start, end - start));
    start = end;
  }
  return lines;
}

Array<String> FirewallLineFields(const String& line) {
  String body = line;
  while (body.EndsWith('\n') || body.EndsWith('\r')) body.Truncate(body.length() - 1);
  return body.Split(';');
}

}  // namespace tess
