// The arithmetic behind the built-in methods' plans: what a memory budget
// holds, the methods' options (as `Options` read them) with their defaults
// and ranges, and the work of the matrix-product-state and stabilizer-rank
// runs. Nothing here simulates.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "numeric/linalg.hpp"
#include "text.hpp"
#include "zuverur_spd/propagate.hpp"
#include "zuverur_tableau/zuverur_stabrank.hpp"
#include "zuverur_tn/mps_forecast.hpp"
#include "zuverur_tn/price.hpp"

namespace kiv_zuverur::engine::catalog {

namespace {

// Bounds both a count given as options.terms and one derived from options.epsilon.
constexpr std::uint64_t kMostTerms = 100000000;

// The tag marks a refusal of an option's value itself; a valid request that merely needs too much
// gets a plain Error instead.
Error option_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J003")}; }

std::uint64_t clamped(std::uint64_t v, std::uint64_t lo, std::uint64_t hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

// Compares before adding, since the unsigned sum would wrap to a small figure and make an enormous
// job look cheap.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMost - b ? kMost : a + b; }

// The zero test comes first because it guards the division by b, and it also makes zero times a
// saturated figure zero.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kMost / b ? kMost : a * b;
}

// A saturated figure has lost its true value, so it is worded as a lower bound and not printed as
// a number.
std::string count_text(std::uint64_t count) { return count == kMost ? "2^64 or more" : std::to_string(count); }

// Shifting a 64-bit value by 64 or more is undefined in C++, hence the test on the exponent.
std::uint64_t pow2_saturating(std::uint64_t exponent) { return exponent >= 64 ? kMost : std::uint64_t{1} << exponent; }

// The negated comparison sends NaN to 0 along with negatives. The second limit is 2^64, from which
// on the cast would be undefined; below it the fraction is dropped, so callers that must not
// undercount round up first.
std::uint64_t saturating_count(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 18446744073709551616.0) return kMost;
  return static_cast<std::uint64_t>(v);
}

// Sixteen bytes for each of 2^n amplitudes and a thirty-second more: 30 qubits give 16.5 GiB.
// Every n above 40 is priced as 40, which keeps the shift and product in range, so the figure is
// no longer a true size there.
std::uint64_t dense_bytes(std::uint32_t n) {
  const std::uint64_t amplitudes = 16 * (std::uint64_t{1} << std::min<std::uint32_t>(n, 40));
  return amplitudes + amplitudes / 32;
}

std::optional<std::uint64_t> whole_number(const Json* value) {
  if (value == nullptr) return std::nullopt;
  return json::whole_count(*value);
}

// The figure grows with n, so the last size that fits is the largest. With 16 GiB, 30 qubits miss
// on their 16.5 GiB of amplitudes alone and 29 fit. Zero means that not even one qubit fits.
std::uint32_t statevector_max_qubits(std::uint64_t memory_bytes) {
  std::uint32_t best = 0;
  for (std::uint32_t n = 1; n <= 32; ++n) {
    if (dense_bytes(n) + kPlanBytes <= memory_bytes) best = n;
  }
  return best;
}

// Unlike dense_bytes this does not cap n: the figure fits 64 bits only up to n = 58, and a shift
// by 64 or more is undefined. The loop below stays at 26 or less.
std::uint64_t exact_bytes(std::uint32_t n) { return 48 * (std::uint64_t{1} << n) + (std::uint64_t{128} << 20); }

// At 26 qubits the figure is 3 GiB and 128 MiB, so with any larger budget the loop's ceiling
// decides, not the memory.
std::uint32_t exact_max_qubits(std::uint64_t memory_bytes) {
  std::uint32_t best = 0;
  for (std::uint32_t n = 1; n <= 26; ++n) {
    if (exact_bytes(n) <= memory_bytes) best = n;
  }
  return best;
}

// A density matrix on n qubits has 4^n entries, as many as a state vector on 2n. With 16 GiB, n =
// 15 would need the 16.5 GiB of 30 qubits, so the answer is 14.
std::uint32_t density_max_qubits(std::uint64_t memory_bytes) {
  std::uint32_t best = 0;
  for (std::uint32_t n = 1; n <= 16; ++n) {
    if (dense_bytes(2 * n) + kPlanBytes <= memory_bytes) best = n;
  }
  return best;
}

// Priced as two state vectors at once. The walk goes downwards, so the first size that fits is the
// largest; with 16 GiB, 29 qubits need 16.5 GiB for the pair and 28 are returned.
std::uint32_t branching_max_qubits(std::uint64_t memory_bytes) {
  for (std::uint32_t n = 32; n >= 1; --n) {
    if (2 * dense_bytes(n) + kPlanBytes <= memory_bytes) return n;
  }
  return 0;
}

Result<std::uint32_t> gpu_max_qubits() { return Error{"this build has no GPU state vector"}; }

// An option larger than the job's own budget is cut to `cap`. The product saturates so that a huge
// number of GiB ends at that cap and does not wrap round to a small budget.
std::uint64_t memory_option(const Request& form, std::uint64_t default_gib, std::uint64_t cap) {
  const std::uint64_t gib = form.options.memory_gb.value_or(default_gib);
  return std::min(saturating_mul(gib, std::uint64_t{1} << 30), cap);
}

// Speaks up only when a method's default, and not the request, held the plan below the job's
// memory. The 16 and 8 are merely quoted here, so they have to match the defaults these two
// methods are planned with.
std::optional<std::string> memory_default_note(const Options& options, const Plan& plan, std::uint64_t job_bytes) {
  const std::uint64_t gib = plan.method == "pauli" ? 16 : plan.method == "tensor_network" ? 8 : 0;
  if (gib == 0 || options.memory_gb || plan.memory_bytes >= job_bytes) return std::nullopt;
  return plan.method + " planned within its own " + std::to_string(gib) + " GiB (" + std::to_string(plan.memory_bytes) +
         " bytes) of this job's " + std::to_string(job_bytes) + " bytes; options.memory_gb gives it more";
}

std::uint64_t mps_bond(const Request& form) { return form.options.mps.max_bond; }

namespace {

// The steps of a three-qubit gate the chain runs, by their qubits alone.
void opaque_steps(const qasm::Op& op, std::vector<gates::Gate>& out) {
  // These gates carry qubits and an empty matrix: enough for a forecast that follows the
  // structure, but nothing that could be applied to a state.
  const auto one = [&](std::uint32_t q) { out.push_back(gates::Gate{{q}, {}}); };
  const auto two = [&](std::uint32_t a, std::uint32_t b) {
    if (a != b) out.push_back(gates::Gate{{a, b}, {}});
  };
  // The fifteen local steps of a Toffoli, by position in (c0, c1, t): a step
  // naming one position twice is a one-qubit gate.
  static constexpr std::array<std::pair<std::size_t, std::size_t>, 15> kToffoli{{{2, 2},
                                                                                 {1, 2},
                                                                                 {2, 2},
                                                                                 {0, 2},
                                                                                 {2, 2},
                                                                                 {1, 2},
                                                                                 {2, 2},
                                                                                 {0, 2},
                                                                                 {1, 1},
                                                                                 {2, 2},
                                                                                 {2, 2},
                                                                                 {0, 1},
                                                                                 {0, 0},
                                                                                 {1, 1},
                                                                                 {0, 1}}};
  const auto toffoli = [&](std::uint32_t c0, std::uint32_t c1, std::uint32_t t) {
    const std::uint32_t at[3] = {c0, c1, t};
    for (const auto& [a, b] : kToffoli) {
      if (a == b) {
        one(at[a]);
      } else {
        two(at[a], at[b]);
      }
    }
  };
  // A CCZ is a Toffoli between one-qubit gates on its target, a controlled
  // swap one between two gates on the swapped pair.
  const auto& q = op.qubits;
  // For any other kind this adds nothing, so the gate is priced as a bare Toffoli of 15 steps; a
  // CCZ or a controlled swap comes to 17.
  const auto around = [&] {
    if (op.kind == qasm::Kind::Ccz) one(q[2]);
    if (op.kind == qasm::Kind::Cswap) two(q[1], q[2]);
  };
  around();
  toffoli(q[0], q[1], q[2]);
  around();
}

}  // namespace

// Prefers the program's real matrices. When they cannot be built, it falls back to steps that name
// only their qubits, so a plan can still be priced.
std::vector<gates::Gate> mps_gates(const Request& form) {
  auto built = form.program.local_matrices();
  if (built.ok()) return std::move(built).value();
  std::vector<gates::Gate> out;
  for (const qasm::Op& op : form.program.ops) {
    if (op.qubits.size() <= 2) {
      out.push_back(gates::Gate{op.qubits, {}});
    } else if (op.qubits.size() == 3) {
      opaque_steps(op, out);
    }
  }
  return out;
}

std::uint64_t mps_work(const Request& form, std::span<const gates::Gate> gates, std::uint64_t chi) {
  const zuverur_mpsim::Readings readings{form.shots, form.observables.size(), form.amplitudes.size()};
  const std::uint32_t n = form.program.qubit_count;
  const double cutoff = form.options.mps.cutoff;
  // This first forecast knows nothing of the state. It is the answer for cheap jobs and whenever
  // the opening below fails, and it also sets how much work that opening may take.
  const zuverur_mpsim::Forecast bound = zuverur_mpsim::forecast(n, gates, chi, cutoff, readings, kMpsMost);
  // The chain's first gates are run to learn the bonds they really leave:
  // a bound of a rank follows the gates' structure, not the state, and where
  // the state holds less than its bound the whole rest of the forecast
  // stands on the larger figure. The opening is work of the job, done once
  // here and once again when it runs; a job of a few milliseconds is priced
  // by its forecast alone.
  if (bound.total < kMpsOpeningLeast) return bound.total;
  // The opening gets a fixed share of the forecast, with the forecast itself cut to kMpsMost
  // first, and never more than kMpsOpeningMost, so planning a hopeless job stays short.
  const std::uint64_t until = std::min(std::min(bound.total, kMpsMost) / kMpsOpeningShare, kMpsOpeningMost);
  const auto opened = zuverur_mpsim::Chain::open(n, gates, chi, bound.total, cutoff, until);
  if (!opened.ok()) return bound.total;
  // Passing the opened chain makes this forecast start from the bonds it measured and not from the
  // structural bound.
  const zuverur_mpsim::Forecast rest =
      zuverur_mpsim::forecast(n, gates, chi, cutoff, readings, kMpsMost, &opened.value());
  return saturating_add(saturating_mul(2, opened.value().work), rest.total);
}

std::uint64_t mps_work(const Request& form, std::uint64_t chi) { return mps_work(form, mps_gates(form), chi); }

// Prices one amplitude and multiplies by the number asked for, so a request without amplitudes
// totals zero. Sums of counts saturate, while flops are kept as a double that may grow to
// infinity.
NetworkPrice tensor_network_price(const Request& form) {
  const qasm::Program& program = form.program;
  const std::uint64_t n = program.qubit_count;
  NetworkPrice price;
  zuverur_tn::Extent extent = zuverur_tn::ends_extent(program.qubit_count);
  double flops = 0.0;
  for (const qasm::Op& op : program.ops) {
    const std::uint64_t k = op.qubits.size();
    price.network = saturating_add(price.network, zuverur_tn::gate_network_price(k));
    const zuverur_tn::Extent more = zuverur_tn::gate_extent(k);
    extent.tensors = saturating_add(extent.tensors, more.tensors);
    extent.legs = saturating_add(extent.legs, more.legs);
    // Charges each gate as if applied to a full state of n qubits: a two-qubit gate among 10
    // qubits adds 2^14 flops. The cap of 1100 keeps the cast to int in range and already exceeds
    // what a double holds, so such a gate adds infinity.
    flops += std::ldexp(1.0, static_cast<int>(std::min<std::uint64_t>(n + k + 2, 1100)));
  }
  price.network = saturating_add(price.network, zuverur_tn::placing_price(extent));
  price.contraction = zuverur_tn::contraction_price(flops, 1.0, extent.tensors);
  // The path search is allowed about as much work as the contraction it serves, within fixed
  // limits, and is charged twice in the sum below.
  price.search = std::clamp(price.contraction, kPathSearchLeast, kPathSearchMost);
  const std::uint64_t each =
      saturating_add(saturating_add(price.network, saturating_mul(2, price.search)), price.contraction);
  price.total = saturating_mul(each, form.amplitudes.size());
  price.metered = price.total > kTensorNetworkMost;
  return price;
}

// Gives the thresholds from coarsest to finest, ending with the one asked for. Rungs of 1 or more
// are left out: 0.05 would give 50, 5 and 0.5, so the ladder is 0.5 and then 0.05. A zero
// threshold has only zero multiples, hence its single rung.
std::vector<double> pauli_rungs(double threshold, bool ladder) {
  if (!ladder || threshold == 0.0) return {threshold};
  std::vector<double> rungs;
  for (const double factor : {1000.0, 100.0, 10.0}) {
    const double rung = factor * threshold;
    if (rung < 1.0) rungs.push_back(rung);
  }
  rungs.push_back(threshold);
  return rungs;
}

// An upper bound: each observable is carried through every operation once per rung, with the term
// count at its cap throughout. Without observables the work is zero.
std::uint64_t pauli_work(const Request& form, std::uint64_t memory_bytes) {
  constexpr std::uint64_t kSetAside = std::uint64_t{256} << 20;
  constexpr std::uint64_t kLeastTermCap = 65536;
  const PauliOptions& asked = form.options.pauli;
  const std::uint32_t n = form.program.qubit_count;
  // The comparison keeps the unsigned subtraction from wrapping when the budget is below the 256
  // MiB set aside.
  const std::uint64_t available = memory_bytes > kSetAside ? memory_bytes - kSetAside : 0;
  // The cap is at least 65536 terms even when no memory is left over. A requested max_terms can
  // only lower it, and a request of 0 counts as 1.
  std::uint64_t cap = std::max(kLeastTermCap, zuverur_spd::terms_within(n, available, 1));
  if (asked.max_terms) cap = std::min(cap, std::max<std::uint64_t>(*asked.max_terms, 1));
  // There are 4^n Pauli strings on n qubits, so a sum of distinct ones cannot outgrow that: 3
  // qubits give at most 64 terms whatever the cap. From 32 qubits on the shift would reach 64
  // bits.
  const std::uint64_t strings = n >= 32 ? kMost : std::uint64_t{1} << (2 * n);
  const std::uint64_t terms = std::min(cap, strings);
  const auto circuit = form.program.rotations();
  const std::uint64_t ops = circuit.ok() ? circuit->ops.size() : form.program.ops.size();
  const std::uint64_t rungs = pauli_rungs(asked.threshold, asked.ladder).size();
  return saturating_mul(saturating_mul(saturating_mul(form.observables.size(), rungs), ops), terms);
}

// Raises the budget to `known` when that exceeds the least search, but never beyond what was
// priced; a price below kPathSearchLeast is returned as it is.
std::uint64_t path_search_budget(std::uint64_t priced, std::uint64_t known) {
  return std::min(priced, std::max(kPathSearchLeast, known));
}

// An explicit option wins over the shots, and a request without either gets 1000. The clamp also
// turns an explicit 0 into 1.
std::uint64_t trajectory_count(const Request& form) {
  const std::uint64_t fallback = form.shots > 0 ? form.shots : 1000;
  return clamped(form.options.trajectories.value_or(fallback), 1, 1000000);
}

// The floor of 10000 applies only to the default: 200 shots give 10000 and 50000 shots stay 50000,
// but an explicit option of 5 is kept.
std::uint64_t frame_expectation_shots(const Request& form) {
  const std::uint64_t fallback = std::max<std::uint64_t>(form.shots, 10000);
  return clamped(form.options.trajectories.value_or(fallback), 1, 10000000);
}

// Chooses between drawing a number of branches, given directly or derived from an error bound, and
// the default mode, which terms_said words as the full 2^t. The confidence is checked even when
// neither option is given.
Result<StabilizerRankMode> stabilizer_rank_mode(const Request& form, std::uint32_t t) {
  const StabilizerRankOptions& asked = form.options.stabilizer_rank;
  const double confidence = asked.confidence;
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(confidence > 0.0 && confidence < 1.0)) {
    return option_refusal("options.confidence is a probability strictly between 0 and 1");
  }
  std::optional<std::uint64_t> terms = asked.terms;
  if (asked.epsilon) {
    if (terms) return option_refusal("give options.terms or options.epsilon, not both");
    const double epsilon = *asked.epsilon;
    if (!(epsilon > 0.0 && std::isfinite(epsilon))) return option_refusal("options.epsilon is a positive number");
    // The stabilizer extent of the T gates, from the same decimal the
    // sampled bound is stated with.
    const double r = zuverur_stabrank::extent_power(t);
    // For an extent of 3, epsilon 0.5 and confidence 0.75 this is 2 / (0.25 · 0.25) = 32 branches.
    // An extent of 1 needs none, and is raised to one branch below.
    const double needed = std::ceil(std::max(r - 1.0, 0.0) / (epsilon * epsilon * (1.0 - confidence)));
    // Must precede the cast: it also stops an infinite or NaN count, whose conversion to an
    // integer would be undefined.
    if (!(needed <= static_cast<double>(kMostTerms))) {
      return Error{"a bound of " + text::display(epsilon) + " at confidence " + text::display(confidence) + " with " +
                   std::to_string(t) + " T gates needs " + text::display(needed) + " branches, more than " +
                   std::to_string(kMostTerms)};
    }
    terms = std::max<std::uint64_t>(static_cast<std::uint64_t>(needed), 1);
  }
  if (!terms) return StabilizerRankMode{};
  // Matters for a count given directly; one derived from epsilon is already in this range.
  if (*terms < 1 || *terms > kMostTerms) {
    return option_refusal("options.terms is 1 to " + std::to_string(kMostTerms));
  }
  return StabilizerRankMode{StabilizerRankMode::Sampled{*terms, confidence}};
}

// An expectation value pairs every branch with every other, which squares the count: t = 3 has 8
// branches and 64 pairs. A sampled mode names its drawn count for either reading.
std::string terms_said(const StabilizerRankMode& mode, std::uint32_t t, bool observables) {
  if (const auto* sampled = std::get_if<StabilizerRankMode::Sampled>(&mode.mode)) {
    return std::to_string(sampled->terms) + " branches drawn";
  }
  return observables ? "4^" + std::to_string(t) + " branches for an expectation value"
                     : "2^" + std::to_string(t) + " branches";
}

std::uint64_t stabilizer_rank_work(const zuverur_stabrank::CliffordT& circuit, std::uint64_t amplitude_branches,
                                   std::uint64_t expectation_branches, std::uint64_t amplitudes,
                                   std::uint64_t observables) {
  using K = zuverur_tableau::Clifford::Kind;
  const std::uint64_t n = circuit.qubits;
  const std::uint64_t gates = circuit.gates.size();
  const std::uint64_t words = std::max<std::uint64_t>(1, (n + 63) / 64);
  // A square root of X counts like a Hadamard here; each such gate costs a pass of n² · words in
  // the branch below.
  const std::uint64_t h = static_cast<std::uint64_t>(std::count_if(
      circuit.gates.begin(), circuit.gates.end(),
      [](const zuverur_tableau::Clifford& g) { return g.kind == K::H || g.kind == K::Sx || g.kind == K::Sxdg; }));
  // One branch pays for reading the amplitudes and applying the gates, then h + 1 passes of n² ·
  // words. With 10 qubits, 50 gates of which 5 are counted in h, and one amplitude: (10 + 100) · 1
  // + 6 · 100 = 710.
  const std::uint64_t branch = saturating_add(
      saturating_mul(saturating_add(saturating_mul(n, amplitudes), 2 * gates), words),
      saturating_mul(h + 1, std::max<std::uint64_t>(1, saturating_mul(saturating_mul(n, n), words))));
  const std::uint64_t for_amplitudes = amplitudes > 0 ? saturating_mul(amplitude_branches, branch) : 0;
  // An expectation branch costs twice an amplitude branch, so with that 710, one observable over 8
  // branches comes to 11360.
  const std::uint64_t for_expectations =
      saturating_mul(saturating_mul(observables, expectation_branches), saturating_mul(2, branch));
  return saturating_add(for_amplitudes, for_expectations);
}

Plan try_method(std::string_view name, std::uint32_t qubits, std::uint64_t memory_bytes, std::uint64_t work,
                std::string why) {
  return Plan{std::string(name), std::move(why), std::nullopt, memory_bytes, work, qubits, false};
}

// ---- the readings of dense states, and the branches of a walk ----

namespace {

// At most how many basis states one gate maps each basis state to: as many
// as the fullest column of its matrix holds (one for a permutation with
// phases, as X, CX, S or a Toffoli). An entry counts unless it is exactly
// zero, and a gate on more than three qubits counts as full. Under `noise`,
// a channel that may flip its qubits (depolarizing, amplitude damping)
// doubles what each of them reaches.
double fullest_column(const qasm::Op& op, const BuiltinNoise* noise) {
  const std::size_t k = op.qubits.size();
  const double full = std::ldexp(1.0, static_cast<int>(std::min<std::size_t>(k, 64)));
  // Starts from the worst case, which stands whenever the gate is too wide, its matrix cannot be
  // built or the matrix has an unexpected size; the result can then be too high but not too low.
  double fullest = full;
  if (k <= 3) {
    const auto gate = op.matrix();
    const std::size_t dim = std::size_t{1} << k;
    if (gate.ok() && gate->matrix.size() == dim * dim) {
      std::size_t most = 0;
      for (std::size_t col = 0; col < dim; ++col) {
        std::size_t held = 0;
        // The matrix is stored row by row, so a column is read with a stride of dim. A Hadamard
        // holds two entries per column and a CX one.
        for (std::size_t row = 0; row < dim; ++row) held += gate->matrix[row * dim + col] == linalg::C{} ? 0 : 1;
        most = std::max(most, held);
      }
      fullest = static_cast<double>(std::max<std::size_t>(most, 1));
    }
  }
  if (noise != nullptr) {
    // Every gate that is not on exactly two qubits takes the one-qubit rate. A CX with a positive
    // two-qubit rate then reaches 1 · 4 = 4 states.
    const double flips = k == 2 ? noise->depolarizing_2q : noise->depolarizing_1q;
    if (flips > 0.0 || noise->amplitude_damping > 0.0) fullest *= full;
  }
  return fullest;
}

}  // namespace

// Multiplies the gates' fullest columns from the single starting state. Interference is ignored,
// so two Hadamards on one qubit count 4. The product stops once past `enough`, so a larger result
// only says that the limit was passed. Readout noise can flip recorded bits whatever the state,
// hence infinity.
double reach_bound(const qasm::Program& program, double enough, const BuiltinNoise* noise) {
  if (noise != nullptr && noise->readout > 0.0) return std::numeric_limits<double>::infinity();
  double reach = 1.0;
  for (const qasm::Op& op : program.ops) {
    if (reach > enough) break;
    reach *= fullest_column(op, noise);
  }
  return reach;
}

// Prices shots and observables read from `states` dense vectors of `amplitudes` entries each.
// Observables are charged with or without shots.
std::uint64_t dense_readings_work(const Request& form, double amplitudes, double states, bool reach_known) {
  constexpr double kWalkUnits = 2.0;        // per entry, once per state sampled
  constexpr double kShotUnits = 60.0;       // per shot
  constexpr double kLookUpUnits = 56.0;     // per shot, per halving of the distinct states
  constexpr double kDistinctUnits = 300.0;  // per distinct basis state drawn
  constexpr double kTallyUnits = 200.0;     // per distinct one, per halving of them
  double work = 0.0;
  if (form.shots > 0) {
    const double shots = static_cast<double>(form.shots);
    const BuiltinNoise* noise = form.noise ? &*form.noise : nullptr;
    const double enough = std::min(shots, amplitudes);
    // Fewer distinct outcomes make look-ups and tallies cheaper: a Hadamard and 19 CX gates on 20
    // qubits reach 2 basis states, so 1000 shots are priced with 2 distinct results and not 1000.
    const double distinct = reach_known ? std::min(enough, reach_bound(form.program, enough, noise)) : enough;
    work += kWalkUnits * amplitudes * std::min(states, shots) +
            (shots * kLookUpUnits + distinct * kTallyUnits) * std::log2(distinct + 1.0) + shots * kShotUnits +
            distinct * kDistinctUnits;
  }
  work += kDenseObservableUnits * static_cast<double>(form.observables.size()) * amplitudes * states;
  return saturating_count(std::ceil(work));
}

std::uint64_t trajectories_work(std::uint64_t gates, std::uint32_t n, double held, const Request& form,
                                bool reach_known) {
  constexpr double kTrajectoryGateLeast = 512.0;
  // Capping the exponent at 1023 keeps the size finite, so a program without gates multiplies to 0
  // and not to NaN.
  const double size = std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(n, 1023)));
  // The floor applies to gates alone: on 4 qubits each gate is charged for 512 amplitudes, while
  // the readings use the true 16.
  const double amplitudes = std::max(size, kTrajectoryGateLeast);
  return saturating_add(saturating_count(static_cast<double>(gates) * amplitudes * held),
                        dense_readings_work(form, size, held, reach_known));
}

std::string trajectories_over_text(std::uint64_t gates, std::uint64_t observables, std::uint64_t trajectories,
                                   std::uint64_t work) {
  const bool read = observables > 0;
  return std::to_string(gates) + " gates" +
         (read ? " and " + std::to_string(observables) + " expectation values" : "") + " over " +
         std::to_string(trajectories) + " trajectories is more work than one job may take (" + count_text(work) +
         ", at most " + std::to_string(kTrajectoriesMost) + "); ask for fewer shots" +
         (read ? ", trajectories or expectation values" : " or trajectories");
}

// Bounds the branches alive at each step without simulating. For H, measure, H, measure on one
// qubit with a large `most`, gates and measured each come to 1 + 2 = 3, uncertain to 2 and leaves
// to 2.
BranchSteps branch_steps(const qasm::Program& program, double most) {
  BranchSteps out;
  if (!program.steps) return out;
  const double states = std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(program.qubit_count, 1024)));
  double reach = 1.0, splits = 1.0;
  // Each of the four limits holds by itself, so the smallest is the bound: the caller's cap, the
  // size of the basis, the basis states reached and the outcomes split off so far.
  const auto alive = [&] { return std::min({most, states, reach, splits}); };
  for (const qasm::Instr& step : *program.steps) {
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      // Charged before the reach widens, because the gate works on the branches that enter it.
      out.gates += alive();
      // Once the reach is at the cap or the full basis, widening it further cannot change alive(),
      // so the product stops growing. The index test skips a step that names no op of the program.
      if (g->op < program.ops.size() && reach < std::min(most, states)) {
        reach *= fullest_column(program.ops[g->op], nullptr);
      }
    } else if (std::holds_alternative<qasm::instr::Measure>(step) || std::holds_alternative<qasm::instr::Reset>(step)) {
      out.measured += alive();
      // In a single basis state every outcome is certain: nothing is drawn.
      if (reach > 1.0) out.uncertain += 1.0;
      // Growth stops just past `most`, which keeps the doubling finite over long programs and
      // leaves the minimum unchanged.
      if (splits <= most) splits *= 2.0;
    }
  }
  out.leaves = alive();
  return out;
}

}  // namespace kiv_zuverur::engine::catalog
