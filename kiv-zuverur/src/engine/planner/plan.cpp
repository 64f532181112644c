// Method planning: which method runs a job, with how much memory and work,
// and why. A contract goes to the route planner; otherwise the request form
// is read once, one job is made, and the named method (or each method "auto"
// tries, in rank order) is asked for its plan.
#include "engine/planner/plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/catalog/catalog.hpp"
#include "engine/request/form.hpp"
#include "engine/request/job_request.hpp"
#include "engine/fabric/fabric.hpp"
#include "engine/planner/decide.hpp"
#include "engine/planner/planner.hpp"
#include "engine/pulse/pulse.hpp"
#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/targets/job.hpp"
#include "engine/verdict/verdict.hpp"
#include "engine/verdict/distribution.hpp"
#include "engine/request/sampled.hpp"
#include "engine/checks/equiv.hpp"
#include "json.hpp"
#include "numeric/repro.hpp"
#include "text.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"
#include "zuverur_toolchain/native.hpp"
#include "engine/request/bound.hpp"

namespace kiv_zuverur::engine::catalog {

namespace {


// Appends the refusal code to a fresh message; errors that already exist go through refusal::tag
// directly.
Error tagged(std::string message, std::string_view code) { return Error{refusal::tag(std::move(message), code)}; }

using text::joined;

// A channel's probability, or its damping rate.
double target_channel_rate(const zuverur_noisy::Channel& channel) {
  // Amplitude damping is singled out because its rate is named gamma. Any other alternative must
  // have a member p, or this visitor does not compile.
  return std::visit(
      [](const auto& one) -> double {
        if constexpr (std::is_same_v<std::decay_t<decltype(one)>, zuverur_noisy::Channel::AmplitudeDamping>) {
          return one.gamma;
        } else {
          return one.p;
        }
      },
      channel.channel);
}

// The device-target road: density_matrix or trajectories under the derived
// noise of the target, on the physical qubits the program touches.
Result<Plan> target_plan(const targets::job::Prepared& run, std::uint64_t bytes) {
  // Tries the candidates in order and stops at the first that fits, collecting a reason for each
  // one passed over. With "auto" the density matrix therefore wins whenever its memory and work
  // both fit.
  const std::string& method = run.form.method;
  std::vector<std::string> candidates;
  if (method == "auto") {
    candidates = {"density_matrix", "trajectories"};
  } else if (method == "density_matrix" || method == "trajectories") {
    // A named method is the sole candidate, so when it does not fit the job is refused rather than
    // moved to the other one.
    candidates = {method};
  } else {
    return Error{"a run on a target simulates the device's noise: method auto, density_matrix or trajectories, not " +
                 method};
  }
  const targets::noise::DeviceNoise& model = run.noise;
  const std::uint64_t n = model.qubits.size();
  const std::uint64_t g = model.ops.size();
  const std::uint64_t c = model.channel_count;
  // Adds up the rates of all channels as an upper estimate of the chance that a trajectory meets
  // an error. Fifty channels at 0.01 give 0.5; two hundred would give 2, which is no probability,
  // hence the cap at 1 below.
  double p = 0.0;
  for (const auto& group : model.channels) {
    for (const zuverur_noisy::Channel& channel : group) p += target_channel_rate(channel);
  }
  p = std::min(p, 1.0);
  std::vector<std::string> reasons;
  std::optional<Plan> chosen;
  for (const std::string& name : candidates) {
    if (name == "density_matrix") {
      // This check has to come before the shift that computes the entries, since the shift is by
      // twice the qubit count and a count of 32 or more would shift past the width of the integer.
      const std::uint32_t most = density_max_qubits(bytes);
      if (n > most) {
        reasons.push_back("density_matrix: the program touches " + std::to_string(n) +
                          " physical qubits; the density matrix holds at most " + std::to_string(most) +
                          " in a job's memory");
        continue;
      }
      // A density matrix over n qubits has 4^n entries: 3 qubits give 1 << 6 = 64.
      const std::uint64_t entries = std::uint64_t{1} << (2 * n);
      // The device's channels and its readout errors may spread the shots
      // over any basis state.
      const std::uint64_t work =
          saturating_add(saturating_mul(g + c, entries),
                         dense_readings_work(run.form, std::ldexp(1.0, static_cast<int>(n)), 1.0, false));
      // The saturating sums above matter here: a total too large for the integer stays at its
      // maximum and is refused, where a wrapped one could pass as small.
      if (work > kDensityMost) {
        reasons.push_back("density_matrix: " + std::to_string(g + c) + " gates and channels over 4^" +
                          std::to_string(n) + " entries is more than one job may take");
        continue;
      }
      // Memory is 16 bytes an entry, one thirty-second more, and the fixed plan bytes. For 3
      // qubits that is 1024 + 32 + kPlanBytes.
      chosen = try_method(name, static_cast<std::uint32_t>(n), 16 * entries + 16 * entries / 32 + kPlanBytes, work,
                          "density matrix of the " + std::to_string(n) +
                              " physical qubits the program touches, each gate and channel one superoperator pass");
      break;
    }
    // The count is capped before it is sized because a program of any width gets this far; the
    // next test refuses everything above 32 anyway.
    const std::uint64_t v = dense_bytes(static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 40)));
    // Passing this test also guarantees that the job's bytes are at least kPlanBytes, which the
    // subtraction for half the memory below relies on to avoid wrapping round.
    if (n > 32 || v + kPlanBytes > bytes) {
      reasons.push_back("trajectories: the program touches " + std::to_string(n) +
                        " physical qubits; trajectories hold at most " +
                        std::to_string(statevector_max_qubits(bytes)) + " here");
      continue;
    }
    const std::uint64_t count = trajectory_count(run.form);
    // Sizes the states held at once, f * q of them. States under 16 qubits come in groups of
    // eight, larger ones singly, and q is how many groups fit in half the free memory, from 1 to
    // 16. If a group takes 1 MiB, a half of 5 MiB gives q = 5, a half of 100 MiB gives 16, and a
    // half smaller than one group still gives 1.
    const std::uint64_t f = n < 16 ? 8 : 1;
    const std::uint64_t half = (bytes - kPlanBytes) / 2;
    const std::uint64_t q = f * v <= half ? std::min<std::uint64_t>(16, half / (f * v)) : 1;
    // Shots without an error can share one state, so the work counts the expected number of shots
    // with an error plus one: p = 0.2 over 1000 shots gives 201 states rather than 1000.
    const std::uint64_t work =
        trajectories_work(g, static_cast<std::uint32_t>(n), p * static_cast<double>(count) + 1.0, run.form, false);
    if (work > kTrajectoriesMost) {
      reasons.push_back("trajectories: " + trajectories_over_text(g, run.form.observables.size(), count, work));
      continue;
    }
    chosen = try_method(name, static_cast<std::uint32_t>(n), f * q * v + kPlanBytes, work,
                        std::to_string(count) + " noisy trajectories of the " + std::to_string(n) +
                            " physical qubits the program touches, shots that share their errors sharing a state");
    break;
  }
  // Names every candidate's reason, so a caller who asked for "auto" sees why both were passed
  // over.
  if (!chosen) return Error{"no method takes this run on the target: " + joined(reasons, "; ")};
  // Spells the physical qubits as a list, such as [0, 3, 5], for the plan's reason.
  std::string qubits = "[";
  for (std::size_t i = 0; i < model.qubits.size(); ++i) {
    if (i > 0) qubits += ", ";
    qubits += std::to_string(model.qubits[i]);
  }
  qubits += "]";
  // The basis may match no known family, in which case the reason says so instead of failing the
  // plan.
  const std::optional<std::string_view> family = zuverur_toolchain::native::family_name(run.placement.program.basis);
  chosen->why += ", under the noise of the target " + run.target.name + " (calibration " +
                 run.target.calibration.id.value_or("unnamed") + "): the program compiled to " +
                 std::string(family.value_or("an unnamed family")) + " on physical qubits " + qubits + ", " +
                 std::to_string(run.placement.program.swaps) + " swaps, expected success " +
                 text::fixed(repro::exp(run.placement.log_success), 4);
  if (!run.placement.native.exact) chosen->why += "; each gate costed as the target's own, equal up to one-qubit gates";
  // The target's description travels with the plan, beside the sentence added to its reason.
  chosen->target = targets::job::target_json(run);
  return std::move(*chosen);
}

// Steps 8 and 9 of planning: the intents' memory, then the result bound.
// One job for every method asked; a program with a whole gate shares its
// lowered form among them.
registry::Job job_of(const registry::Registry& registry, const JobRequest& request, std::uint64_t bytes,
                     const Request& form, std::span<const Use> uses) {
  // Callers make one job and pass it to each method they ask, so what one method prepares can
  // serve the next.
  registry::Job job = registry::Job::create(registry, request.as_sent(), bytes, form, uses);
  // The shared cell is made only when some operation is a whole gate; other programs have nothing
  // to lower.
  if (std::any_of(form.program.ops.begin(), form.program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); })) {
    job.lowered = registry::Job::lowering_cell();
  }
  return job;
}

// The plan of the method a request names: a refusal with a J code of its
// own keeps it, any other is the named method's [J011].
Result<Plan> plan_named(const registry::Registry& registry, const registry::Job& job, const std::string& name) {
  // Looks the name up in the registry the job was made with, so methods registered there can be
  // named as well as the built-in ones.
  const registry::Entry* entry = registry.identity(registry::ComponentKind::Method, name);
  if (entry == nullptr) return registry.unknown_method(name);
  auto plan = plan_one(*entry->method(), job);
  if (!plan.ok()) {
    // The last code decides. A refusal for noise ends in J061 and is passed on as it is, while the
    // plain refusal for too much memory in plan_one carries no code and becomes J011.
    const std::vector<std::string> codes = refusal::codes_in(plan.error());
    if (!codes.empty() && codes.back()[0] == 'J') return std::move(plan).error();
    return refusal::tag(std::move(plan).error(), "J011");
  }
  return plan;
}

// The plan "auto" chooses: the first method, in the order of the job's case,
// that plans it, its reason saying which it passed over and why; or, when
// none does, the refusal [J012] naming each one's reason.
Result<Plan> plan_auto(const registry::Registry& registry, const registry::Job& job, const Request& form) {
  std::vector<Error> refusals;
  // The case made from the form picks the order, and the first method that plans ends the search;
  // later ones are not asked, even if they would be cheaper.
  for (const registry::Entry* entry : registry.auto_order(auto_case(form))) {
    auto plan = plan_one(*entry->method(), job);
    if (plan.ok()) {
      if (!refusals.empty()) plan->why += "; not " + Error::joined(refusals, "; ").message;
      return plan;
    }
    // The method's name goes in front, because the joined text would otherwise not show whose
    // reason is whose.
    refusals.push_back(Error::wrapped(entry->identity.name + ": ", plan.error()));
  }
  // The reason that decides comes first; each method's own follow it.
  if (form.noise && !form.amplitudes.empty()) {
    refusals.insert(refusals.begin(),
                    Error{"no built-in method that models noise answers amplitudes (a noisy state is a mixture, "
                          "with no amplitude to give): ask for counts or expectation values, or leave out the "
                          "noise"});
  }
  return refusal::tag(Error::wrapped("no method takes this job — ", Error::joined(refusals, "; ")), "J012");
}

// The common end of planning for target runs and ordinary forms. The form supplies the noise and
// width that the intents are sized by, so it must be the one the plan was made for.
Result<Planned> finished(const registry::Registry& registry, const JobRequest& request, const Request& form, Plan plan,
                         std::uint64_t bytes) {
  KIV_TRY(const std::uint64_t need,
          intent_need(registry, request, form.noise.has_value(), form.program.qubit_count, bytes));
  // The larger of the two is kept, not their sum: a plan of 100 bytes with an intent that needs
  // 300 becomes 300. The result bound is computed afterwards and so sees the final figure.
  plan.memory_bytes = std::max(plan.memory_bytes, need);
  const ResultBound bound = result_bound(request, form, plan);
  return Planned{std::move(plan), bound};
}

}  // namespace

bool reads_whole(const Json& request) { return JobRequest(request).reads_whole(); }

// The order of the tests is the precedence. Noise outranks shots, and shots outrank what is asked
// of the state. A form with both observables and amplitudes counts as Amplitudes, and so does one
// with neither.
registry::AutoCase auto_case(const Request& form) {
  if (form.noise) return registry::AutoCase::Noise;
  if (form.shots > 0) return registry::AutoCase::Counts;
  if (form.observables.empty()) return registry::AutoCase::Amplitudes;
  if (form.amplitudes.empty()) return registry::AutoCase::Expectations;
  return registry::AutoCase::Amplitudes;
}

// Asks one method for its plan and holds the answer to rules that do not depend on the method. The
// named, "auto" and fabric roads come through here, so a rule added here applies to all three.
Result<Plan> plan_one(const registry::Method& method, const registry::Job& job) {
  if (job.form == nullptr) return Error::internal("this method reads its own program, and the job was not read");
  const std::string name = method.name();
  // Noise is checked before the method is asked, so a method that does not model it need not look
  // for it in its own plan.
  if (job.form->noise && !method.models_noise()) return tagged(name + " does not model noise", "J061");
  KIV_TRY(Plan plan, method.plan(job));
  // Later steps, such as the nominal rate and the accuracy class, go by the method's name, so a
  // plan that bears another name is refused.
  if (plan.method != name) {
    return tagged("the method " + name + " planned the job for another method, " + plan.method, "J064");
  }
  // Whatever a method's own limits say, a job never takes more than its
  // memory: the run would end the process, or the machine's other work.
  if (plan.memory_bytes > job.memory_bytes) {
    return Error{name + " needs " + std::to_string(plan.memory_bytes) + " bytes for this job, more than the " +
                 std::to_string(job.memory_bytes) + " bytes of a job's memory"};
  }
  // Each channel the program uses is put to the method, and the first one it does not take refuses
  // the job with J061, even though the plan itself succeeded.
  for (const registry::ChannelUse& use : job.uses) {
    const auto taken = method.takes(*use.channel);
    if (!taken.ok()) return refusal::tag(taken.error(), "J061");
  }
  return plan;
}

Result<std::uint64_t> intent_need(const registry::Registry& registry, const Json& request, bool noise,
                                  std::uint32_t qubits, std::uint64_t bytes) {
  const JobRequest typed(request);
  return intent_need(registry, typed, noise, qubits, bytes);
}

// Returns the largest need among the request's intents, or zero when it has none. An intent list
// that cannot be read is an error, not a need of zero.
Result<std::uint64_t> intent_need(const registry::Registry& registry, const JobRequest& request, bool noise,
                                  std::uint32_t qubits, std::uint64_t bytes) {
  if (!request.has_intent()) return std::uint64_t{0};
  const Result<std::vector<Json>>& intents = request.intents();
  if (!intents.ok()) return intents.error();
  std::uint64_t need = 0;
  for (const Json& one : *intents) {
    KIV_TRY(const std::uint64_t bytes_of_one,
            verdict::intent_memory_in(registry, request, noise, qubits, bytes, one));
    // The maximum and not the sum: intents of 200 and 500 bytes need 500.
    need = std::max(need, bytes_of_one);
  }
  return need;
}

Result<Planned> plan_plain_bounded(const registry::Registry& registry, const Json& request, std::uint64_t bytes) {
  const JobRequest typed(request);
  return plan_plain_bounded(registry, typed, bytes);
}

// Chooses among three roads for a request without a contract, and the order matters. A method that
// reads its own program must be caught before the form is read, and a target before the ordinary
// methods are tried.
Result<Planned> plan_plain_bounded(const registry::Registry& registry, const JobRequest& request,
                                   std::uint64_t bytes) {
  // A request that is not an object skips both special roads and goes straight to the form read,
  // whose error is returned.
  if (request.is_object()) {
    // 1. A method that reads its own program plans from the request alone.
    if (const auto& method = request.method()) {
      const std::string& name = *method;
      const registry::Entry* entry = registry.identity(registry::ComponentKind::Method, name);
      // An unknown name is not refused here; it falls through to the later steps, where plan_named
      // answers for it.
      if (entry != nullptr && entry->method()->reads_program()) {
        // The origin is checked as well as the name, so that a method registered from outside as
        // "pulse" is planned by its own code below.
        if (name == "pulse" && entry->identity.origin == registry::Origin::BuiltIn) {
          KIV_TRY(pulse::BoundedPlan bounded, pulse::plan_bound(request, bytes));
          return Planned{std::move(bounded.plan), bounded.sizes};
        }
        // This job is made without a form, which is why it goes to plan_bounded directly: plan_one
        // refuses a job that has none.
        const registry::Job job = registry::Job::reading_itself(registry, request.as_sent(), bytes);
        KIV_TRY(registry::BoundedPlan bounded, entry->method()->plan_bounded(job));
        std::optional<ResultBound> bound;
        // Only the last field comes from the method. Without a bound of its own the plan goes out
        // with none, which differs from a bound of zero.
        if (bounded.bound) bound = ResultBound{0, 0, 0, 0, *bounded.bound};
        return Planned{std::move(bounded.plan), bound};
      }
    }
    // 2. A run on a device target simulates the device's noise.
    if (request.has_target()) {
      // An unreadable fabric is reported before the target is prepared, and the value may be taken
      // only once this test has passed.
      if (!request.fabric().ok()) return request.fabric().error();
      const fabric::Ask& ask = request.fabric().value();
      // Both "auto" and cpu are accepted, since either leaves the simulation on the CPU.
      if (ask.form != fabric::Ask::Form::Auto && ask.form != fabric::Ask::Form::Cpu) {
        return tagged("fabric: a job on a device target runs on the CPU, as the device's simulation; give fabric cpu, "
                      "or leave it out",
                      "J013");
      }
      KIV_TRY(const targets::job::Prepared run, targets::job::prepare_request(request));
      KIV_TRY(Plan plan, target_plan(run, bytes));
      // The form the preparation read, read again only when it was read
      // under another registry.
      const FormRead& reread = request.form(registry, false);
      if (!reread.ok()) return reread.error();
      // The form is needed here for its noise, its width and the result bound; the plan itself
      // came from the prepared run.
      return finished(registry, request, reread->first, std::move(plan), bytes);
    }
  }
  // 3. The request form, read as the method at hand holds controlled gates.
  const bool whole = request.is_object() && request.reads_whole();
  const FormRead& read = request.form(registry, whole);
  if (!read.ok()) return read.error();
  return plan_form(registry, request, bytes, read->first, read->second);
}

Result<Planned> plan_form(const registry::Registry& registry, const Json& request, std::uint64_t bytes,
                          const Request& form, std::span<const Use> uses) {
  const JobRequest typed(request);
  return plan_form(registry, typed, bytes, form, uses);
}

// Plans from a form that has already been read, so a caller holding one need not read it again.
// The form and its channel uses must belong to the same request, since the fabric and the intents
// are still taken from the request.
Result<Planned> plan_form(const registry::Registry& registry, const JobRequest& request, std::uint64_t bytes,
                          const Request& form, std::span<const Use> uses) {
  // 4. One job for every method asked.
  registry::Job job = job_of(registry, request, bytes, form, uses);
  // 5. The placement on the fabric.
  if (!request.fabric().ok()) return request.fabric().error();
  const fabric::Ask& ask = request.fabric().value();
  // 6. The method.
  std::optional<Plan> chosen;
  // A request for a placement other than auto or cpu narrows "auto" to statevector. The usual
  // order could choose a method that cannot be placed there.
  if (form.method == "auto" && ask.form != fabric::Ask::Form::Auto && ask.form != fabric::Ask::Form::Cpu) {
    const registry::Entry* entry = registry.identity(registry::ComponentKind::Method, "statevector");
    if (entry == nullptr) return Error::internal("no statevector method");
    auto plan = plan_one(*entry->method(), job);
    if (!plan.ok()) {
      // The method's own reason is kept inside the message, and J013 marks the refusal as one of
      // placement rather than of method.
      return refusal::tag(Error::wrapped("fabric: only the statevector method is placed on the fabric's members, "
                                         "and it cannot take this job: ",
                                         plan.error()),
                          "J013");
    }
    chosen = std::move(*plan);
  } else if (form.method == "auto") {
    KIV_TRY(Plan plan, plan_auto(registry, job, form));
    chosen = std::move(plan);
  } else {
    // An explicitly named method is planned as asked even with a fabric placement; whether the two
    // go together is left to the admission step below.
    KIV_TRY(Plan plan, plan_named(registry, job, form.method));
    chosen = std::move(plan);
  }
  // 7. The fabric completes the plan for its placement.
  KIV_CHECK(fabric::admit(ask, form, *chosen));
  // This comes after the admission because the memory maximum and the result bound are both
  // computed from the plan as the fabric leaves it.
  return finished(registry, request, form, std::move(*chosen), bytes);
}

// Finds refusals that hold on every computer, without producing a plan. Success means only that no
// such refusal was found: requests whose outcome depends on the host, a contract, a target or an
// outside method return it early, and can still be refused when they are really planned.
Status plan_by_kind(const registry::Registry& registry, const JobRequest& request) {
  if (!request.is_object() || request.has_contract() || request.has_target()) {
    return success();
  }
  const auto& method = request.method();
  // A missing method counts as "auto". The tests below read the method's name only when this is
  // false, so the optional is not read while empty.
  const bool chosen = !method || *method == "auto";
  // A method on a GPU plans by the GPU this computer has, or lacks.
  if (!chosen && (*method == "statevector_single" || *method == "cutrank_single")) return success();
  if (!chosen) {
    const registry::Entry* entry = registry.identity(registry::ComponentKind::Method, *method);
    // An unknown name also returns success here, leaving its refusal to the actual planning.
    if (entry == nullptr || entry->identity.origin != registry::Origin::BuiltIn || entry->method()->reads_program()) {
      return success();
    }
  }
  // "auto" may choose a method registered from outside, whose plans are its
  // own business.
  if (chosen && std::any_of(registry.methods.begin(), registry.methods.end(), [](const registry::Entry& entry) {
        return entry.identity.origin != registry::Origin::BuiltIn;
      })) {
    return success();
  }
  if (!request.fabric().ok()) return request.fabric().error();
  const fabric::Ask::Form placed = request.fabric().value().form;
  // Placement on other members depends on what the host has, so it is left to the actual planning
  // too.
  if (placed != fabric::Ask::Form::Auto && placed != fabric::Ask::Form::Cpu) return success();
  const FormRead& read = request.form(registry, request.reads_whole());
  if (!read.ok()) return read.error();
  // No memory is too little: what is refused is refused on every computer.
  // "auto" tries each method as it would here, so a request none of them
  // takes by its kind, noise and question is refused as it is here.
  const registry::Job job =
      job_of(registry, request, std::numeric_limits<std::uint64_t>::max(), read->first, read->second);
  // Only the refusal matters, so the plan is discarded. With the largest integer as the job's
  // memory, the test in plan_one for too many bytes can never be true, which leaves kind, noise
  // and the question asked as grounds for refusal.
  if (chosen) {
    KIV_CHECK(plan_auto(registry, job, read->first));
  } else {
    KIV_CHECK(plan_named(registry, job, *method));
  }
  return success();
}

Result<Planned> plan_bounded_in(const registry::Registry& registry, const Json& request, std::uint64_t bytes) {
  const JobRequest typed(request);
  return plan_bounded_in(registry, typed, bytes);
}

// The entry point for any request. A contract goes to the route planner and the rest to the plain
// road, so plan_plain_bounded itself does not look for one.
Result<Planned> plan_bounded_in(const registry::Registry& registry, const JobRequest& request, std::uint64_t bytes) {
  if (request.has_contract()) {
    // The host is described by its memory alone, with its first member left empty, so a choice
    // that comes back without a plan is an internal error and not a refusal of the job.
    KIV_TRY(planner::Choice choice, planner::decide(registry, request, planner::PlanningHost{{}, bytes}));
    if (!choice.plan) {
      return Error::internal("the planner chose the provider " + choice.provider.value_or("") + " with none brought");
    }
    // A plan chosen under a contract carries no result bound, so callers must be ready for an
    // empty one.
    return Planned{std::move(*choice.plan), std::nullopt};
  }
  return plan_plain_bounded(registry, request, bytes);
}

// Plans with the built-in methods and drops the result bound; use plan_bounded_in for another
// registry or to keep the bound.
Result<Plan> plan(const Json& request, std::uint64_t job_bytes) {
  KIV_TRY(Planned planned, plan_bounded_in(registry::builtins(), request, job_bytes));
  return std::move(planned.plan);
}

Result<Plan> plan(const JobRequest& request, std::uint64_t job_bytes) {
  KIV_TRY(Planned planned, plan_bounded_in(registry::builtins(), request, job_bytes));
  return std::move(planned.plan);
}

}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::verdict {

Result<std::uint64_t> intent_memory_in(const registry::Registry& registry, const Json& request, bool noise,
                                       std::uint32_t qubits, std::uint64_t job_bytes, const Json& intent) {
  return intent_memory_in(registry, catalog::JobRequest(request), noise, qubits, job_bytes, intent);
}

// Sizes one intent by its kind: sampled, distribution, or else a dense comparison. A zero does not
// always mean that nothing is needed, since it also stands for a need that could not be planned or
// does not fit.
Result<std::uint64_t> intent_memory_in(const registry::Registry& registry, const catalog::JobRequest& request,
                                       bool noise, std::uint32_t qubits, std::uint64_t job_bytes, const Json& intent) {
  std::uint64_t need = 0;
  // A sampled intent is turned into a request of its own and planned in full, under the same
  // registry and memory. This can lead back here if that request carries intents. A request that
  // cannot be planned adds zero instead of failing the outer plan.
  if (intent.is_object() && json::member(intent, "sampled") != nullptr) {
    const std::string_view program = request.qasm().value_or("");
    const auto planned = catalog::plan_bounded_in(registry, sampled_request(intent, request, program), job_bytes);
    need = planned.ok() ? planned->plan.memory_bytes : 0;
  } else if (intent.is_object() && json::member(intent, "distribution") != nullptr) {
    // A noiseless program wider than the limit for an exact vector leaves the need at zero, while
    // a noisy one is sized at any width.
    if (noise || qubits <= kWidestExactVector) need = exact_distribution_bytes(qubits, noise);
  } else {
    // The width is capped, so a wider program is sized as the widest dense comparison and not by
    // its own qubit count.
    need = equiv::dense_bytes(std::min(qubits, equiv::kWidestDense));
  }
  // A need above the job's memory counts as zero, so an intent cannot raise a plan past that
  // memory. With 1000 bytes for the job, a need of 900 is returned as 900 but one of 1200 as 0,
  // and the plan then keeps its own figure.
  return need > job_bytes ? 0 : need;
}

}  // namespace kiv_zuverur::engine::verdict

namespace kiv_zuverur::engine::registry {

// Plans with this registry, so methods registered from outside take part, unlike in catalog::plan,
// which uses the built-in ones. The result bound is dropped.
Result<catalog::Plan> Registry::plan_within(const Json& request, std::uint64_t job_bytes) const {
  KIV_TRY(catalog::Planned planned, catalog::plan_bounded_in(*this, request, job_bytes));
  return std::move(planned.plan);
}

}  // namespace kiv_zuverur::engine::registry
