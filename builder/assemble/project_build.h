// A loaded project as input of the build pipeline.
#pragma once

#include "builder/assemble/build_installer.h"
#include "builder/project/project.h"

namespace tess::builder {

// Fills input's description, files and container options from the project. Switches
// already on in input (from the command line) stay on; the project sets the storage
// level, which a command-line level then overrides.
void ApplyProject(const Project& project, BuildInput& input);

}  // namespace tess::builder
