/*
 * Ignores the request to view the log, whatever its path.
 */
#include "ui/final_notice.h"

namespace tess {

void RunFinalNoticeUi::ViewLog(const String&) {}

}  // namespace tess
