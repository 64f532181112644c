// A phased-X circuit service's dynamic quantum architecture read as a device
// target: qubits and computational resonators by name, and the loci on which
// each gate runs. It states no errors and no durations.
#pragma once

#include "engine/targets/mod.hpp"

namespace kiv_zuverur::engine::targets::importer {

Result<Target> dynamic_architecture(const Json& document);

}  // namespace kiv_zuverur::engine::targets::importer
