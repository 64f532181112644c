// The describe answer of the open provider protocol read as a device target:
// places, native gates, resonators and the moves into them, connectivity,
// durations and a calibration with per-qubit and per-edge figures.
#pragma once

#include "engine/targets/mod.hpp"

namespace kiv_zuverur::engine::targets::importer {

Result<Target> provider_describe(const Json& document);

}  // namespace kiv_zuverur::engine::targets::importer
