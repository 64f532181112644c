// A cloud quantum service's device-capabilities document (alone, or inside
// the service's answer about the device, possibly as JSON text) read as a
// device target; errors are one less each stated fidelity.
#pragma once

#include "engine/targets/mod.hpp"

namespace kiv_zuverur::engine::targets::importer {

Result<Target> device_capabilities(const Json& document);

}  // namespace kiv_zuverur::engine::targets::importer
