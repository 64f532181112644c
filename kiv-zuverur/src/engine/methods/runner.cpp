/*
 * Turns a job request and its plan into one job-result document. run_request_in picks one of three
 * roads: a method that reads its own program, a device target, or the main road, where the
 * request's form is read and run_form_in calls the registry's method. For built-in methods,
 * run_builtin then dispatches by name, sending programs with mid-circuit steps to the dynamic walk
 * instead. Each simulation adds its members to the shared Json document, and finish closes each
 * successful road with the contract check, verdict, stamp and component list. Errors travel back
 * as Status or Result, so a failed run returns no document.
 */
#include "engine/methods/runner.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/request/job_request.hpp"
#include "engine/methods/cutrank.hpp"
#include "engine/methods/density.hpp"
#include "engine/run/dynamic.hpp"
#include "engine/fabric/fabric.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "engine/methods/mps.hpp"
#include "engine/methods/pauli.hpp"
#include "engine/request/contract.hpp"
#include "engine/refusal.hpp"
#include "engine/methods/trajectories.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/schema.hpp"
#include "engine/methods/stabilizer.hpp"
#include "engine/methods/stabilizer_rank.hpp"
#include "engine/methods/tensor_network.hpp"
#include "engine/targets/job.hpp"
#include "engine/verdict/verdict.hpp"
#include "engine/judge/entry.hpp"
#include "json.hpp"
#include "pool.hpp"
#include "qasm/dyadic.hpp"
#include "numeric/quantum.hpp"
#include "splitmix.hpp"
#include "text.hpp"
#include "zuverur_sv/zuverur_sv.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::engine::run {

// ---- the built-in methods ----

namespace {

using qasm::Program;

void write_counts(Json& document, Tally tally) { merge(document, counts(std::move(tally))); }

// The basis index a requested amplitude names when qubit q is bit `place(q)`.
std::uint64_t amplitude_index(std::string_view bits, bool big_endian) {
  const std::size_t n = bits.size();
  std::uint64_t index = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (bits[j] != '1') continue;
    // Character j is qubit n-1-j.
    const std::size_t qubit = n - 1 - j;
    // For "100", character 0 is qubit 2: big endian puts it at place 0 and gives index 1, little
    // endian at place 2 and gives index 4. The flag must match the layout of the state being read:
    // statevector passes true, exact passes false, in line with the place function each uses for
    // its counts.
    const std::size_t place = big_endian ? n - 1 - qubit : qubit;
    index |= std::uint64_t{1} << place;
  }
  return index;
}

// Where the job's request places its run on the fabric: as the request was
// read once, or, for a job made without that reading, as its request says.
Result<fabric::Ask> fabric_placement(const registry::Job& job) {
  // run_form_in sets job.read, so jobs from the main road take this branch; the line below serves
  // a job built elsewhere, and one with no request at all is asked with an empty Json.
  if (job.read != nullptr) return job.read->fabric();
  return fabric::asked(job.request != nullptr ? *job.request : Json());
}

// Runs the program on one of two engines, then reads counts, expectation values and amplitudes
// from the final state. A program with at least one whole operation runs as steps on a single
// state made here; otherwise its gates become matrices and go through the fabric, which also
// returns a report. The "fabric" member therefore appears for the second kind alone.
Status statevector(const catalog::Request& form, const registry::Job& job, Json& document) {
  const Program& program = form.program;
  const std::uint32_t n = program.qubit_count;
  const std::uint64_t width = fabric::fusion(form.options);
  const bool whole = std::any_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); });
  zuverur_sv::StateVector state;
  std::optional<Json> report;
  if (whole) {
    auto zero = zuverur_sv::StateVector::zero(n);
    if (!zero) return zero.error().to_error();
    state = std::move(zero).value();
    KIV_TRY(const std::vector<zuverur_sv::SvOp> steps, Program::sv_ops(program.ops));
    auto ran = state.run_ops(steps, width);
    if (!ran) return ran.error().to_error();
  } else {
    KIV_TRY(const std::vector<gates::Gate> gates, program.matrices());
    KIV_TRY(const fabric::Ask ask, fabric_placement(job));
    KIV_TRY(fabric::Run run, fabric::statevector(ask, n, gates, width, fabric::widest_of(form)));
    state = std::move(run.state);
    report = std::move(run.report);
  }
  Json accuracy = Json::object();
  accuracy["class"] = "exact";
  accuracy["fusion"] = width;
  document["accuracy"] = std::move(accuracy);
  if (report) document["fabric"] = std::move(*report);
  if (form.shots > 0) {
    // Shots are grouped by basis index first, so the bitstring is built once per distinct index
    // and not once per shot. The tally then adds with +=, because two indices can give the same
    // bitstring when they differ in a qubit the program does not measure.
    std::map<std::uint64_t, std::uint64_t> by_index;
    for (std::uint64_t index : state.sample(form.shots, form.seed)) ++by_index[index];
    const auto place = qasm::place_big_endian(n);
    Tally tally;
    for (const auto& [index, count] : by_index) tally[program.bitstring(index, place)] += count;
    write_counts(document, std::move(tally));
  }
  if (!form.observables.empty()) document["expectations"] = expectation_entries(form.observables, state);
  if (!form.amplitudes.empty()) {
    Json list = Json::array();
    for (const std::string& bits : form.amplitudes) {
      // The state is laid out big endian, as with place_big_endian above; passing false here would
      // return the amplitude of the bit-reversed string.
      const std::uint64_t i = amplitude_index(bits, true);
      list.push_back(amplitude_entry(bits, state.re[i], state.im[i]));
    }
    document["amplitudes"] = std::move(list);
  }
  return success();
}

// ⟨ψ|P|ψ⟩ on the fixed-point state, summed exactly and rounded once. The
// sums are integers, so the shares they are split into over the pool's
// threads never change them.
double exact_expectation(const quantum::StateVector& state, const catalog::Observable& o, const pool::Pool& pool) {
  // P sends basis state k to k ^ xmask, with the sign (-1)^popcount(k & zmask) and a factor i for
  // each Y, since Y = iXZ. That is why a Y sets both masks and is counted in y, while the factor
  // i^y is left out of the loop and applied once at the end.
  std::uint64_t xmask = 0, zmask = 0, y = 0;
  for (const auto& [q, letter] : o.factors) {
    const std::uint64_t bit = std::uint64_t{1} << q;
    if (letter == 'X') {
      xmask |= bit;
    } else if (letter == 'Y') {
      xmask |= bit;
      zmask |= bit;
      ++y;
    } else if (letter == 'Z') {
      zmask |= bit;
    }
  }
  const auto& a = state.amplitudes;
  const auto sums = pool.split(a.size(), pool.divide(a.size()).parts, [&](std::size_t first, std::size_t end) {
    __int128 real = 0, imag = 0;
    for (std::uint64_t k = first; k < end; ++k) {
      const std::uint64_t f = k ^ xmask;
      // The parts are widened to 128 bits before multiplying, so products and running sums are
      // both formed at that width. The two lines below are the real and imaginary parts of a[k]
      // times the conjugate of a[f].
      const __int128 rk = a[k].re, ik = a[k].im, rf = a[f].re, imf = a[f].im;
      __int128 re_part = rk * rf + ik * imf;
      __int128 im_part = ik * rf - rk * imf;
      if ((std::popcount(k & zmask) & 1) != 0) {
        re_part = -re_part;
        im_part = -im_part;
      }
      real += re_part;
      imag += im_part;
    }
    return std::pair<__int128, __int128>{real, imag};
  });
  __int128 real = 0, imag = 0;
  for (const auto& [r, i] : sums) {
    real += r;
    imag += i;
  }
  __int128 sum = 0;
  // Takes the real part of i^y * (real + i*imag). For (|0> + i|1>)/√2 and a single Y, k = 0 and k
  // = 1 each add -1/2 to imag after the sign flip, so imag is -1, y is 1, and -imag gives the
  // expected +1.
  switch (y % 4) {
    case 0: sum = real; break;
    case 1: sum = -imag; break;
    case 2: sum = -real; break;
    default: sum = imag; break;
  }
  // Amplitudes carry a scale of 2^30, so a product of two carries 2^60, which this factor removes.
  // The conversion to double is the one rounding step.
  return static_cast<double>(sum) * 0x1.0p-60;
}

// Lowers the program to dyadic form, simulates it in fixed point and reads the answers from that
// state. The lowering report feeds the accuracy member together with the error bound, so the
// lowered program and its report must come from the same call. The state hash is written whether
// or not shots, observables or amplitudes were asked for.
Status exact(const catalog::Request& form, Json& document) {
  const Program& program = form.program;
  KIV_TRY(auto lowered, program.dyadic_with_report());
  const std::size_t threads = zuverur_sv::processor_count();
  auto simulated = lowered.first.simulate_from(threads);
  if (!simulated) return simulated.error().to_error();
  // A reference into `simulated`, which must stay alive until the last amplitude has been read.
  const quantum::StateVector& state = simulated.value();
  document["accuracy"] = exact_accuracy(lowered.second, exact_error_bound(lowered.first, lowered.second));
  document["state_hash"] = hex(state.statevector_hash());
  if (form.shots > 0) {
    Tally tally;
    for (const auto& [index, count] : state.sample_outcomes(form.seed, form.shots, threads)) {
      tally[program.bitstring(index, qasm::place_little_endian)] += count;
    }
    write_counts(document, std::move(tally));
  }
  if (!form.observables.empty()) {
    Json list = Json::array();
    // One pool serves all the observables, so threads are not set up again for each. The list is
    // appended to by the outer loop, one observable after another; the parallel work stays inside
    // exact_expectation.
    pool::scoped(threads, [&](pool::Pool pool) {
      for (const catalog::Observable& o : form.observables) {
        list.push_back(expectation_entry(o, o.coefficient * exact_expectation(state, o, pool)));
      }
    });
    document["expectations"] = std::move(list);
  }
  if (!form.amplitudes.empty()) {
    Json list = Json::array();
    for (const std::string& bits : form.amplitudes) {
      const quantum::Amplitude& a = state.amplitudes[amplitude_index(bits, false)];
      // 1073741824 is 2^30, the fixed-point scale: a stored part of 536870912 comes out as 0.5.
      list.push_back(amplitude_entry(bits, static_cast<double>(a.re) / 1073741824.0, static_cast<double>(a.im) / 1073741824.0));
    }
    document["amplitudes"] = std::move(list);
  }
  return success();
}

// The tableau of the program's Clifford gates. The gates are let go of as
// soon as it holds them: the shots and their tally need the room.
Result<zuverur_tableau::Tableau> clifford_tableau(const Program& program) {
  KIV_TRY(const std::vector<zuverur_tableau::Clifford> gates, Program::clifford(program.ops));
  return zuverur_tableau::Tableau::run(program.qubit_count, gates).to_result();
}

// Builds one tableau and answers from it without holding amplitudes. A job with noise leaves at
// once for noisy_stabilizer, which writes its own members. Expectation values are worked out
// before the first write, so an observable that fails leaves the document as it was.
Status stabilizer(const catalog::Request& form, Json& document) {
  if (form.noise) return noisy_stabilizer(form, document);
  const Program& program = form.program;
  KIV_TRY(const zuverur_tableau::Tableau tableau, clifford_tableau(program));
  std::vector<Json> expectations;
  for (const catalog::Observable& o : form.observables) {
    auto e = tableau.expectation(o.factors);
    if (!e) return e.error().to_error();
    // A Pauli product on a stabilizer state has expectation -1, 0 or +1, so the observable's
    // coefficient sets the size of the reported value.
    expectations.push_back(expectation_entry(o, static_cast<double>(e.value()) * o.coefficient));
  }
  Json accuracy = Json::object();
  accuracy["class"] = "exact";
  document["accuracy"] = std::move(accuracy);
  if (form.shots > 0) {
    const zuverur_tableau::Support support = tableau.support();
    std::vector<std::uint32_t> measured;
    measured.reserve(program.pairs.size());
    // The sampler is given the first member of each measurement pair, in the program's pair order;
    // PackedTally is built from the same program, so the sampled keys and the tally must keep that
    // order in common.
    for (const auto& pair : program.pairs) measured.push_back(pair.first);
    PackedTally tally(program);
    // Outcomes arrive in blocks of packed keys and are tallied as they come, so the shots are
    // never gathered here into one list.
    support.sampler(measured).stream(form.shots, form.seed, sampling_threads(),
                                     [&](const zuverur_tableau::KeyBlock& b) { tally_block(tally, b); });
    merge(document, std::move(tally).members());
    document["outcome_dimension"] = static_cast<std::uint64_t>(support.basis.size());
  }
  if (!form.observables.empty()) document["expectations"] = Json(std::move(expectations));
  return success();
}

// The states the dense walk may hold at once: what the memory bound leaves
// after 256 MiB and 24 bytes per shot, at 16.5 bytes per amplitude.
std::uint64_t dense_states(std::uint64_t memory, std::uint64_t shots, std::uint32_t n) {
  // The subtraction is done in signed 128 bits, so a bound smaller than the reserve goes negative
  // and is caught below; in unsigned 64 bits it would wrap to a huge allowance.
  const __int128 available = static_cast<__int128>(memory) - (static_cast<__int128>(shots) * 24 + 268435456);
  // The cap keeps the shift below well inside 128 bits. Above 40 qubits the answer is the one for
  // 40, where a single state already counts as 16.5 TiB.
  const std::uint32_t m = std::min<std::uint32_t>(n, 40);
  const unsigned __int128 one = (static_cast<unsigned __int128>(16) << m);
  const unsigned __int128 state = one + one / 32;
  if (available <= 0) return 1;
  // With 1 GiB, 1000 shots and 20 qubits, 805282368 bytes are left and a state takes 17301504,
  // which gives 46 states. The result is never below 1, even when nothing is left, so the walk can
  // hold at least the state it is working on.
  const unsigned __int128 states = static_cast<unsigned __int128>(available) / state;
  if (states < 1) return 1;
  return states > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(states);
}

// The walk's two answers on one engine: the counts when the job has shots, the
// expectation values when it names observables.
struct Walked {
  // Each member stays empty when its question was not asked, and dynamic_road leaves out the
  // matching document members.
  std::optional<dynamic::Sampled> sampled;
  std::optional<dynamic::Weighed> weighed;
};

// Answers both questions from one engine type. It dereferences program.steps, so the program must
// have them; run_builtin tests that before it takes this road. A job with neither shots nor
// observables comes back with both answers empty.
template <dynamic::Engine E>
Result<Walked> walk_program(const catalog::Request& form, E engine, std::uint64_t states) {
  const Program& program = form.program;
  const std::vector<qasm::Instr>& steps = *program.steps;
  Walked out;
  if (form.shots > 0) {
    dynamic::Walk walk{&steps, program.bit_count, form.seed, states};
    dynamic::Sampled sampled;
    // The walk starts at step 0 with all classical bits false. The engine is passed on here and
    // moved from in the observables block below, so sampling has to stay first.
    KIV_CHECK(walk.sample(0, engine, std::vector<bool>(dynamic::width(steps, program.bit_count), false), form.shots,
                          sampled));
    // The peak belongs to the walk, not to the sampled result, so it is copied over once the walk
    // has finished.
    sampled.states_at_once = walk.peak;
    out.sampled = std::move(sampled);
  }
  if (!form.observables.empty()) {
    std::vector<dynamic::Observable> terms;
    terms.reserve(form.observables.size());
    for (const catalog::Observable& o : form.observables) terms.push_back(o.factors);
    // The stabilizer overload takes no limit on states, so for that engine `states` bounds the
    // sampling alone. The choice has to be made at compile time because the two calls differ in
    // their arguments.
    if constexpr (std::is_same_v<E, dynamic::Stabilizer>) {
      KIV_TRY(out.weighed, dynamic::expectations(steps, program.ops, program.bit_count, std::move(engine), terms));
    } else {
      KIV_TRY(out.weighed,
              dynamic::expectations(steps, program.ops, program.bit_count, std::move(engine), terms, states));
    }
  }
  return out;
}

// Chooses the engine from plan.method, not from the name run_builtin was called with. Only
// stabilizer and statevector have a walk; another method returns an error, even one that runs
// programs without mid-circuit steps.
Result<Walked> walk_on_plan(const catalog::Request& form, const catalog::Plan& plan) {
  const Program& program = form.program;
  if (plan.method == "stabilizer") {
    KIV_TRY(dynamic::Stabilizer engine, dynamic::Stabilizer::make(program));
    return walk_program(form, std::move(engine), dynamic::kStabilizerLimit);
  }
  if (plan.method == "statevector") {
    const std::uint64_t states = dense_states(plan.memory_bytes, form.shots, program.qubit_count);
    const bool whole =
        std::any_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); });
    // The same split as in statevector: whole operations need the engine that applies operations,
    // other programs the one made for gates. Both get the same limit on states.
    if (whole) {
      KIV_TRY(dynamic::DenseOps engine, dynamic::DenseOps::make(program));
      return walk_program(form, std::move(engine), states);
    }
    KIV_TRY(dynamic::Dense engine, dynamic::Dense::make(program));
    return walk_program(form, std::move(engine), states);
  }
  return Error{plan.method + " does not run programs that measure in the middle"};
}

// Runs the walk and writes what it found. The walk and the conversion of the weighed values can
// both fail, and both come before the first write, so on error the document is unchanged.
Status dynamic_road(const catalog::Request& form, const catalog::Plan& plan, Json& document) {
  const std::vector<qasm::Instr>& steps = *form.program.steps;
  KIV_TRY(const Walked walked, walk_on_plan(form, plan));
  const std::optional<dynamic::Sampled>& sampled = walked.sampled;
  const std::optional<dynamic::Weighed>& weighed = walked.weighed;
  std::optional<Json> entries;
  if (weighed) {
    KIV_TRY(entries, weighed_entries(form.observables, weighed->values));
  }
  Json accuracy = Json::object();
  accuracy["class"] = "exact";
  accuracy["note"] =
      "counts: the shots split at each mid-circuit measurement and reset as independent shots would, so they have the "
      "law of independent runs; expectation values: the exact mixture over every branch of non-zero probability, of "
      "the state before the final measurements";
  document["accuracy"] = std::move(accuracy);
  if (sampled) {
    Tally tally(sampled->counts.begin(), sampled->counts.end());
    write_counts(document, std::move(tally));
  }
  if (entries) document["expectations"] = std::move(*entries);
  std::uint64_t measures = 0;
  for (const qasm::Instr& step : steps) {
    // Counts the steps as they stand in the program, once each: a program with 2 measures and 1
    // reset reports 3, whatever the number of shots or branches.
    if (std::holds_alternative<qasm::instr::Measure>(step) || std::holds_alternative<qasm::instr::Reset>(step)) ++measures;
  }
  Json dyn = Json::object();
  dyn["measurements_and_resets"] = measures;
  if (sampled) {
    dyn["branches_run"] = sampled->branches_run;
    dyn["states_at_once"] = sampled->states_at_once;
  }
  if (weighed) dyn["branches_weighed"] = weighed->branches;
  document["dynamic"] = std::move(dyn);
  return success();
}

}  // namespace

namespace {

// pauli and tensor_network plan within "memory_gb", held to the job's own
// memory: a larger one ran within the job's, which is said.
void memory_held(const catalog::Request& form, const catalog::Plan& plan, Json& result) {
  const std::optional<std::uint64_t> asked = form.options.memory_gb;
  // The multiplication saturates because a huge request would otherwise wrap: 2^34 GB times 2^30
  // is 2^64, which would become 0 and pass as small. A request equal to the plan's memory gets no
  // note; 16 GB asked against a plan of 8 GiB does.
  if (!asked || catalog::saturating_mul(*asked, std::uint64_t{1} << 30) <= plan.memory_bytes) return;
  note(result, "options.memory_gb " + std::to_string(*asked) + " is more than this job's memory: " +
                   text::mib(plan.memory_bytes) + " used");
}

}  // namespace

Status run_builtin(std::string_view method, const registry::Job& job, const catalog::Plan& plan, Json& result) {
  KIV_TRY(const catalog::Request* read, job.request_form());
  const catalog::Request& form = *read;
  // This test comes before the names, so a program with steps never reaches the single-state
  // methods below; dynamic_road decides by the plan which engine can take it.
  if (form.program.steps) return dynamic_road(form, plan, result);
  if (method == "statevector") return statevector(form, job, result);
  if (method == "statevector_single") return Error{"this build has no GPU state vector"};
  if (method == "exact") return exact(form, result);
  if (method == "stabilizer") return stabilizer(form, result);
  if (method == "density_matrix") return density_matrix(job, form, result);
  if (method == "trajectories") return trajectories(form, plan, result);
  if (method == "stabilizer_rank") return stabilizer_rank(form, result);
  if (method == "cutrank") return cutrank(form, plan, result);
  if (method == "mps") return mps(form, plan, job.stop, result);
  if (method == "tensor_network") {
    // The memory note is added after the method has succeeded, so a failed run returns its error
    // without it. The pauli branch keeps the same order.
    KIV_CHECK(tensor_network(form, plan, job.stop, result, nullptr, priced_elsewhere(job)));
    memory_held(form, plan, result);
    return success();
  }
  if (method == "cutrank_single") return Error{"this build has no GPU cut-rank table"};
  if (method == "pauli") {
    KIV_TRY(const fabric::Ask ask, fabric_placement(job));
    KIV_CHECK(pauli(form, ask, plan, job.stop, result));
    memory_held(form, plan, result);
    return success();
  }
  return Error{"unknown method " + std::string(method)};
}

namespace {

using registry::ComponentKind;
using registry::Entry;

bool built_in(const Entry& entry) { return entry.identity.origin == registry::Origin::BuiltIn; }

// The method a request names that reads its own program, if any.
const Entry* reading_itself(const registry::Registry& reg, const catalog::JobRequest& request) {
  const auto& name = request.method();
  // Null covers three cases alike: no method named, a name the registry does not know, and a
  // method that leaves the reading to the runner. Callers take null as "go on with the usual
  // roads".
  if (!name) return nullptr;
  const Entry* entry = reg.identity(ComponentKind::Method, *name);
  if (entry == nullptr || entry->method() == nullptr || !entry->method()->reads_program()) return nullptr;
  return entry;
}

std::string accuracy_class(const Json& document) {
  if (const Json* accuracy = json::member(document, "accuracy")) {
    if (const auto c = json::string_member(*accuracy, "class")) return std::string(*c);
  }
  // A missing accuracy or class becomes an empty string, which finish still holds against the
  // contract and quotes in its refusal.
  return "";
}

// Every component that took part, in a fixed order; written only when one of
// them is not built in.
void components(const registry::Registry& reg, const catalog::JobRequest& request, Json& document) {
  std::vector<const Entry*> gathered;
  const auto format = request.source_format();
  if (const Entry* fe = reg.identity(ComponentKind::FrontEnd, format ? *format : "qasm")) gathered.push_back(fe);
  for (const std::string& name : request.compile_passes()) {
    const Entry* pass = reg.identity(ComponentKind::Pass, name);
    // A pass named twice is listed once, at its first place. The test compares entry addresses,
    // which works because the pointers come from the one registry.
    if (pass != nullptr && std::find(gathered.begin(), gathered.end(), pass) == gathered.end()) {
      gathered.push_back(pass);
    }
  }
  // A noise model that cannot be read adds no channels here and raises no error; this step only
  // describes a run that has already succeeded.
  if (const Result<catalog::Noise>& noise = request.noise(reg); noise.ok()) {
    for (const catalog::Use& use : noise->uses) {
      if (use.position < reg.channels.size()) gathered.push_back(&reg.channels[use.position]);
    }
  }
  // The method is taken from the document, not from the request, so it is listed even when the
  // request named none and the plan chose it.
  if (const auto method = json::string_member(document, "method")) {
    if (const Entry* m = reg.identity(ComponentKind::Method, *method)) gathered.push_back(m);
  }
  // True for an empty list as well, so a document with nothing gathered gets no "components"
  // member.
  if (std::all_of(gathered.begin(), gathered.end(), [](const Entry* e) { return built_in(*e); })) return;
  Json list = Json::array();
  for (const Entry* e : gathered) list.push_back(e->identity.to_json());
  document["components"] = std::move(list);
}

// What every road ends with: the contract's class, the verdict, the stamp
// and the components.
Result<Json> finish(const registry::Registry& reg, const catalog::JobRequest& request, const catalog::Plan& plan,
                    Json document) {
  // The contract comes first because it can refuse the whole result: on an error here the document
  // is dropped before a verdict is worked out.
  if (!request.contract().ok()) return request.contract().error();
  const std::optional<planner::Contract>& contract = request.contract().value();
  if (contract && contract->exactness) {
    const std::string cls = accuracy_class(document);
    if (!planner::meets(*contract->exactness, cls)) {
      const auto method = json::string_member(document, "method");
      return Error{refusal::tag("the method " + std::string(method ? *method : "?") + " gave a result of class " +
                                    text::quoted(cls) + ", and the contract wants " + *contract->exactness +
                                    ": nothing it gave is returned",
                                "J072")};
    }
  }
  // No verdict is added for a method that reads its own program. For the others, a verdict that
  // fails turns the whole run into an error. The object tests guard against a document that is not
  // a JSON object, to which members cannot be added.
  if (request.is_object() && request.verdict_asked() && reading_itself(reg, request) == nullptr) {
    KIV_TRY(Json v, verdict::of_run_in(request, document, plan.memory_bytes));
    if (document.is_object()) document["verdict"] = std::move(v);
  }
  schema::stamp_as(document, "kiv.zuverur.job-result/1");
  if (document.is_object()) components(reg, request, document);
  return document;
}

Result<Json> main_road(const registry::Registry& reg, const catalog::JobRequest& request, const catalog::Plan& plan,
                       std::optional<Json>& noted, const std::atomic<bool>* stop) {
  // `whole` asks the reader to keep whole operations. It is true for statevector, follows the
  // request for exact and is false for the rest; a planner that reads with another value does not
  // share its form with this run.
  bool whole = plan.method == "statevector";
  if (plan.method == "exact") whole = request.controls_whole();
  // Reading a request is a function of the request and of `whole` alone: a
  // planning that read it the same way has left the form in the request.
  const catalog::FormRead& read = request.form(reg, whole);
  if (!read.ok()) return read.error();
  // Copied before the method runs, so the caller has the notes even when the run then fails. A
  // form that could not be read leaves `noted` untouched.
  noted = read->first.passes;
  return run_form_in(reg, request, plan, read->first, read->second, stop);
}

}  // namespace

Result<Json> run_form(const registry::Registry& reg, const Json& request, const catalog::Plan& plan,
                      const catalog::Request& form, std::span<const catalog::Use> uses) {
  const catalog::JobRequest typed(request);
  return run_form_in(reg, typed, plan, form, uses);
}

// Writes the members common to all methods, lets the method add its own, then applies mitigation
// and closes with finish. The order matters: mitigation reads the counts the method wrote, and
// finish judges the accuracy class it reported.
Result<Json> run_form_in(const registry::Registry& reg, const catalog::JobRequest& request, const catalog::Plan& plan,
                         const catalog::Request& form, std::span<const catalog::Use> uses,
                         const std::atomic<bool>* stop) {
  const Started started = Started::now();
  Json document = Json::object();
  reserve_members(document, kResultMemberRoom);
  const qasm::Program& program = form.program;
  document["method"] = plan.method;
  document["qubits"] = program.qubit_count;
  document["gates"] = static_cast<std::uint64_t>(program.ops.size());
  if (std::any_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); })) {
    // With whole operations, "gates" gives the standard gates they stand for and "operations" the
    // steps as written: 5 operations worth 300 gates report 300 and 5. The cap of 2^53 - 1 is the
    // limit up to which a JSON reader using doubles keeps each whole number exact.
    constexpr std::uint64_t kMost = (std::uint64_t{1} << 53) - 1;
    const unsigned __int128 standard = qasm::Program::standard_gates(program.ops);
    document["gates"] = standard >= kMost ? kMost : static_cast<std::uint64_t>(standard);
    document["operations"] = static_cast<std::uint64_t>(program.ops.size());
  }
  if (form.compiled) document["compiled"] = *form.compiled;
  if (form.repaired) document["repaired"] = *form.repaired;
  const Entry* entry = reg.identity(ComponentKind::Method, plan.method);
  if (entry == nullptr || entry->method() == nullptr) return Error{"unknown method " + plan.method};
  const registry::Method& method = *entry->method();
  registry::Job job = registry::Job::create(reg, request.as_sent(), plan.memory_bytes, form, uses);
  // fabric_placement uses this pointer to take the placement from the request already read. The
  // job borrows both the request and the stop flag, so they must outlive the method's run.
  job.read = &request;
  job.stop = stop;
  const Entry* again = reg.identity(ComponentKind::Method, method.name());
  std::optional<Json> before;
  // The copy is made only when the method's own name is not registered as a built-in. contract()
  // then gets the document from before and after the run, along with the classes the method
  // declares; built-ins skip both the copy and the check.
  if (again == nullptr || !built_in(*again)) before = document;
  KIV_CHECK(method.run(job, plan, document));
  if (before) KIV_CHECK(contract(method.name(), method.classes(), *before, document));
  // Programs with steps skip this block. Options are read before the noise test, so bad options
  // are reported first. The counts are looked up in the document, which is why this stands after
  // method.run.
  if (!program.steps && form.mitigate) {
    KIV_TRY(const mitigate::Options options, mitigate::Options::read(*form.mitigate, form.seed));
    if (!form.noise) return Error{"mitigation needs the job's noise"};
    auto mitigated = mitigate::run(program, *form.noise, form.observables, options, json::member(document, "counts"));
    if (!mitigated.ok()) return Error{refusal::tag(std::move(mitigated).error(), "J008")};
    document["mitigation"] = std::move(mitigated).value();
  }
  carried(form, plan, document);
  // Stamped before finish, so the work on the verdict falls outside it.
  started.stamp(document);
  return finish(reg, request, plan, std::move(document));
}

Result<Json> run_noting(const Json& request, const catalog::Plan& plan, std::optional<Json>& noted) {
  // The typed request lives for this call alone, so a form read through it is not shared with an
  // earlier planning; run_request takes the caller's own object for that.
  const catalog::JobRequest typed(request);
  return run_request_in(registry::builtins(), typed, plan, noted);
}

Result<Json> run_request(const catalog::JobRequest& request, const catalog::Plan& plan, std::optional<Json>& noted,
                         const std::atomic<bool>* stop) {
  return run_request_in(registry::builtins(), request, plan, noted, stop);
}

Result<Json> run_in(const registry::Registry& reg, const Json& request, const catalog::Plan& plan,
                    std::optional<Json>& noted) {
  const catalog::JobRequest typed(request);
  return run_request_in(reg, typed, plan, noted);
}

Result<Json> run_request_in(const registry::Registry& reg, const catalog::JobRequest& request,
                            const catalog::Plan& plan, std::optional<Json>& noted, const std::atomic<bool>* stop) {
  if (const Entry* entry = reading_itself(reg, request)) {
    const registry::Job job = registry::Job::reading_itself(reg, request.as_sent(), plan.memory_bytes);
    // Starts as a bare Json, without the method, qubit and gate members of the main road, since no
    // form has been read to fill them. What the document holds before finish is up to the method.
    Json document;
    KIV_CHECK(entry->method()->run(job, plan, document));
    return finish(reg, request, plan, std::move(document));
  }
  if (request.has_target()) {
    // Refused before the target runs, so no device work is spent on a job that cannot be answered.
    if (request.has_mitigate()) {
      return Error{refusal::tag(
          "mitigate: a device target's noise is the device's own; mitigation runs under the job's \"noise\" model",
          "J008")};
    }
    KIV_TRY(Json document, targets::job::run_request(request, plan));
    // The target's run read the form the same way, so its reading is there.
    if (const catalog::FormRead& read = request.form(registry::builtins(), false); read.ok()) {
      passed_over(read->first, document);
    }
    return finish(reg, request, plan, std::move(document));
  }
  return main_road(reg, request, plan, noted, stop);
}

}  // namespace kiv_zuverur::engine::run

namespace kiv_zuverur::engine::registry {

// The notes from compiling are dropped here; a caller that wants them uses run_in with its own
// `noted`.
Result<Json> Registry::run(const Json& request, const catalog::Plan& plan) const {
  std::optional<Json> noted;
  return run::run_in(*this, request, plan, noted);
}

}  // namespace kiv_zuverur::engine::registry
