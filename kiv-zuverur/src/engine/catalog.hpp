// The method catalog: the request form (a job request read once, with its
// noise), what each built-in simulation method says of itself (its text), the
// plan record, and the memory limits of the dense representations.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::registry {
class Job;
class Registry;
struct Entry;
}  // namespace kiv_zuverur::engine::registry

namespace kiv_zuverur::engine::catalog {

using Json = nlohmann::ordered_json;

// The decision of which method runs a job, with how much memory and work.
struct Plan {
  std::string method;
  std::string why;
  std::optional<Json> target;  // only for a run on a device target
  std::uint64_t memory_bytes = 0;
  std::uint64_t work = 0;
  std::uint32_t qubits = 0;
  bool metered = false;

  // {"method", "why", "memory_bytes", "work", "qubits"} in this order, then
  // "target" when there is one and "metered" only when true.
  Json json() const;

  // Reads the JSON form back. "target" and "metered" may be absent; any other
  // member missing or of another shape is refused, naming struct Plan.
  static Result<Plan> read(const Json& value);
};

// The job's built-in noise model: the parameter p of each built-in channel,
// 0 for a channel the request leaves off. The simulators read it directly.
struct BuiltinNoise {
  double depolarizing_1q = 0.0;
  double depolarizing_2q = 0.0;
  double amplitude_damping = 0.0;
  double dephasing = 0.0;
  double readout = 0.0;

  bool operator==(const BuiltinNoise&) const = default;
};

// One channel a job switches on: its index in the registry's channel list
// and its parameter values, in the order of the channel's params.
struct Use {
  std::size_t position = 0;
  std::vector<double> values;

  bool operator==(const Use&) const = default;
};

// What a request's "noise" switches on: the built-in model (present exactly
// when "noise" is an object) and the channel uses in registry order.
struct Noise {
  std::optional<BuiltinNoise> model;
  std::vector<Use> uses;
};

// Reads a request's "noise" against the registry's channels, checking each
// channel switched on with `registry::validate`. Refusals carry J003 (the
// member does not read) or J062 (a channel's operators are off).
Result<Noise> noise_in(const std::vector<registry::Entry>& channels, const Json& request);

// One requested expectation value: the coefficient times the product of the
// Pauli factors (qubit, 'X' | 'Y' | 'Z') in the order of the text; no factor
// is the identity.
struct Observable {
  std::string label;
  double coefficient = 1.0;
  std::vector<std::pair<std::uint32_t, char>> factors;

  bool operator==(const Observable&) const = default;
};

// A job request as read once for the methods, the planning and the runner.
struct Request {
  std::optional<BuiltinNoise> noise;  // present exactly when "noise" is an object
  qasm::Program program;              // compiled when "compile" is given
  std::vector<qasm::diag::Diagnostic> notes;
  std::string method = "auto";
  std::vector<Observable> observables;
  std::vector<std::string> amplitudes;  // one '0' or '1' per qubit, the highest qubit first
  Json options = Json::object();        // a copy of "options"
  std::optional<Json> compiled;         // the compile summary
  std::optional<Json> passes;           // [{"pass", "verdict"}] of the compile certificate
  std::optional<Json> repaired;         // {"qasm", "repairs", "needs_person"}
  std::optional<Json> mitigate;         // a copy of "mitigate", once admitted
  std::uint64_t shots = 0;
  std::uint64_t seed = 1;
  std::uint64_t verdict_bytes = 0;  // the verdict's smell check beside the run
};

// Reads a job request into its form and its channel uses, or refuses it with
// a J code. `whole`: the method read for holds a controlled gate whole.
Result<std::pair<Request, std::vector<Use>>> read_form(const registry::Registry& registry, const Json& request,
                                                        bool whole);

// Whether the request lets its program be read with whole gates: no compile,
// noise, mitigation, device target or provider, the fabric's placement auto,
// and "options.controls" not "standard".
bool may_run_whole(const Json& request);

// The program text with its parameters bound from "params" (null when the
// request has none), or a refusal (J050).
Result<std::string> bind_params(std::string_view text, const Json* params);

// One observable of a program of `qubits` qubits, or a message without a code.
Result<Observable> observable(const Json& value, std::uint32_t qubits);

// The fixed text of a built-in simulation method: {"accuracy", "circuits",
// "answers"} and, for the methods that read options, "options". Any other
// name (pulse and auto among them) gives an empty object. The text is the
// method's descriptor, so every character of it is part of its identity.
Json method_text(std::string_view name);

// The largest n from 1 to 32 whose state vector, 16·2^n + ⌊16·2^n/32⌋ bytes,
// fits in `memory_bytes` beside the fixed 2^28 bytes of a plan; 0 when none.
std::uint32_t statevector_max_qubits(std::uint64_t memory_bytes);
// The same for a density matrix of n qubits (a state vector of 2n), 1 to 16.
std::uint32_t density_max_qubits(std::uint64_t memory_bytes);

// The planning rules of the built-in simulation method `name` for a job: a
// plan, or the refusal that applies.
Result<Plan> try_method(std::string_view name, const registry::Job& job);

// The plan of one job request within `job_bytes`, on the process-wide
// registry.
Result<Plan> plan(const Json& request, std::uint64_t job_bytes);

}  // namespace kiv_zuverur::engine::catalog
