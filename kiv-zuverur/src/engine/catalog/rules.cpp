// The planning rules of the twelve built-in simulation methods: for one job,
// whether the method can run it within the job's memory and at what cost,
// or why not. Each rule counts the program and the request and evaluates a
// fixed formula; the refusals of a method are checked in a fixed order.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "numeric/gates.hpp"
#include "numeric/quantum.hpp"
#include "qasm/dyadic.hpp"
#include "qasm/program.hpp"
#include "text.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"
#include "zuverur_tableau/zuverur_stabrank.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::engine::catalog {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kKiB = std::uint64_t{1} << 10;
constexpr std::uint64_t kStabilizerMost = 500000000000;
constexpr std::uint64_t kStabilizerRankMost = 2000000000000;
// About a microsecond and a half of processor time each on a few qubits.
constexpr std::uint64_t kStabilizerRankBranchesMost = std::uint64_t{1} << 22;
constexpr std::uint64_t kCutrankMost = 4000000000000;
constexpr std::uint32_t kTableauMostQubits = 32768;
constexpr std::uint64_t kDensityGateLeast = 4096;

std::string str(std::uint64_t v) { return std::to_string(v); }

// The shortest digits of a double in exponent form, as 1.5e-10.
std::string shortest_exponent(double v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  if (ec != std::errc()) return text::debug(v);
  std::string out(buffer, end);
  // to_chars writes the exponent with a sign and at least two digits.
  const auto e = out.find('e');
  if (e == std::string::npos) return out;
  std::string mantissa = out.substr(0, e);
  std::string exponent = out.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "e" + (negative ? "-" : "") + exponent;
}

// What every rule counts of the job.
struct Counts {
  const Request& form;
  std::uint64_t n;       // qubits
  std::uint64_t g;       // ops
  std::uint64_t m;       // measured (qubit, bit) pairs
  std::uint64_t b;       // bits
  std::uint64_t s;       // shots
  std::uint64_t o;       // observables
  std::uint64_t a;       // amplitudes
  std::uint64_t memory;  // the job's memory bound
  bool noise;
};

Counts counts_of(const Request& form, std::uint64_t memory) {
  const qasm::Program& p = form.program;
  return Counts{form, p.qubit_count, p.ops.size(), p.pairs.size(), p.bit_count, form.shots,
                form.observables.size(), form.amplitudes.size(), memory, form.noise.has_value()};
}

Plan made(std::string_view name, const Counts& c, std::uint64_t memory, std::uint64_t work, std::string why) {
  return try_method(name, static_cast<std::uint32_t>(c.n), memory, work, std::move(why));
}

// Programs that measure in the middle, reset or act on measured bits.
Result<Plan> dynamic_rules(std::string_view name, const registry::Job& job, const Counts& c) {
  const auto& steps = *c.form.program.steps;
  const std::uint64_t r = static_cast<std::uint64_t>(std::count_if(steps.begin(), steps.end(), [](const qasm::Instr& i) {
    return std::holds_alternative<qasm::instr::Measure>(i) || std::holds_alternative<qasm::instr::Reset>(i);
  }));
  if (c.noise) return Error{"noise in a program that measures in the middle, resets or acts on measured bits is not simulated yet"};
  if (c.a > 0) {
    return Error{
        "a program that measures in the middle leaves no single state to give amplitudes of; ask for counts or "
        "expectation values"};
  }
  // The shots split where they fall: each drawn at every measurement on its
  // way, each branch walking on with its own state. The expectation values
  // follow every branch whose outcome is possible.
  const BranchSteps walked =
      branch_steps(c.form.program, c.s > 0 ? static_cast<double>(c.s) : std::numeric_limits<double>::infinity());
  const double draws = static_cast<double>(c.s) * walked.uncertain;
  const std::string splits = ", its shots split at each of " + str(r) + " mid-circuit measurements and resets";
  if (name == "statevector") {
    const std::uint64_t d = dense_bytes(static_cast<std::uint32_t>(std::min<std::uint64_t>(c.n, 40)));
    if (c.n > 32 || c.memory < 2 * d + kPlanBytes) {
      return Error{"statevector runs a program that measures in the middle on at most " +
                   str(branching_max_qubits(c.memory)) + " qubits: a branch holds a second state"};
    }
    const std::uint64_t k = std::clamp<std::uint64_t>((c.memory - kPlanBytes) / d, 2, 16);
    const std::uint64_t memory = saturating_add(saturating_add(d * k, saturating_mul(24, c.s)), kPlanBytes);
    // A measurement or a reset on a branch reads the state, projects it and
    // copies it for the other outcome: about eight passes, measured on 2^16
    // to 2^22 entries. A shot's draw and a branch's tally are a few hundred
    // units more.
    constexpr double kMeasuredPasses = 8.0, kDrawUnits = 6.0, kLeafUnits = 2000.0;
    const double size = std::ldexp(1.0, static_cast<int>(c.n));
    const std::uint64_t work =
        saturating_count(std::ceil(size * (walked.gates + kMeasuredPasses * walked.measured +
                                           kDenseObservableUnits * static_cast<double>(c.o) * walked.leaves) +
                                   (c.s > 0 ? draws * kDrawUnits + walked.leaves * kLeafUnits : 0.0)));
    return made(name, c, memory, work, "dense double-precision state vector of " + str(c.n) + " qubits" + splits);
  }
  if (name == "stabilizer") {
    const auto clifford = job.clifford();
    if (!clifford.ok()) return Error::wrapped("stabilizer needs a Clifford circuit: ", clifford.error());
    if (c.n > kTableauMostQubits) return Error{"stabilizer holds at most " + str(kTableauMostQubits) + " qubits"};
    const std::uint64_t per_copy = c.n * c.n / 2 + 4096;
    const std::uint64_t room = c.memory > 64 * kMiB ? c.memory - 64 * kMiB : 0;
    const std::uint64_t k = std::clamp<std::uint64_t>(room / per_copy, 2, 64);
    // In word operations: a gate on a branch's tableau, a measurement or a
    // reset (its rows, then the copy of the tableau and the branch's
    // bookkeeping, measured at about a microsecond and a half on 16 to 22
    // qubits), a shot's draw, and an expectation value at each branch's end.
    constexpr double kBranchUnits = 5000.0, kDrawUnits = 20.0;
    const double w = static_cast<double>((c.n + 63) / 64), n = static_cast<double>(c.n);
    const std::uint64_t work =
        saturating_count(std::ceil(2.0 * w * walked.gates + (n * n + kBranchUnits) * walked.measured +
                                   draws * kDrawUnits + 2.0 * w * n * static_cast<double>(c.o) * walked.leaves));
    if (work > kStabilizerMost) {
      return Error{"this program is more stabilizer work than one job may take (" + count_text(work) +
                   " word operations, at most " + str(kStabilizerMost) + ")"};
    }
    const std::uint64_t memory = per_copy * k + std::min<std::uint64_t>(c.s, 1048576) * (c.b / 8 + 64) + 64 * kMiB;
    return made(name, c, memory, work, "Clifford circuit: the stabilizer tableau of " + str(c.n) + " qubits" + splits);
  }
  return Error{std::string(name) +
               " does not run programs that measure in the middle, reset, or act on measured bits; statevector and "
               "stabilizer do"};
}

Result<Plan> exact_rule(const registry::Job& job, const Counts& c) {
  const auto circuit = job.dyadic();
  if (!circuit.ok()) return Error::wrapped("exact needs dyadic angles: ", circuit.error());
  if (c.n >= 27) return Error{"exact holds at most 26 qubits"};
  const auto n = static_cast<std::uint32_t>(c.n);
  if (exact_bytes(n) > c.memory) {
    return Error{"exact holds at most " + str(exact_max_qubits(c.memory)) + " qubits in a job's memory"};
  }
  const std::uint64_t size = std::uint64_t{1} << c.n;
  std::string why = "bit-exact state vector of " + str(c.n) + " qubits";
  const auto report = c.form.program.dyadic_with_report();
  if (report.ok() && report->second.below > 0) {
    why += "; " + str(report->second.below) + " angle(s) below its table, the largest " +
           shortest_exponent(report->second.below_max) + " rad, run as no phase and the result says so";
  }
  // The run also hashes its final state: each amplitude written out in its
  // canonical bytes and hashed takes about 13 units, more than a gate's pass.
  constexpr std::uint64_t kStateHashUnits = 13;
  const std::uint64_t work = saturating_add(saturating_mul(saturating_add(c.g, kStateHashUnits), size),
                                            dense_readings_work(c.form, static_cast<double>(size), 1.0));
  return made("exact", c, exact_bytes(n), work, std::move(why));
}

Result<Plan> statevector_rule(const Counts& c) {
  const std::uint64_t d = dense_bytes(static_cast<std::uint32_t>(std::min<std::uint64_t>(c.n, 40)));
  if (c.n > 32 || c.memory < d + kPlanBytes) {
    return Error{"statevector holds at most " + str(statevector_max_qubits(c.memory)) +
                 " qubits in a job's memory"};
  }
  const std::uint64_t memory = saturating_add(d + kPlanBytes, saturating_mul(24, c.s));
  const std::uint64_t size = std::uint64_t{1} << c.n;
  const std::uint64_t work =
      saturating_add(saturating_mul(c.g, size), dense_readings_work(c.form, static_cast<double>(size), 1.0));
  return made("statevector", c, memory, work, "dense double-precision state vector of " + str(c.n) + " qubits");
}

Result<Plan> stabilizer_rule(const registry::Job& job, const Counts& c) {
  const auto clifford = job.clifford();
  if (!clifford.ok()) return Error::wrapped("stabilizer needs a Clifford circuit: ", clifford.error());
  if (c.n > kTableauMostQubits) return Error{"stabilizer holds at most " + str(kTableauMostQubits) + " qubits"};
  if (c.a > 0) return Error{"stabilizer answers counts and expectations"};
  if (c.noise && c.form.noise->amplitude_damping > 0.0) {
    return Error{refusal::tag("stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping",
                              "J061")};
  }
  const std::uint64_t w = (c.n + 63) / 64;
  std::uint64_t work = 0;
  if (c.s > 0) work = saturating_mul(c.n, saturating_add(c.n * w, saturating_mul(c.s, (c.m + 63) / 64)));
  work = saturating_add(work, saturating_mul(2 * w, c.n * c.o + c.g));
  if (c.noise) {
    const std::uint64_t frames = c.o > 0 ? std::max(c.s, frame_expectation_shots(c.form)) : c.s;
    const std::uint64_t gates = (*clifford)->size();
    work = saturating_add(work, saturating_mul((frames + 63) / 64, 3 * c.g + 4 * c.o + gates));
  }
  if (work > kStabilizerMost) {
    return Error{"this Clifford job is more stabilizer work than one job may take (" + count_text(work) +
                 " word operations, at most " + str(kStabilizerMost) + "); ask for fewer shots"};
  }
  std::uint64_t memory =
      c.n * c.n + c.n * c.n / 2 + std::min<std::uint64_t>(c.s, 1048576) * (c.b / 8 + 64) + 64 * kMiB;
  if (!c.noise) {
    return made("stabilizer", c, memory, work, "Clifford circuit: the stabilizer tableau of " + str(c.n) + " qubits");
  }
  const std::uint64_t block = 512 * kKiB;
  memory += 16384 * c.n + (8192 * c.m + block - 1) / block * block + 4 * kMiB;
  return made("stabilizer", c, memory, work,
              "noisy Clifford circuit: Pauli frames of " + str(c.n) + " qubits against a stabilizer-tableau reference");
}

// Priced at the most term updates its propagations can make: each op of the
// rotation circuit reads every live term, and there are at most as many as
// the term cap or the 4^n Pauli strings. Truncation usually keeps far fewer,
// so a job priced past one job's work runs metered on that work, and stops
// [J011] if its propagations pass it.
Result<Plan> pauli_rule(const Counts& c) {
  if (c.n > 1024) return Error{"pauli holds at most 1024 qubits"};
  if (c.o == 0 || c.a > 0 || c.s > 0) return Error{"pauli answers expectation values only"};
  const std::uint64_t memory = memory_option(c.form, 16, c.memory);
  const std::uint64_t work = pauli_work(c.form, memory);
  std::string why = "sparse Pauli dynamics over " + str(c.n) + " qubits, with a bound on what truncation drops";
  const bool metered = work > kPauliMost;
  if (metered) {
    why += "; with every term it may hold live its propagations would take " + count_text(work) +
           " term updates, more than one job's " + str(kPauliMost) +
           ", so it runs metered on that work and stops [J011] if they pass it";
  }
  Plan plan = made("pauli", c, memory, std::min(work, kPauliMost), std::move(why));
  plan.metered = metered;
  return plan;
}

// Priced at what the chain will do: each gate at the bonds the circuit has
// reached when it comes (a bound of them, so the price is never below what
// the run's meter counts), then the readings at the bonds it leaves; the run
// is metered on its price.
Result<Plan> mps_rule(const Counts& c) {
  if (c.n > 4096) return Error{"mps holds at most 4096 qubits"};
  const std::uint64_t chi = mps_bond(c.form);
  const std::vector<gates::Gate> gates = mps_gates(c.form);
  const std::uint64_t work = mps_work(c.form, gates, chi);
  std::string why = "matrix product state of " + str(c.n) + " qubits at bond dimension " + str(chi);
  bool metered = false;
  if (work > kMpsMost) {
    const bool named = c.form.method == "mps";
    if (named && mps_work(c.form, gates, 2) <= kMpsMost) {
      metered = true;
      why += "; its work at that bond would pass one job's (" + count_text(work) + ", at most " + str(kMpsMost) +
             "), so it runs metered on the bond it reaches and stops [J011] if that passes it";
    } else {
      return Error{"this circuit at bond dimension " + str(chi) + " is more work than one job may take (" +
                   count_text(work) + " at that bond, at most " + str(kMpsMost) +
                   "); ask for a smaller max_bond or fewer shots" +
                   (named ? "" : ", or name method mps, which meters the bond the circuit reaches")};
    }
  }
  const std::uint64_t memory = chi * chi * (64 * c.n + 384) + kPlanBytes;
  Plan plan = made("mps", c, memory, std::min(work, kMpsMost), std::move(why));
  plan.metered = metered;
  return plan;
}

Result<Plan> stabilizer_rank_rule(const Counts& c) {
  if (c.s > 0) return Error{"stabilizer_rank answers amplitudes and expectation values"};
  const auto circuit = c.form.program.clifford_t();
  if (!circuit.ok()) return Error::wrapped("stabilizer_rank needs a Clifford+T circuit: ", circuit.error());
  if (c.n > kTableauMostQubits) return Error{"stabilizer_rank holds at most " + str(kTableauMostQubits) + " qubits"};
  const std::uint32_t t = circuit->t_count();
  KIV_TRY(const StabilizerRankMode mode, stabilizer_rank_mode(c.form, t));
  const auto* sampled = std::get_if<StabilizerRankMode::Sampled>(&mode.mode);
  const std::uint64_t for_amplitudes = sampled ? sampled->terms : pow2_saturating(t);
  const std::uint64_t for_expectations = sampled ? sampled->terms : pow2_saturating(2 * std::uint64_t{t});
  const std::uint64_t work = stabilizer_rank_work(*circuit, for_amplitudes, for_expectations, c.a, c.o);
  if (work > kStabilizerRankMost) {
    return Error{str(t) + " T gates: " + terms_said(mode, t, c.o > 0) + " is more work than one job may take (" +
                 count_text(work) + " tableau word operations, at most " + str(kStabilizerRankMost) + ")" +
                 (sampled ? "; ask for fewer terms"
                          : "; give options.terms or options.epsilon for the sampled mode, an estimate with its bound")};
  }
  // Each branch walked costs a fixed part beside its word operations (the
  // tableau copied at its T gates, its rows read out at its leaf), which on
  // a few qubits is most of it: the branches walked are bounded on their own.
  const std::uint64_t walks = saturating_add(c.a > 0 ? for_amplitudes : 0, saturating_mul(c.o, for_expectations));
  if (walks > kStabilizerRankBranchesMost) {
    return Error{str(t) + " T gates: " + terms_said(mode, t, c.o > 0) + " is more branches than one job may walk (" +
                 count_text(walks) + ", at most " + str(kStabilizerRankBranchesMost) + ")" +
                 (sampled ? "; ask for fewer terms"
                          : "; give options.terms or options.epsilon for the sampled mode, an estimate with its bound")};
  }
  const std::string head = "Clifford+T circuit with " + str(t) + " T gates on " + str(c.n) + " qubits: ";
  const std::string why = sampled ? head + str(sampled->terms) + " of its stabilizer branches drawn, the bound holding "
                                                                 "with probability " +
                                        text::display(sampled->confidence)
                                  : head + "the exact sum of its stabilizer branches";
  const std::uint64_t memory = (16 * c.n * c.n) / 64 * 64 + 64 * (c.a + 1) * c.n + 64 * kMiB + 128 * kKiB;
  return made("stabilizer_rank", c, memory, work, why);
}

// Priced from the program as the network will hold it (every gate under a
// modifier written out): its networks, path searches and contractions. A
// job whose contraction the gates cannot bound within one job's work runs
// metered on that work, as a named mps job does.
Result<Plan> tensor_network_rule(const Counts& c) {
  if (c.a == 0 || c.s > 0 || c.o > 0) return Error{"tensor_network answers amplitudes only"};
  const NetworkPrice price = tensor_network_price(c.form);
  std::string why = "tensor-network contraction of " + str(c.a) + " amplitude(s) over " + str(c.n) + " qubits";
  if (price.metered) {
    why += "; the sweep of its gates bounds its work only at " + count_text(price.total) + " units, more than one job's " +
           str(kTensorNetworkMost) + ", so it runs metered on that work and stops [J011] before a contraction that "
           "would pass it";
  }
  Plan plan = made("tensor_network", c, memory_option(c.form, 8, c.memory), std::min(price.total, kTensorNetworkMost),
                   std::move(why));
  plan.metered = price.metered;
  return plan;
}

Result<Plan> cutrank_rule(const Counts& c) {
  if (c.o > 0) return Error{"cutrank answers counts and amplitudes"};
  KIV_TRY(const zuverur_cutrank::ProductMeasured record, product_measured(c.form, false));
  const std::uint64_t widest = record.widest_cut();
  const double entries = zuverur_cutrank::order_cost(record.ranks);
  const bool single = cutrank_bytes(record, false) > c.memory;
  const std::uint64_t bytes = cutrank_bytes(record, single);
  if (widest > 34 || bytes > c.memory) {
    return Error{"the widest cut along the best order found is " + str(widest) + " bits: a table of 2^" +
                 str(widest) + " entries, more than a job's memory"};
  }
  // The run searches its order again, wider, before it walks the table.
  KIV_TRY(const std::uint64_t searched, cutrank_search_work(c.form, true));
  const std::uint64_t work = saturating_add(
      saturating_mul(saturating_count(std::ceil(entries)), saturating_add(saturating_mul(3, c.s), c.a)), searched);
  if (work > kCutrankMost) {
    return Error{count_text(work) + " table entries touched is more than one job may take (" + str(kCutrankMost) +
                 "); ask for fewer shots or amplitudes"};
  }
  return made("cutrank", c, bytes, work,
              "Clifford circuit then one layer of one-qubit gates on " + str(c.n) +
                  " qubits: summed exactly by cut-rank, the widest cut " + str(widest) + " bits, the table in " +
                  (single ? "single" : "double") + " precision");
}

Result<Plan> density_matrix_rule(const registry::Job& job, const Counts& c) {
  if (!c.noise) return Error{"density_matrix is for noisy circuits (give \"noise\")"};
  const std::uint32_t most = density_max_qubits(c.memory);
  // A limit the job is within would only hide the reason that decides.
  if (c.a > 0 && c.n <= most) return Error{"density_matrix answers counts and expectations, not amplitudes"};
  if (c.a > 0 || c.n > most) {
    return Error{"density_matrix holds at most " + str(most) +
                 " qubits in a job's memory and answers counts and expectations"};
  }
  const std::uint64_t entries = std::uint64_t{1} << (2 * c.n);
  // Each gate costs at least the building of its superoperators and their
  // fusion, whatever the qubit count (about a pass over 4^6 entries), and a
  // gate of k qubits and its noise cost each entry about twice as much for
  // every qubit more: measured best of three on 12 and 13 qubits under
  // depolarizing noise, 1.7 to 2.3 ns an entry for H, 3.6 to 4.0 for CX and
  // 8.3 for a Toffoli. A unit is then about a nanosecond whatever the gates.
  std::uint64_t work = 0;
  for (const qasm::Op& op : c.form.program.ops) {
    const std::uint64_t k = std::max<std::uint64_t>(op.qubits.size(), 1);
    const std::uint64_t weight = k >= 63 ? kMost : std::uint64_t{1} << k;
    work = saturating_add(work, saturating_mul(std::max(entries, kDensityGateLeast), weight));
  }
  // The shots are drawn from the diagonal's 2^n weights, and an observable
  // reads 2^n entries. A channel registered from outside may spread the
  // state anywhere.
  work = saturating_add(work, dense_readings_work(c.form, std::ldexp(1.0, static_cast<int>(c.n)), 1.0,
                                                  job.registered_channels().empty()));
  if (work > kDensityMost) {
    return Error{"density_matrix on " + str(c.n) + " qubits holds 4^" + str(c.n) + " entries; " + str(c.g) +
                 " gates of passes over them is more than one job may take"};
  }
  return made("density_matrix", c, 16 * entries + 16 * entries / 32 + kPlanBytes, work,
              "density matrix of " + str(c.n) + " qubits under the noise model, each gate and its noise one "
              "superoperator pass");
}

Result<Plan> trajectories_rule(const Counts& c) {
  if (!c.noise) return Error{"trajectories is for noisy circuits (give \"noise\")"};
  if (c.a > 0 && c.n <= 32) return Error{"trajectories answers counts and expectations, not amplitudes"};
  if (c.n > 32 || c.a > 0) return Error{"trajectories holds at most 32 qubits and answers counts and expectations"};
  const std::uint64_t d = dense_bytes(static_cast<std::uint32_t>(c.n));
  if (c.memory < d + kPlanBytes) return Error{"trajectories hold a state vector each, more than a job's memory"};
  const std::uint64_t k = trajectory_count(c.form);
  const std::uint64_t f = c.n < 16 ? 8 : 1;
  const std::uint64_t q = std::clamp<std::uint64_t>((c.memory - kPlanBytes) / 2 / (f * d), 1, 16);
  const std::uint64_t states = f * q;
  const BuiltinNoise& noise = *c.form.noise;
  double errors = 0.0;
  for (const qasm::Op& op : c.form.program.ops) {
    const double u = static_cast<double>(op.qubits.size());
    errors += op.qubits.size() == 2 ? noise.depolarizing_2q : u * noise.depolarizing_1q;
    errors += u * (noise.amplitude_damping / 2.0 + noise.dephasing);
  }
  errors = std::min(errors, 1.0);
  // The states a run holds in all: one, and one more for each error.
  const double held = errors * static_cast<double>(k) + 1.0;
  const std::uint64_t work = trajectories_work(c.g, static_cast<std::uint32_t>(c.n), held, c.form);
  if (work > kTrajectoriesMost) {
    return Error{"trajectories on " + str(c.n) + " qubits: " + trajectories_over_text(c.g, c.o, k, work)};
  }
  return made("trajectories", c, states * d + kPlanBytes, work,
              str(k) + " noisy trajectories of " + str(c.n) + " qubits, shots that share their errors sharing a state");
}

}  // namespace

Result<Plan> try_method(std::string_view name, const registry::Job& job) {
  if (job.form == nullptr) return Error::internal("this method reads its own program, and the job was not read");
  // statevector, exact under whole controls, and stabilizer on a program that
  // is not Clifford count on the form with its gates kept whole.
  const bool own = name == "statevector" || (name == "exact" && job.form->controls_whole) ||
                   (name == "stabilizer" && !job.clifford().ok());
  const Request* form = job.form;
  if (!own) {
    KIV_TRY(form, job.request_form());
  }
  const Counts c = counts_of(*form, job.memory_bytes);
  if (form->program.steps) return dynamic_rules(name, job, c);
  if (name == "exact") return exact_rule(job, c);
  if (name == "statevector") return statevector_rule(c);
  if (name == "statevector_single") {
    const auto gpu = gpu_max_qubits();
    return Error{"statevector_single needs a GPU: " + (gpu.ok() ? std::string("") : gpu.error().message)};
  }
  if (name == "stabilizer") return stabilizer_rule(job, c);
  if (name == "pauli") return pauli_rule(c);
  if (name == "mps") return mps_rule(c);
  if (name == "stabilizer_rank") return stabilizer_rank_rule(c);
  if (name == "tensor_network") return tensor_network_rule(c);
  if (name == "cutrank") return cutrank_rule(c);
  if (name == "cutrank_single") return Error{"cutrank_single needs a GPU: this build has no GPU cut-rank table"};
  if (name == "density_matrix") return density_matrix_rule(job, c);
  if (name == "trajectories") return trajectories_rule(c);
  return (job.registry != nullptr ? *job.registry : registry::builtins()).unknown_method(name);
}

}  // namespace kiv_zuverur::engine::catalog
