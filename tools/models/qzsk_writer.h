// Writes ".QZSK" skeleton files: the header and the bone records of the
// given version, each bone followed by its children.
#pragma once

#include <cstdint>
#include <vector>

#include "render/models/skeleton.h"

std::vector<uint8_t> WriteSkeletonFile(const std::vector<qzBone>& roots, int32_t version = 4);
