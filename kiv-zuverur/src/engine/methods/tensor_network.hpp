// The tensor_network method: each requested amplitude on its own, as the
// program's circuit closed on that bit string and contracted along a
// searched path, so that nothing of size 2^n is ever built. The job runs on
// the work its plan priced (`catalog::tensor_network_price`): each step is
// charged before it runs, the path search stops where its budget ends, and a
// contraction that the rest of the job cannot afford, or whose tensors the
// job's memory cannot hold, is refused before it starts.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "result.hpp"

namespace kiv_zuverur::engine::catalog {
struct Plan;
struct Request;
}
namespace kiv_zuverur::engine::registry {
class Job;
}

namespace kiv_zuverur::engine::run {

// The path searches each amplitude runs: "path_restarts" as a whole number,
// 0 giving 1 and at most 64; 8 for anything else or without it.
std::size_t path_restarts(const catalog::Request& form);

// What the run spent of its plan's work: the networks, the path searches
// and the contractions, in the plan's units.
struct NetworkWork {
  std::uint64_t spent = 0;
};

// What a refusal adds when other methods price the job lower than `need`,
// the work this one would take (the text begins "; "), or nothing.
using LowerPriced = std::function<std::string(std::uint64_t need)>;

// The built-in methods that answer amplitudes, planned on `job` (which must
// outlive the answer): those whose work is below the need, named with it.
LowerPriced priced_elsewhere(const registry::Job& job);

// The tensor_network arm of the built-in dispatch: writes "accuracy", then,
// once every requested string is contracted, "amplitudes" in request order
// and "contraction_flops", the summed cost of their plans. Every string's
// path is found and its contraction paid for before any is contracted, and
// no search spends the work a plan it already holds would need (a sweep that
// fits, a plan the judge won with). A
// network whose sweeps do not fit the job is searched first by one restart
// alone (and a second after it where the first ends undecided), judged as
// it runs (`zuverur_tn::Pursuit`): where no plan within their reach can fit
// what is left, the job is refused there, and only otherwise do the other
// restarts run, with no more than a plan the judge won with leaves of the
// job; the plan the judge refined is a candidate beside the search's. A plan whose tensors the job's memory cannot hold is
// sliced until they fit. A network or contraction error ends the arm with
// its name; a contraction
// past the plan's work or the job's memory with its refusal [J011], which
// names the methods `lower` finds priced lower; a set `stop` with
// "cancelled". `spent`, when given, receives the work done.
Status tensor_network(const catalog::Request& form, const catalog::Plan& plan, const std::atomic<bool>* stop,
                      nlohmann::ordered_json& document, NetworkWork* spent = nullptr, const LowerPriced& lower = {});

}  // namespace kiv_zuverur::engine::run
