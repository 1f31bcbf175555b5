// The lines of a package's firewall text, split as the engine applies them: one
// exception per line, four fields separated by ";". A line with another number of
// fields is a corrupt package (kCorruptFirewallLine); the builder's verify splits every
// line with the same functions.
#pragma once

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// The corrupt-installer code of a firewall line without exactly four fields.
inline constexpr int kCorruptFirewallLine = 90;

// The text's lines, each with its line end.
Array<String> FirewallLines(const String& text);

// A line's fields, its line end dropped.
Array<String> FirewallLineFields(const String& line);

}  // namespace tess
