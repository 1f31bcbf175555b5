/*
 * Checks project texts by running them through the package readers and turning the first failure
 * into a sentence for the publisher. The three checks are independent and keep no state; an empty
 * result means that nothing was found.
 */
#include "builder/project/engine_texts.h"

#include "package/deletion_date.h"
#include "package/firewall_lines.h"
#include "package/registry_item_records.h"

namespace tess::builder {
namespace {

// Line ends are shown as \r and \n so that the quoted text stays on one line of the message; other
// characters pass unchanged.
std::string Quoted(const String& text) {
  std::string shown;
  for (char c : text.view()) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return "\"" + shown + "\"";
}

}  // namespace

std::string FirewallTextProblem(const String& text) {
  const Array<String> lines = FirewallLines(text);
  for (int32_t i = 0; i < lines.Count(); ++i) {
    // Only the number of fields is checked here, not what they contain. Lines are counted from 1
    // in the message, and the first wrong one ends the search.
    const int32_t fields = FirewallLineFields(lines[i]).Count();
    if (fields == 4) continue;
    return "line " + std::to_string(i + 1) + " (" + Quoted(lines[i]) + ") has " +
           std::to_string(fields) + (fields == 1 ? " field" : " fields") +
           "; a firewall line has four, separated by \";\": target;name;protocol flags;keep "
           "flag (the installer would stop as corrupt, code " +
           std::to_string(kCorruptFirewallLine) + ")";
  }
  return "";
}

std::string RegistryItemsProblem(const String& text) {
  const Array<RegistryItemRecord> records = ReadRegistryItemRecords(text);
  for (int32_t i = 0; i < records.Count(); ++i) {
    // Legal decides; the field count below serves just the message.
    if (records[i].Legal()) continue;
    const int32_t fields = records[i].fields.Count();
    return "record " + std::to_string(i + 1) + " (" + Quoted(records[i].text) + ") has " +
           std::to_string(fields) +
           " fields; a record is a key (one field) or a value (six: key,name,type,data,not "
           "written,kept), and the installer would pass it over as an illegal registry entry";
  }
  return "";
}

std::string DeletionValueProblem(uint8_t condition, const String& value) {
  DeletionDate date;
  // The condition is asked first, so a value is not parsed when its condition takes no date. The
  // parsed date itself is dropped, as only the success of the parse matters.
  if (!DeletionConditionTakesDate(condition) || ParseDeletionDate(value, &date)) return "";
  return Quoted(value) +
         " is not a date (m/d/y or yyyy-mm-dd, a time after it may follow); the installer would "
         "stop as corrupt (code " +
         std::to_string(kCorruptDeletionDate) + ") when a file matches";
}

}  // namespace tess::builder
