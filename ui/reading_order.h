// Whether the run's texts read right to left: the current language is Arabic, Hebrew or
// another such language, as the package names its languages. The pages and the
// installer window are then laid out from the right, and boxes read from the right;
// images keep their orientation.
#pragma once

namespace tess {

struct InstallContext;

bool RightToLeft(const InstallContext& context);

}  // namespace tess
