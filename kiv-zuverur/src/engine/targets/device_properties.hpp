// A superconducting-device service's per-qubit and per-gate calibration
// properties, with or without the device's configuration, read as a device
// target.
#pragma once

#include "engine/targets/mod.hpp"

namespace kiv_zuverur::engine::targets::importer {

Result<Target> device_properties(const Json& document);

}  // namespace kiv_zuverur::engine::targets::importer
