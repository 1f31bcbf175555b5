#include "system/event_log.h"

namespace tess {

// The native build has no event log.
void ReportToApplicationLog(const String&) {}

}  // namespace tess
