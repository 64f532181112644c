// The job runner: one job request under its plan becomes one job-result
// document ("kiv.zuverur.job-result/1"), and the dispatch of the built-in
// simulation methods with the helpers every method writes its answer with.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "hash.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
struct DyadicReport;
}
namespace kiv_zuverur::zuverur_sv {
struct StateVector;
}

namespace kiv_zuverur::engine::registry {
class Job;
class Registry;
}  // namespace kiv_zuverur::engine::registry

namespace kiv_zuverur::engine::run {

using Json = nlohmann::ordered_json;

// Outcome string → number of shots.
using Tally = std::unordered_map<std::string, std::uint64_t>;

// ---- result helpers ----

// `shots` seeded draws from the (not necessarily normalised) probabilities:
// one outcome index per shot, in non-decreasing order; empty for no shots or
// no outcomes.
std::vector<std::uint64_t> sample_distribution(std::span<const double> probabilities, std::uint64_t shots,
                                               std::uint64_t seed);

// {"counts", "distinct_outcomes", "omitted_shots"}: the largest counts first
// (ties by outcome), at most as many outcomes as keep the text bounded.
Json counts(Tally tally);

// How many outcomes "counts" keeps when the first in order has `width`
// characters: 16777216 characters' worth, at least 1, at most 65536.
std::size_t counts_kept(std::size_t width);

// The counts members from the outcomes kept, already in order, the number of
// distinct outcomes and the shots of those left out.
Json counts_members(std::vector<std::pair<std::string, std::uint64_t>> kept, std::uint64_t distinct,
                    std::uint64_t omitted);

// Copies the members of `extra` into `target` (both objects; otherwise
// nothing changes): a member already present keeps its place.
void merge(Json& target, Json extra);

// 64 lower-case hexadecimal digits.
std::string hex(const hash::Digest& digest);

// A double as a result holds it: null when it is not finite.
Json number(double value);

// The "accuracy" object of the exact method from its lowering's report.
Json exact_accuracy(const qasm::DyadicReport& report);

// {"observable", "coeff", "value"}: one observable's entry with its value
// (the coefficient already applied).
Json expectation_entry(const catalog::Observable& o, double value);

// {"bits", "re", "im"}: one requested amplitude's entry.
Json amplitude_entry(const std::string& bits, double re, double im);

// A requested amplitude's bit string as one value 0 or 1 per qubit, entry q
// being qubit q's: the string's last character is qubit 0.
std::vector<std::uint8_t> qubit_values(std::string_view bits);

// One {"observable", "coeff", "value"} per observable, the value the
// coefficient times the expectation of its Pauli product in `state`.
Json expectation_entries(const std::vector<catalog::Observable>& observables, const zuverur_sv::StateVector& state);

// One {"observable", "coeff", "value"} per observable from the values a walk
// weighed, in order; an internal message when the walk gave another number of
// values than there are observables.
Result<Json> weighed_entries(const std::vector<catalog::Observable>& observables, std::span<const double> values);

// ---- the runner ----

// The instant a run started, on the monotonic clock.
struct Started {
  std::chrono::steady_clock::time_point at;
  static Started now();
  // Writes "elapsed_ms": whole milliseconds since the start (0 when the
  // clock reads earlier).
  void stamp(Json& document) const;
};

// The members only the engine writes, in the order they are compared.
inline constexpr std::string_view kEngineOwned[] = {"method",  "qubits", "gates",      "operations", "compiled",
                                                    "repaired", "engine", "schema",     "components", "receipt",
                                                    "verdict",  "provenance", "energy", "elapsed_ms"};

// Checks what a method that is not built in did to the document: nothing of
// the engine's members changed, and an accuracy class it declared (J064).
Status contract(std::string_view method, const std::vector<std::string>& classes, const Json& before,
                const Json& after);

// Writes "outputs", "timing" and "diagnostics" as the program and its
// reading call for them.
void carried(const catalog::Request& form, const catalog::Plan& plan, Json& document);

// Runs the built-in method `method` on its job under its plan and writes the
// method's members into `result`.
Status run_builtin(std::string_view method, const registry::Job& job, const catalog::Plan& plan, Json& result);

// Runs a job request under its plan through the registry's method: the
// job-result document. `noted` receives a copy of what the request form
// noted while compiling (emptied when it noted nothing).
Result<Json> run_noting(const Json& request, const catalog::Plan& plan, std::optional<Json>& noted);
// The same on the request read once: a form its planning read the way the
// run reads it is taken instead of reading the program again.
Result<Json> run_request(const catalog::JobRequest& request, const catalog::Plan& plan, std::optional<Json>& noted);

// The main road from a request form already read: the method's run and
// everything the runner writes around it.
Result<Json> run_form(const registry::Registry& registry, const Json& request, const catalog::Plan& plan,
                      const catalog::Request& form, std::span<const catalog::Use> uses);
Result<Json> run_form_in(const registry::Registry& registry, const catalog::JobRequest& request,
                         const catalog::Plan& plan, const catalog::Request& form, std::span<const catalog::Use> uses);

// The same as `run_noting` on a given registry (the process-wide one holds
// the built-ins alone).
Result<Json> run_in(const registry::Registry& registry, const Json& request, const catalog::Plan& plan,
                    std::optional<Json>& noted);
Result<Json> run_request_in(const registry::Registry& registry, const catalog::JobRequest& request,
                            const catalog::Plan& plan, std::optional<Json>& noted);

}  // namespace kiv_zuverur::engine::run
