// The decoded description shown by `tessellon inspect`: readable text or JSON. Both
// come from one tree of named values, so they always show the same fields. Options
// appear by their project-file names, binary values (bitmaps, icons) by size and
// checksum, and the installation password only as whether one is set.
#pragma once

#include <string>

#include "builder/output/json.h"
#include "package/setup_data.h"

namespace tess::builder {

// Reads a decoded description as the engine does, but without a machine: no window,
// no redirection, folders and variables left as written. Returns 0 or the corrupt code.
int DecodeDescriptionForInspect(const uint8_t* bytes, int32_t length, SetupData& out);

std::string DescribeSetupDataText(const SetupData& data);
// The tree both forms come from.
Json DescribeSetupData(const SetupData& data);
// Deterministic: the same description gives byte-identical JSON.
std::string DescribeSetupDataJson(const SetupData& data);

}  // namespace tess::builder
