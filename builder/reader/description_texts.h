// The texts of a description that the engine parses only when it uses them, during the
// installation: each FileDeletion record's date value and each firewall line. The
// engine stops as corrupt on a bad one, possibly after files are written, so verify and
// the build's read-back check all of them up front, with the engine's own parsers.
#pragma once

#include "package/setup_data.h"

namespace tess::builder {

// 0, or the corrupt-installer code the engine would stop with: kCorruptDeletionDate (65)
// for a date condition whose value is no date, kCorruptFirewallLine (90) for a firewall
// line without exactly four fields. Deletions come first, as the engine runs them
// before it writes the files; firewall lines after.
int DeletionDatesCode(const SetupData& setup);
int FirewallLinesCode(const SetupData& setup);

}  // namespace tess::builder
