// The method catalog: the request form (a job request read once, with its
// noise), what each built-in simulation method says of itself (its text), the
// plan record, and the memory limits of the dense representations.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/members.hpp"
#include "numeric/gates.hpp"
#include "qasm/program.hpp"
#include "result.hpp"
#include "zuverur_noisy/builtin_noise.hpp"

namespace kiv_zuverur::engine::registry {
class Job;
class Method;
class Registry;
struct Entry;
enum class AutoCase : std::uint8_t;
}  // namespace kiv_zuverur::engine::registry
namespace kiv_zuverur::zuverur_stabrank {
struct CliffordT;
}
namespace kiv_zuverur::zuverur_cutrank {
struct ProductMeasured;
}
namespace kiv_zuverur::linalg {
struct C;
}

namespace kiv_zuverur::engine::catalog {

using Json = nlohmann::ordered_json;

// A job request read once, with its readings (job_request.hpp).
class JobRequest;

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

// The job's built-in noise model, as the noisy simulators read it.
using BuiltinNoise = zuverur_noisy::BuiltinNoise;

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

// One requested expectation value: the coefficient times the product of the
// Pauli factors (qubit, 'X' | 'Y' | 'Z') in the order of the text; no factor
// is the identity.
struct Observable {
  std::string label;
  double coefficient = 1.0;
  std::vector<std::pair<std::uint32_t, char>> factors;

  bool operator==(const Observable&) const = default;
};

// ---- the methods' options ----
// The request's "options" read once, by one reader, into the options each
// built-in method reads, as leniently as the methods always have: an option
// of another type than its own, null or missing keeps its default, a value
// past an option's range is held to it, a name no method reads is passed
// over, and "options" that is not an object reads as none; the reading says
// each of these in a note (`options_passed_over`). What a rule refuses of a value that reads (stabilizer_rank's
// confidence, terms and epsilon) it refuses where it plans
// (`stabilizer_rank_mode`). How controlled gates are held
// ("options.controls") is the request reader's (`JobRequest::controls`).

// statevector: "fusion", the widest fused gate.
struct StatevectorOptions {
  std::uint64_t fusion = 3;  // a whole number, 0 held to 1, above 5 to 5

  bool operator==(const StatevectorOptions&) const = default;
};

// pauli: the truncation and the ladder.
struct PauliOptions {
  double threshold = 1e-5;                  // "threshold": any number, clamped to 0 … 1
  std::optional<std::uint64_t> max_weight;  // "max_weight": a whole number, as written; none: no limit
  std::optional<std::uint64_t> max_terms;   // "max_terms": a whole number; none: what the job's memory holds
  bool ladder = true;                       // "ladder": off only for the boolean false

  bool operator==(const PauliOptions&) const = default;
};

// mps: the bond kept and the singular values dropped.
struct MpsOptions {
  std::uint64_t max_bond = 64;  // "max_bond": a whole number, 1 to 256
  double cutoff = 1e-12;        // "cutoff": any number, clamped to 0 … 0.01

  bool operator==(const MpsOptions&) const = default;
};

// stabilizer_rank: the sampled mode.
struct StabilizerRankOptions {
  std::optional<std::uint64_t> terms;  // "terms": a whole number
  std::optional<double> epsilon;       // "epsilon": any number
  double confidence = 0.95;            // "confidence": any number
  bool sampled_asked = false;          // "terms" or "epsilon" given, of any type: an estimate is asked

  bool operator==(const StabilizerRankOptions&) const = default;
};

// tensor_network: the path searches.
struct TensorNetworkOptions {
  std::uint64_t path_restarts = 8;  // "path_restarts": a whole number, 0 read as 1, at most 64

  bool operator==(const TensorNetworkOptions&) const = default;
};

struct Options {
  Options() = default;
  // The one reader of "options": `options` is that member as sent (null
  // when it is absent). Implicit, so that a form's options may be set from
  // the JSON a request would send.
  Options(const Json& options);  // NOLINT(google-explicit-constructor)

  // Read by two methods each, with defaults of their own: "memory_gb" by
  // pauli (16) and tensor_network (8), `memory_option`; "trajectories" by the
  // noisy stabilizer and by trajectories, `frame_expectation_shots` and
  // `trajectory_count`. Each a whole number; none otherwise.
  std::optional<std::uint64_t> memory_gb;
  std::optional<std::uint64_t> trajectories;
  StatevectorOptions statevector;
  PauliOptions pauli;
  MpsOptions mps;
  StabilizerRankOptions stabilizer_rank;
  TensorNetworkOptions tensor_network;

  bool operator==(const Options&) const = default;
};

// A note for each option of `options` (the request's member as sent) that a
// built-in method reads but that is not of its type, so that it keeps its
// default ("options.fusion 2.5 is not a whole number: its default used"), or
// that is past its range and held to it ("options.max_bond 1000 is above
// 256: 256 used"), in the order the options are read; then one for each
// name no built-in method reads ("options.max_bnd: no built-in method reads
// this option; passed over"). Null is absent, and noted nowhere.
std::vector<std::string> options_passed_over(const Json& options);

// The names "options" may hold when only the built-in methods read it: how
// controlled gates are held ("controls"), then every option a built-in
// method reads, as a table of members.
const members::Table& options_table();

// A job request as read once for the methods, the planning and the runner.
struct Request {
  std::optional<BuiltinNoise> noise;  // present exactly when "noise" is an object
  qasm::Program program;              // compiled when "compile" is given
  std::vector<qasm::diag::Diagnostic> notes;
  std::string method = "auto";
  std::vector<Observable> observables;
  std::vector<std::string> amplitudes;  // one '0' or '1' per qubit, the highest qubit first
  Options options;                      // "options", read
  bool controls_whole = false;          // "options.controls" is "whole"
  std::optional<Json> compiled;         // the compile summary
  std::optional<Json> passes;           // [{"pass", "verdict"}] of the compile certificate
  std::optional<Json> repaired;         // {"qasm", "repairs", "needs_person"}
  std::optional<Json> mitigate;         // a copy of "mitigate", once admitted
  std::uint64_t shots = 0;
  std::uint64_t seed = 1;
  std::uint64_t verdict_bytes = 0;  // the verdict's smell check beside the run
  // A note for each member the reading passed over, as a value of a type it
  // does not take, with what was used instead: "shots", "seed", "method",
  // "verdict", then the options' own. The result lists them, so that what
  // ran is said beside a request whose text says otherwise.
  std::vector<std::string> passed_over;
};

// The fixed text of a built-in simulation method: {"accuracy", "circuits",
// "answers"} and, for the methods that read options, "options". Any other
// name (pulse and auto among them) gives an empty object. The text is the
// method's descriptor, so every character of it is part of its identity.
Json method_text(std::string_view name);

// ---- limits and work estimates ----

// The fixed memory of every plan beside its arrays, 256 MiB.
inline constexpr std::uint64_t kPlanBytes = std::uint64_t{1} << 28;

// The most work (gates and channels times entries) a density-matrix job may take.
inline constexpr std::uint64_t kDensityMost = 1000000000000;
// The most work one trajectories job may take: about eight seconds of
// processor time at the most a unit was measured to take (2.7 ns, on
// programs of thousands of gates on seven qubits, where a gate's fixed part
// outweighs its pass over the amplitudes).
inline constexpr std::uint64_t kTrajectoriesMost = 3000000000;

// The most work one matrix-product-state job may take, in the chain's units
// (`zuverur_tn/mps_price`), shared between its gates and its readings.
inline constexpr std::uint64_t kMpsMost = 400000000000;
// An mps job forecast at `kMpsOpeningLeast` units or more (about 10 ms) is
// priced by running the chain's first gates for up to this share of its
// forecast, and at most `kMpsOpeningMost` units (about a second), and
// forecasting the rest from the bonds they left.
inline constexpr std::uint64_t kMpsOpeningLeast = std::uint64_t{1} << 24;
inline constexpr std::uint64_t kMpsOpeningShare = 32;
inline constexpr std::uint64_t kMpsOpeningMost = std::uint64_t{1} << 30;

// No limit: the largest unsigned 64-bit value.
inline constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

// Sums and products that stay at the largest unsigned 64-bit value instead
// of wrapping; 2^e likewise from e = 64 on.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b);
std::uint64_t pow2_saturating(std::uint64_t exponent);
// A double as a whole count, its fraction dropped: negative (and NaN) as 0,
// past the range as the largest value.
std::uint64_t saturating_count(double v);
// Such a count as a message writes it: its digits, or "2^64 or more" for the
// largest value, where a saturating sum or product stopped.
std::string count_text(std::uint64_t count);

// A whole number of 0 or more, written as an integer or with a fraction or
// an exponent (1e3 is 1000, as a sealed request's canonical text writes it);
// none for anything else.
std::optional<std::uint64_t> whole_number(const Json* value);

// Why a value is no whole number of 0 or more: "is not a number", "is not a
// whole number", "is below 0" or "is past 2^64 − 1".
std::string not_whole(const Json& value);

// The note for a member read past (`members::passed_over_note`).
using members::passed_over_note;

// D(n) = 16·2^n + ⌊16·2^n/32⌋ bytes, a double-precision state vector of n
// qubits (2^n taken as 2^40 above 40 qubits).
std::uint64_t dense_bytes(std::uint32_t n);

// The largest n from 1 to 32 whose state vector, D(n), fits in
// `memory_bytes` beside the fixed 2^28 bytes of a plan; 0 when none.
std::uint32_t statevector_max_qubits(std::uint64_t memory_bytes);
// The bytes the exact method plans for n qubits: 48·2^n + 128 MiB (n ≤ 26).
std::uint64_t exact_bytes(std::uint32_t n);
// The largest n from 1 to 26 whose exact plan fits in `memory_bytes`; 0
// when none.
std::uint32_t exact_max_qubits(std::uint64_t memory_bytes);
// The same for a density matrix of n qubits, D(2n), 1 to 16.
std::uint32_t density_max_qubits(std::uint64_t memory_bytes);
// The same for a state vector beside a second one (a branch of a program
// that measures in the middle), 1 to 32.
std::uint32_t branching_max_qubits(std::uint64_t memory_bytes);
// This build holds no state vector on a GPU: always refused.
Result<std::uint32_t> gpu_max_qubits();

// "memory_gb" of the form's options (a whole number, else `default_gib`)
// times 2^30 bytes, at most `cap`.
std::uint64_t memory_option(const Request& form, std::uint64_t default_gib, std::uint64_t cap);
// The note of a plan of pauli or tensor_network that took the method's own
// memory, without "memory_gb", below the `job_bytes` the job may use: "pauli
// planned within its own 16 GiB (17179869184 bytes) of this job's
// 34359738368 bytes; options.memory_gb gives it more". None otherwise.
std::optional<std::string> memory_default_note(const Options& options, const Plan& plan, std::uint64_t job_bytes);
// "max_bond", default 64, from 1 to 256.
std::uint64_t mps_bond(const Request& form);
// The gates an mps run applies, as its chain takes them (the program's one-
// and two-qubit steps, a three-qubit gate in the steps of its Toffolis);
// each with its qubits alone, taken as any gate on them, when the program's
// matrices cannot be built.
std::vector<gates::Gate> mps_gates(const Request& form);
// What the form's mps job costs at bond limit `chi`, in the chain's units:
// the chain's opening (its first gates, run), twice, once here and once in
// the run; the gates after it as the forecast of the chain's run prices
// them, from the bonds the opening left, at the bonds the circuit reaches
// gate by gate; then its shots, expectation values and amplitudes at the
// bonds it leaves. Never less than the chain's meter counts for the same
// job. Priced past `kMpsMost`, the gates after that point are counted at
// every bond's largest size.
std::uint64_t mps_work(const Request& form, std::uint64_t chi);
std::uint64_t mps_work(const Request& form, std::span<const gates::Gate> gates, std::uint64_t chi);
// An expectation value's pass over a dense state, per entry, in the dense
// methods' units (about a nanosecond each): a read of the entry and of its
// partner across the Pauli's flips, about ten nanoseconds on 2^22 entries
// and four in cache.
inline constexpr double kDenseObservableUnits = 12.0;
// At most how many basis states the runs of the program spread their states
// over, from |0…0⟩: a gate maps each basis state to at most as many as the
// fullest column of its matrix holds (one for a permutation with phases, as
// X, CX, S or a Toffoli), so the product of those over the gates bounds them.
// Under `noise` a channel that may flip a qubit doubles what each gate on it
// reaches, and a misread reaches any (infinity). Counting stops once the
// bound passes `enough`.
double reach_bound(const qasm::Program& program, double enough, const BuiltinNoise* noise = nullptr);
// What reading the form's answers from `states` dense states of
// `amplitudes` entries each costs, in the dense methods' units (measured on
// states of 2^4 to 2^24 entries): for the shots, the walk down the
// cumulative weights, each shot's draw, sorted with the others and looked
// up among the distinct basis states drawn so far, and each distinct one
// written out and tallied, the distinct ones at most the shots, the entries
// and `reach_bound` (under the form's noise); a pass over each state per
// observable. Amplitudes are read where they stand, for nothing. Without
// `reach_known` (noise from outside the built-in model acts too) the shots
// may fall on any basis state.
std::uint64_t dense_readings_work(const Request& form, double amplitudes, double states, bool reach_known = true);
// What a walk of a program's steps (a program that measures in the middle)
// does, counted once for every branch that may be alive at each step: a
// measurement or a reset splits a branch in two at most, never into more
// branches than `most` (the shots, when they are drawn) nor than the basis
// states the gates before it reach (`reach_bound`, without noise), which the
// branches share out among them.
struct BranchSteps {
  double gates = 0.0;      // gate steps
  double measured = 0.0;   // measurement and reset steps
  double leaves = 1.0;     // branches alive at the end
  double uncertain = 0.0;  // measurement and reset steps met once the state may spread
};
BranchSteps branch_steps(const qasm::Program& program, double most);
// The work of trajectories of `gates` gates on n qubits holding `held`
// states in all (one, and one more for each error), each gate a state takes
// costing at least a fixed part (its kernel's and its noise's set-up, about
// 2^9 amplitudes), and the readings of the form from those states
// (`dense_readings_work`).
std::uint64_t trajectories_work(std::uint64_t gates, std::uint32_t n, double held, const Request& form,
                                bool reach_known = true);
// Past `kTrajectoriesMost`: "{g} gates[ and {o} expectation values] over {k}
// trajectories is more work than one job may take ({work}, at most …); ask
// for fewer shots …".
std::string trajectories_over_text(std::uint64_t gates, std::uint64_t observables, std::uint64_t trajectories,
                                   std::uint64_t work);
// "trajectories", default the shots or 1000 without them, 1 to 1,000,000.
std::uint64_t trajectory_count(const Request& form);
// "trajectories", default the larger of the shots and 10,000, 1 to
// 10,000,000: the Pauli-frame shots that estimate expectation values.
std::uint64_t frame_expectation_shots(const Request& form);
// What a run of `trajectory_count` trajectories did beside what was asked,
// one note each: an "options.trajectories" held to 1 … 1,000,000
// ("options.trajectories 0 is below 1: 1 used"), and, for a job that asks
// for shots, a count of trajectories other than its shots, since each
// trajectory is one shot ("options.trajectories 100: each trajectory is one
// shot, so the counts hold 100 shots, not the 200 asked"). None when the run
// is what was asked.
std::vector<std::string> trajectory_notes(const Request& form);
// The same for `frame_expectation_shots` held to 1 … 10,000,000.
std::vector<std::string> frame_expectation_notes(const Request& form);

// The most work one tensor-network job may take, in the units of the
// contraction's meter (about one elementary operation each), shared between
// its networks, path searches and contractions.
inline constexpr std::uint64_t kTensorNetworkMost = 400000000000;
// Each amplitude's path search spends at least the first and at most the
// second of these, and otherwise about what the contraction it improves on
// would take.
inline constexpr std::uint64_t kPathSearchLeast = 200000000;
inline constexpr std::uint64_t kPathSearchMost = 20000000000;

// What a tensor-network job is priced at before it runs, per requested
// amplitude and in all: building and reducing the network of the program as
// it will be contracted (every gate under a modifier written out), costing
// its two sweeps and searching a path (each within `search`), and contracting
// within `contraction`, a bound of the contraction of its gates in time order
// (2^(n + k + 2) multiply-adds a gate of k qubits) that the path found must
// keep to. `metered` when the total passes `kTensorNetworkMost`: the job then
// runs on that many units and stops when a path it finds would pass them.
struct NetworkPrice {
  std::uint64_t network = 0;
  std::uint64_t search = 0;
  std::uint64_t contraction = 0;
  std::uint64_t total = 0;
  bool metered = false;
};
NetworkPrice tensor_network_price(const Request& form);
// The budget of one amplitude's path search: `priced` (the price's
// `search`) at most, `kPathSearchLeast` at least, and otherwise the
// contraction price of the cheapest sweep, `known`.
std::uint64_t path_search_budget(std::uint64_t priced, std::uint64_t known);

// The most term updates one pauli job may make, shared between its
// observables and the rungs of its ladder.
inline constexpr std::uint64_t kPauliMost = 200000000;
// The thresholds one observable runs at, coarsest first: 1000·t, 100·t and
// 10·t while below 1, then t; t alone when the ladder is off or t is 0.
std::vector<double> pauli_rungs(double threshold, bool ladder);
// The most term updates the form's pauli job makes: every observable, at
// every rung, carried through every op of the program's rotation circuit
// with as many terms live as the term cap or its 4^n Pauli strings allow;
// `memory_bytes` is the job's memory, which bounds the term cap.
std::uint64_t pauli_work(const Request& form, std::uint64_t memory_bytes);

// How the stabilizer-rank method sums its branches: all of them, or a
// number drawn with the confidence its bound holds with.
struct StabilizerRankMode {
  struct Exact {};
  struct Sampled {
    std::uint64_t terms = 1;  // 1 to 100,000,000
    double confidence = 0.95;
  };
  std::variant<Exact, Sampled> mode;
};
// The mode from "terms", "epsilon" and "confidence" for `t` T gates, or a
// refusal (J003 for an option that does not read).
Result<StabilizerRankMode> stabilizer_rank_mode(const Request& form, std::uint32_t t);
// How many branches the mode sums, in words.
std::string terms_said(const StabilizerRankMode& mode, std::uint32_t t, bool observables);
// The tableau word operations of a stabilizer-rank run over the branches.
std::uint64_t stabilizer_rank_work(const zuverur_stabrank::CliffordT& circuit, std::uint64_t amplitude_branches,
                                   std::uint64_t expectation_branches, std::uint64_t amplitudes,
                                   std::uint64_t observables);

// The form's program as a Clifford circuit followed by one layer of
// one-qubit gates, with an order of its qubits for the cut-rank table (the
// wider search of orders when `search`), or why it is not of that form.
Result<zuverur_cutrank::ProductMeasured> product_measured(const Request& form, bool search);
// The word operations of the order search `product_measured` makes for the
// form (the wider one when `search`), or why the form is not of that shape.
Result<std::uint64_t> cutrank_search_work(const Request& form, bool search);
// The bytes of the cut-rank table along the record's order.
std::uint64_t cutrank_bytes(const zuverur_cutrank::ProductMeasured& record, bool single);
// The factor P with amplitude = P · (the record's walk) for every outcome:
// the global phase the graph form drops, found by tracking one amplitude of
// the program's Clifford part exactly. None when that tracking is estimated
// to cost more than one job may; the failure text of the program's split, of
// the tableau or of the walk otherwise.
Result<std::optional<linalg::C>> cutrank_phase(const Request& form, const zuverur_cutrank::ProductMeasured& record,
                                               std::uint32_t max_cut, bool single);

// A plan of the method `name` with no target, not metered.
Plan try_method(std::string_view name, std::uint32_t qubits, std::uint64_t memory_bytes, std::uint64_t work,
                std::string why);

// The planning rules of the built-in simulation method `name` for a job: a
// plan, or the refusal that applies.
Result<Plan> try_method(std::string_view name, const registry::Job& job);

}  // namespace kiv_zuverur::engine::catalog
