// The pauli method: expectation values by sparse Pauli dynamics, each
// observable run again at up to three thresholds a decade above the asked
// one so that a person can see the value settle, and the number of terms
// held at once capped by the job's memory.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/fabric/pauli.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_spd {
struct RotCircuit;
}
namespace kiv_zuverur::engine::catalog {
struct Observable;
struct Options;
struct Plan;
struct Request;
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::run {

// The most terms the job's memory holds after 256 MiB is set aside, as the
// propagation on `threads` threads holds them at its height
// (`zuverur_spd::held_bytes`: entries, coefficients, index and the threads'
// buffers), never below 65536.
std::uint64_t memory_term_cap(std::uint32_t qubits, std::uint64_t memory_bytes, std::size_t threads);

// One rung's value and bound as the entry writes them. The true value of an
// observable with coefficient c lies within ±|c|: a value past that is
// brought back to it, and a bound is never above |c| + |value|, what any
// value there can be off by. `useful` says whether the propagation's own
// bound was below that (a coefficient of 0 is exact).
struct Settled {
  double value = 0.0;
  double bound = 0.0;
  bool useful = true;
};
Settled settle(double coefficient, double value, double bound);

// The thresholds one observable runs at, coarsest first: 1000·t, 100·t and
// 10·t while below 1, then t; t alone when the ladder is off or t is 0.
std::vector<double> threshold_ladder(double threshold, bool ladder);

// What the options ask of a run, each option read only when of its type.
struct LadderSettings {
  double threshold = 1e-5;                  // clamped to 0 … 1
  std::optional<std::uint64_t> max_weight;  // as asked; none: no weight limit
  std::uint64_t max_terms = 0;              // the term cap
  std::vector<double> rungs;                // never empty; the last is the threshold
  // The term updates all the propagations may make together (the plan's
  // work), and the job's cancel flag.
  std::uint64_t work = std::numeric_limits<std::uint64_t>::max();
  const std::atomic<bool>* stop = nullptr;
};

// The settings from the request's options for an n-qubit program under a
// memory bound, propagated on `threads` threads.
LadderSettings ladder_settings(const catalog::Options& options, std::uint32_t qubits, std::uint64_t memory_bytes,
                               std::size_t threads);

// One expectation entry per observable, each propagated once per rung; the
// first failed propagation's message stops the whole ladder, and so does a
// propagation that passes what is left of the settings' work [J011], or that
// a set cancel flag ends ("cancelled").
Result<nlohmann::ordered_json> pauli_ladder(const std::vector<catalog::Observable>& observables,
                                            const zuverur_spd::RotCircuit& circuit, const LadderSettings& settings,
                                            const fabric::Propagation& propagate);

// The pauli arm of the built-in dispatch: writes "accuracy", then "fabric"
// when the placement reports itself, then "expectations". On a failure
// "accuracy" alone stays written. When an entry reached no useful bound
// ("no_useful_bound"), the class is "heuristic" and "accuracy" says why.
Status pauli(const catalog::Request& form, const nlohmann::ordered_json& request, const catalog::Plan& plan,
             const std::atomic<bool>* stop, nlohmann::ordered_json& document);
// The same where `ask`, the request's "fabric" as read, places the run.
Status pauli(const catalog::Request& form, const fabric::Ask& ask, const catalog::Plan& plan,
             const std::atomic<bool>* stop, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
