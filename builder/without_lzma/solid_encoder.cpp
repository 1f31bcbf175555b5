// The max level in a build of the builder without liblzma for its target (the Windows
// builder today): refused with a clear message, every other level works.
#include "builder/solid_encoder.h"

#include "builder/pe_editor.h"

namespace tess::builder {

std::vector<std::vector<uint8_t>> EncodeSolidChunks(std::span<const uint8_t>,
                                                    const std::vector<int64_t>&,
                                                    const std::vector<bool>&, const SolidOptions&,
                                                    ProgressSink*) {
  throw BuildError("the max level needs liblzma, which this build of tessellon lacks");
}

}  // namespace tess::builder
