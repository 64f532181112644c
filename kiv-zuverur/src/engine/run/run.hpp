// What a run writes: the helpers every method writes its answer with (counts,
// expectations, amplitudes, exactness), the start of a run's clock, the
// members only the engine writes, and what the program carries into the
// result. The job runner that calls the methods is `methods/runner`.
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
namespace kiv_zuverur::quantum {
struct Circuit;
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

// Room for `members` members of an object, made before they are written. An
// object's members are a list of pairs whose keys are constant, so a list
// that grows copies every member it holds rather than moving it: a member
// as large as the counts of a long run would be held twice while it grows.
void reserve_members(Json& object, std::size_t members);

// Members a job result may have, with room to spare.
inline constexpr std::size_t kResultMemberRoom = 32;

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

// The "accuracy" object of the exact method from its lowering's report and
// the bound on its amplitudes' error (`exact_error_bound`); "error_bound" is
// written when that bound is above 0.
Json exact_accuracy(const qasm::DyadicReport& report, double error_bound = 0.0);

// How far the exact method's fixed-point state can lie from the exact state
// of the program it lowered, in the state's norm, and so on every amplitude:
// each gate's products rounded to the nearest 2^-30 and its rounded matrix
// entries, summed gate by gate (a unitary never lengthens an error), then
// each angle the lowering ran as no phase or moved, by its size. Gates that
// only move and negate amplitudes add nothing: a circuit of them is exact.
double exact_error_bound(const quantum::Circuit& circuit, const qasm::DyadicReport& report);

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
// reading call for them, then the reading's notes (`passed_over`).
void carried(const catalog::Request& form, const catalog::Plan& plan, Json& document);

// Appends one sentence to the document's "notes", a list made when there is
// none: what a method ran instead of what was asked ("options.trajectories
// 100: each trajectory is one shot, so 100 shots are counted of the 200
// asked").
void note(Json& document, std::string sentence);

// Appends to "notes" (a list of sentences) each member the request form
// passed over and what ran instead ("shots 1.5 is not a whole number: 1024
// used"); nothing when it passed over none.
void passed_over(const catalog::Request& form, Json& document);

}  // namespace kiv_zuverur::engine::run
