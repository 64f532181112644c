// The run of a job on a device target: the placed native program simulated
// under the target's derived noise, by density matrix (exact, counts sampled
// from it) or by branching trajectories (an estimate), with the program's
// ideal distribution from the bit-exact state vector and the distance
// between the two.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/run/run.hpp"
#include "engine/targets/job.hpp"
#include "json.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/dyadic.hpp"
#include "numeric/quantum.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"
#include "zuverur_noisy/traj.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::targets::job {

namespace {

using zuverur_noisy::Channel;
using zuverur_sv::SvError;

// The ideal distribution is set beside results of at most this many qubits:
// the bit-exact state of 20 qubits is 16 MiB.
constexpr std::uint32_t kIdealMostQubits = 20;
// The superoperators of the doubled register are fused to this width.
constexpr std::uint64_t kTargetFusionWidth = 4;
// What a trajectory run leaves of the job's memory for everything but states.
constexpr std::uint64_t kTrajectoryReserve = std::uint64_t{256} << 20;
// Ceiling on what live_states answers, however much memory the plan grants.
constexpr std::size_t kMostLiveStates = 16;
// trajectory_run uses the processor count up to this ceiling, and 1 when the count comes back as
// 0.
constexpr std::size_t kMostTrajectoryThreads = 8;

// The ideal distribution over the classical bits, or why it was not computed.
Result<Distribution> target_ideal(const qasm::Program& program) {
  // Checked before any simulation, so a wider program costs nothing here; the message ends up as
  // the stated reason beside the noisy result.
  if (program.qubit_count > kIdealMostQubits) {
    return Error{std::to_string(program.qubit_count) + " qubits; the ideal distribution is set beside a result of at most " +
                 std::to_string(kIdealMostQubits)};
  }
  auto lowered = program.lower_dyadic_reported(false);
  if (!lowered.ok()) return lowered.error().to_error();
  auto state = lowered.value().first.simulate_from();
  if (!state.ok()) return Error{state.error().message()};
  const std::vector<quantum::Amplitude>& amplitudes = state.value().amplitudes;
  // The squares and their total are exact integers; only the quotients round.
  std::vector<unsigned __int128> squares(amplitudes.size());
  unsigned __int128 total = 0;
  for (std::size_t i = 0; i < amplitudes.size(); ++i) {
    // Widened before squaring, so that the products and their sum are formed in 128 bits.
    const __int128 re = amplitudes[i].re;
    const __int128 im = amplitudes[i].im;
    squares[i] = static_cast<unsigned __int128>(re * re) + static_cast<unsigned __int128>(im * im);
    total += squares[i];
  }
  // An all-zero vector would make the quotients below 0/0; with a total of 1 they are 0 and the
  // distribution comes out empty.
  if (total == 0) total = 1;
  const double whole = static_cast<double>(total);
  Distribution out;
  for (std::size_t i = 0; i < squares.size(); ++i) {
    const double p = static_cast<double>(squares[i]) / whole;
    // The cut is made per basis state, before states sharing a classical word are added, so the
    // entries can sum to slightly less than 1. Written as a negation, it drops a NaN as well.
    if (!(p > tolerance::kNegligibleProbability)) continue;
    std::string bits(program.bit_count, '0');
    for (const auto& [qubit, bit] : program.pairs) {
      // Classical bit 0 is the rightmost character. With three bits and qubit 0 measured into bit
      // 2, state i = 1 sets bits[3 - 1 - 2] and gives 100. The test against 64 keeps the shift
      // within the width of the index, beyond which it would be undefined.
      if (qubit < 64 && ((i >> qubit) & 1u) != 0 && bit < program.bit_count) bits[program.bit_count - 1 - bit] = '1';
    }
    // Basis states that differ only in qubits no pair reads give the same word, so their
    // probabilities add up.
    out[bits] += p;
  }
  return out;
}

// The strength of a channel, whichever kind it holds: amplitude damping keeps it as gamma, and the
// other kinds must have a field p for this to compile. Both runs leave out a channel whose
// strength is 0.
double channel_weight(const Channel& channel) {
  return std::visit(
      [](const auto& c) -> double {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Channel::AmplitudeDamping>) {
          return c.gamma;
        } else {
          return c.p;
        }
      },
      channel.channel);
}

bool channel_fits(const Channel& channel, std::uint64_t n) {
  const double w = channel_weight(channel);
  // Asked as a negated range so that a NaN strength fails too; testing for w < 0 or w > 1 would
  // let it through.
  if (!(w >= 0.0 && w <= 1.0)) return false;
  // The two-qubit kind names its qubits a and b, so it is settled here. Its branch in the visit
  // below only lets the generic lambda compile and is not reached at run time.
  if (const auto* pair = std::get_if<Channel::Depolarizing2q>(&channel.channel)) {
    return pair->a < n && pair->b < n && pair->a != pair->b;
  }
  return std::visit(
      [n](const auto& c) -> bool {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Channel::Depolarizing2q>) {
          return true;
        } else {
          return c.qubit < n;
        }
      },
      channel.channel);
}

// The checks a model passes before it is simulated; a failure names the
// group, readout pair or op at fault as a BadGate index.
std::optional<SvError> model_fault(const noise::DeviceNoise& model) {
  const std::uint64_t n = model.qubits.size();
  const std::size_t ops = model.ops.size();
  // Group k acts before op k, and one last group acts after the final op, so 3 ops allow groups 0
  // to 3. A fifth group is reported as index 4, the first one out of place.
  if (model.channels.size() > ops + 1) return SvError::bad_gate(ops + 1);
  // Fewer readout pairs than qubits is accepted; density_run leaves the outcomes of qubits without
  // a pair as they are.
  if (model.readout.size() > n) return SvError::bad_gate(n);
  for (std::size_t k = 0; k < model.channels.size(); ++k) {
    for (const Channel& channel : model.channels[k]) {
      if (!channel_fits(channel, n)) return SvError::bad_gate(k);
    }
  }
  for (std::size_t k = 0; k < model.readout.size(); ++k) {
    const auto [p01, p10] = model.readout[k];
    if (!(p01 >= 0.0 && p01 <= 1.0 && p10 >= 0.0 && p10 <= 1.0)) return SvError::bad_gate(k);
  }
  for (std::size_t i = 0; i < ops; ++i) {
    auto fits = zuverur_sv::StateVector::check(static_cast<std::uint32_t>(n), model.ops[i], i);
    if (!fits.ok()) return fits.error();
  }
  return std::nullopt;
}

// An observable's letters on the simulated qubits; a letter on a qubit the
// model does not place (none the form lets through) is left out.
std::vector<std::pair<std::uint32_t, char>> moved_letters(const catalog::Observable& observable,
                                                          const std::vector<std::uint32_t>& map) {
  std::vector<std::pair<std::uint32_t, char>> letters;
  letters.reserve(observable.factors.size());
  for (const auto& [qubit, letter] : observable.factors) {
    if (qubit < map.size()) letters.emplace_back(map[qubit], letter);
  }
  return letters;
}

// The value is written as given and not multiplied here: density_run passes it with the
// coefficient already applied.
Json expectation_json(const catalog::Observable& observable, double value) {
  Json entry = Json::object();
  entry["observable"] = observable.label;
  entry["coefficient"] = run::number(observable.coefficient);
  entry["value"] = run::number(value);
  return entry;
}

std::string model_sentence(const noise::DeviceNoise& model) {
  return std::string(json::string_member(model.summary, "model").value_or(""));
}

Json ideal_json(const Result<Distribution>& ideal, const Distribution& answered, std::string_view note) {
  Json out = Json::object();
  // The answered distribution and the note go unused in this case, which is why density_run may
  // hand over an empty distribution when the ideal one failed.
  if (!ideal.ok()) {
    out["computed"] = false;
    out["why"] = ideal.error().message;
    return out;
  }
  const auto [spread, fidelity] = distance(answered, ideal.value());
  out["computed"] = true;
  out["total_variation_distance"] = run::number(spread);
  out["hellinger_fidelity"] = run::number(fidelity);
  out["note"] = std::string(note);
  return out;
}

Status density_run(const Prepared& run, const Result<Distribution>& ideal, Json& result) {
  const noise::DeviceNoise& model = run.noise;
  const catalog::Request& form = run.form;
  // Comes before the qubit count is narrowed to 32 bits and before 2^n is used as a size below.
  if (model.qubits.size() > zuverur_noisy::kMaxQubits) return SvError::too_large().to_error();
  if (const auto fault = model_fault(model)) return fault->to_error();
  const auto n = static_cast<std::uint32_t>(model.qubits.size());
  const std::size_t ops = model.ops.size();
  std::vector<gates::Gate> list;
  list.reserve(2 * ops + model.channel_count);
  // The density matrix is held as a state vector of 2n qubits, so an op is applied as two gates:
  // itself, and its conjugate for the other half. A channel becomes one superoperator. The loop
  // runs one step past the last op to pick up the group that acts after it.
  for (std::size_t i = 0; i <= ops; ++i) {
    if (i < model.channels.size()) {
      for (const Channel& channel : model.channels[i]) {
        // A channel of zero strength is the identity, so leaving it out changes nothing and saves
        // a gate.
        if (channel_weight(channel) > 0.0) {
          list.push_back(zuverur_noisy::superoperator(n, zuverur_noisy::kraus_list(channel)));
        }
      }
    }
    if (i < ops) {
      list.push_back(model.ops[i]);
      list.push_back(zuverur_noisy::conj(model.ops[i], n));
    }
  }
  auto zero = zuverur_sv::StateVector::zero(2 * n);
  if (!zero.ok()) return zero.error().to_error();
  zuverur_noisy::DensityMatrix rho{std::move(zero).value(), n};
  if (auto ran = rho.state.run_scheduled(list, kTargetFusionWidth); !ran.ok()) return ran.error().to_error();

  Json accuracy = Json::object();
  accuracy["class"] = "exact";
  accuracy["note"] = "the noisy state under the target's noise model, exactly: " + model_sentence(model) +
                     "; counts are seeded samples of its distribution, each bit misread by its qubit's assignment "
                     "errors; expectation values are of the state before the measurement, with no readout error";
  result["accuracy"] = std::move(accuracy);

  const std::uint64_t dim = std::uint64_t{1} << n;
  std::vector<double> p(dim);
  // The diagonal holds the outcome probabilities: with n = 2, outcome 3 is entry 3 * 4 + 3 = 15. A
  // density matrix is Hermitian, so the real part is enough.
  for (std::uint64_t i = 0; i < dim; ++i) p[i] = rho.state.re[i * dim + i];
  const std::size_t misread = std::min<std::size_t>(n, model.readout.size());
  for (std::size_t k = 0; k < misread; ++k) {
    // p01 is the chance that a 0 is read as 1, and p10 the reverse. With a = 0.9, b = 0.1, p01 =
    // 0.02 and p10 = 0.05 the pair becomes 0.887 and 0.113, and its sum stays 1.
    const auto [p01, p10] = model.readout[k];
    if (p01 == 0.0 && p10 == 0.0) continue;
    // Qubit k sits at bit n - 1 - k of the outcome index, so qubit 0 is the highest bit: with n =
    // 3 its mask is 4.
    const std::uint64_t m = std::uint64_t{1} << (n - 1 - k);
    for (std::uint64_t c = 0; c < dim; ++c) {
      // Handles each pair of outcomes that differ in this bit once, from its lower member. Both
      // values are copied first, because both entries are overwritten.
      if ((c & m) != 0) continue;
      const double a = p[c];
      const double b = p[c + m];
      p[c] = (1.0 - p01) * a + p10 * b;
      p[c + m] = p01 * a + (1.0 - p10) * b;
    }
  }
  if (form.shots > 0) {
    // p already includes the misreads, so the samples need no readout step of their own.
    const std::vector<std::uint64_t> drawn = run::sample_distribution(p, form.shots, form.seed);
    run::Tally tally;
    // The draws come sorted, so each outcome word is read once per run of it.
    for (std::size_t i = 0; i < drawn.size();) {
      std::size_t j = i;
      while (j < drawn.size() && drawn[j] == drawn[i]) ++j;
      tally[reads(run, drawn[i], n)] += j - i;
      i = j;
    }
    run::merge(result, run::counts(std::move(tally)));
  }
  if (!form.observables.empty()) {
    Json entries = Json::array();
    for (const catalog::Observable& observable : form.observables) {
      // The term carries coefficient 1 and the observable's own is applied to the result. The
      // readout step changed only the copy p, so rho still describes the state before the
      // measurement.
      const zuverur_noisy::PauliTerm term{1.0, moved_letters(observable, model.map)};
      entries.push_back(expectation_json(observable, observable.coefficient * rho.expectation(term)));
    }
    result["expectations"] = std::move(entries);
  }
  // The comparison uses the whole distribution p and not the drawn counts, so it carries no
  // sampling spread and is made even when shots is 0.
  Distribution noisy;
  if (ideal.ok()) {
    for (std::uint64_t c = 0; c < dim; ++c) {
      if (p[c] > 0.0) noisy[reads(run, c, n)] += p[c];
    }
  }
  result["ideal"] = ideal_json(ideal, noisy,
                               "the noisy distribution over the classical bits, exactly, against the circuit's ideal "
                               "one by the bit-exact state vector: how far the target's noise moves the answer");
  return success();
}

// How many trajectory states the job's memory holds at once, from 1 to 16.
std::size_t live_states(std::uint64_t memory_bytes, std::uint32_t n) {
  // A plan at or below the reserve leaves 0; a plain unsigned subtraction would wrap round to a
  // huge number.
  const std::uint64_t left = memory_bytes > kTrajectoryReserve ? memory_bytes - kTrajectoryReserve : 0;
  // Twice one state's 16.5 × 2^n bytes, kept whole; eight states' worth
  // under 16 qubits, where a tree's branches are cheap to keep.
  unsigned __int128 twice_one = static_cast<unsigned __int128>(33) << std::min<std::uint32_t>(n, 40);
  if (n < 16) twice_one *= 8;
  // With a plan of 1 GiB and n = 24, 768 MiB is left; doubled that is 1536 MiB, against 33 * 2^24
  // bytes = 528 MiB, so two states fit.
  const unsigned __int128 fit = (static_cast<unsigned __int128>(left) * 2) / twice_one;
  // Even when the division leaves nothing the answer is 1, so branching is never asked to work
  // with zero states.
  if (fit == 0) return 1;
  return static_cast<std::size_t>(std::min<unsigned __int128>(fit, kMostLiveStates));
}

Status trajectory_run(const Prepared& run, const catalog::Plan& plan, const Result<Distribution>& ideal,
                      Json& result) {
  const noise::DeviceNoise& model = run.noise;
  const catalog::Request& form = run.form;
  const auto n = static_cast<std::uint32_t>(model.qubits.size());
  const std::uint64_t trajectories = catalog::trajectory_count(form);
  const std::size_t states = live_states(plan.memory_bytes, n);
  const std::size_t threads = std::min(std::max<std::size_t>(zuverur_sv::processor_count(), 1), kMostTrajectoryThreads);
  std::vector<zuverur_noisy::Observable> observables;
  observables.reserve(form.observables.size());
  for (const catalog::Observable& observable : form.observables) {
    // Here the coefficient goes into the term itself, unlike in density_run, so the estimates and
    // their standard errors are written below without scaling.
    observables.push_back({zuverur_noisy::PauliTerm{observable.coefficient, moved_letters(observable, model.map)}});
  }
  if (const auto fault = model_fault(model)) return fault->to_error();

  using zuverur_noisy::TrajectoryOp;
  std::vector<TrajectoryOp> events;
  events.reserve(model.ops.size() + model.channel_count);
  // The same interleaving as in density_run: group i, then op i, with the last group after the
  // final op. A gate event carries only its index, so branching must be given the same model.ops
  // in the same order.
  for (std::size_t i = 0; i <= model.ops.size(); ++i) {
    if (i < model.channels.size()) {
      for (const Channel& channel : model.channels[i]) {
        if (!(channel_weight(channel) > 0.0)) continue;
        std::visit([&events](const auto& c) { events.push_back(TrajectoryOp{c}); }, channel.channel);
      }
    }
    if (i < model.ops.size()) events.push_back(TrajectoryOp{TrajectoryOp::Gate{i}});
  }
  zuverur_noisy::ReadoutModel readout{zuverur_noisy::ReadoutModel::PerQubit{model.readout}};
  auto ran = zuverur_noisy::branching(model.ops, n, std::move(events), std::move(readout), observables, trajectories,
                                      form.seed, states, threads);
  if (!ran.ok()) return ran.error().to_error();
  const zuverur_noisy::BranchingRun& walked = ran.value();

  Json accuracy = Json::object();
  accuracy["class"] = "estimate";
  accuracy["trajectories"] = trajectories;
  accuracy["histories"] = walked.histories;
  accuracy["gate_applications"] = walked.gate_applications;
  accuracy["note"] = "each shot an independent noisy trajectory in law under the target's noise model: " +
                     model_sentence(model) +
                     "; each bit misread by its qubit's assignment errors; expectation values are means over the "
                     "trajectories with their standard errors, of the state before the measurement";
  result["accuracy"] = std::move(accuracy);

  if (!form.observables.empty()) {
    Json entries = Json::array();
    // Bounds the loop by both lists, so that a shorter list of estimates is not read past its end.
    const std::size_t k = std::min(form.observables.size(), walked.estimates.size());
    for (std::size_t i = 0; i < k; ++i) {
      Json entry = expectation_json(form.observables[i], walked.estimates[i].value);
      entry["stderr"] = run::number(walked.estimates[i].standard_error);
      entries.push_back(std::move(entry));
    }
    result["expectations"] = std::move(entries);
  }
  for (std::string& sentence : catalog::trajectory_notes(form)) run::note(result, std::move(sentence));
  // Without shots the result gets no counts, shots or ideal entry; density_run still sets its
  // ideal entry in that case.
  if (form.shots == 0) return success();
  run::Tally tally;
  for (const auto& [outcome, count] : walked.counts) tally[reads(run, outcome, n)] += count;
  Distribution sampled;
  for (const auto& [bits, count] : tally) {
    // The divisor is the number of trajectories, as each counted shot is one of them: 250 of 1000
    // gives 0.25. This has to be done before the tally is moved away below.
    sampled[bits] = static_cast<double>(count) / static_cast<double>(trajectories);
  }
  run::merge(result, run::counts(std::move(tally)));
  // Set after the merge, so this number stands over any that the merged counts bring.
  result["shots"] = trajectories;
  result["ideal"] = ideal_json(ideal, sampled,
                               "the sampled counts over the classical bits against the circuit's ideal distribution "
                               "by the bit-exact state vector: the target's noise and the shots' own spread together");
  return success();
}

}  // namespace

// Differs from run_request only in how the job is prepared; a request that cannot be prepared ends
// here, before any simulation.
Result<Json> run(const Json& request, const catalog::Plan& plan) {
  KIV_TRY(const Prepared prepared, prepare(request));
  return run_prepared(prepared, plan);
}

Result<Json> run_request(const catalog::JobRequest& request, const catalog::Plan& plan) {
  KIV_TRY(const Prepared prepared, prepare_request(request));
  return run_prepared(prepared, plan);
}

Result<Json> run_prepared(const Prepared& prepared, const catalog::Plan& plan) {
  const qasm::Program& program = prepared.form.program;
  Json result = Json::object();
  result["method"] = plan.method;
  result["qubits"] = program.qubit_count;
  result["gates"] = static_cast<std::uint64_t>(program.ops.size());
  const bool density = plan.method == "density_matrix";
  // Checked before the ideal distribution is computed, so a plan with another method is refused
  // without simulating anything.
  if (!density && plan.method != "trajectories") {
    return Error{"a run on a target runs on density_matrix or trajectories, not " + plan.method};
  }
  // Kept as a Result and not unwrapped: a program without an ideal distribution, say one of 21
  // qubits, still gets its noisy run, and the reason is written into the result.
  const Result<Distribution> ideal = target_ideal(program);
  KIV_CHECK(density ? density_run(prepared, ideal, result) : trajectory_run(prepared, plan, ideal, result));
  result["target"] = target_json(prepared);
  return result;
}

}  // namespace kiv_zuverur::engine::targets::job
