/*
 * Checks a description's deletion dates and firewall lines, stopping at the first bad one.
 */
#include "builder/reader/description_texts.h"

#include "package/deletion_date.h"
#include "package/firewall_lines.h"

namespace tess::builder {

int DeletionDatesCode(const SetupData& setup) {
  for (const FileDeletion& record : setup.FileDeletions) {
    DeletionDate date;
    // The condition is tested first, so a record without a date condition may hold any value.
    if (DeletionConditionTakesDate(record.condition) && !ParseDeletionDate(record.value, &date)) {
      return kCorruptDeletionDate;
    }
  }
  return 0;
}

int FirewallLinesCode(const SetupData& setup) {
  for (const String& line : FirewallLines(setup.FirewallText)) {
    if (FirewallLineFields(line).Count() != 4) return kCorruptFirewallLine;
  }
  return 0;
}

}  // namespace tess::builder
