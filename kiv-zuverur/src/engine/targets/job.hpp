// A job on a device target: the request prepared to run as that device would
// run it, compiled onto its native gates on physical qubits, under noise
// derived from its calibration; the record of such a run; and the run itself,
// by density matrix or by trajectories, with the program's ideal distribution
// from the bit-exact state vector beside the noisy answer.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/targets/mod.hpp"
#include "engine/targets/noise.hpp"
#include "engine/targets/placement.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::targets::job {

using Json = nlohmann::ordered_json;

// A request's "target": a built-in target's name, or a target document.
Result<Target> target_of(const Json& value);

// A run prepared on a target. Its program measures only at the end, has only
// dyadic angles, and is placed on the target; the noise describes that
// placement on that target.
struct Prepared {
  catalog::Request form;  // read with many-controlled gates written out
  Target target;
  layout::Placement placement;
  noise::DeviceNoise noise;
};

// Prepares a request with a "target", or refuses it.
Result<Prepared> prepare(const Json& request);
// The same on the request read once: its form read with controlled gates
// written out is the one the preparation takes.
Result<Prepared> prepare_request(const catalog::JobRequest& request);

// The program's classical bit string (bit 0 last) of an outcome word of the
// n simulated qubits, whose bit n − 1 − j is what simulated qubit j read.
std::string reads(const Prepared& run, std::uint64_t outcome, std::uint32_t n);

// The record of a prepared run: the target's name and identity, its
// calibration and source, the placement record and the noise record.
Json target_json(const Prepared& run);

// Bit string → probability, in the strings' byte order.
using Distribution = std::map<std::string, double>;

// (total variation distance, Hellinger fidelity) of two distributions; a
// string missing from one counts as 0 there. Two empty ones give (0, 0).
std::pair<double, double> distance(const Distribution& a, const Distribution& b);

// The method's part of the job result of a run on the request's device
// target: "method", "qubits", "gates", "accuracy", the counts, "expectations",
// "shots", "ideal" and "target".
Result<Json> run(const Json& request, const catalog::Plan& plan);
Result<Json> run_request(const catalog::JobRequest& request, const catalog::Plan& plan);

// The same for a run already prepared: what `run` does after `prepare`. A
// model that fails the checks before simulating is refused here.
Result<Json> run_prepared(const Prepared& prepared, const catalog::Plan& plan);

}  // namespace kiv_zuverur::engine::targets::job
