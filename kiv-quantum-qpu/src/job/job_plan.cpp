/*
 * Turns a job request into a `Plan` or an error, working in one pass through `plan_with`. The
 * request is read first, then the provider's details choose between two compile paths: placement
 * on the described device, or `compile_for` with a stated reason. Either path verifies the program
 * before handing it back with a placement block. The price and the plan JSON are built from that
 * program, and `Plan::quote` later reads that same JSON back, so the JSON has to be filled before
 * `weigh` runs. `weigh` is reached just for requests with a contract, and can still end planning
 * after the plan is otherwise complete.
 */
#include "job_plan.hpp"

#include <algorithm>
#include <vector>

#include "base/overloaded.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/targets/importer.hpp"
#include "engine/targets/placement.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "text.hpp"
#include "zuverur_toolchain/compile.hpp"

namespace kiv_zuverur_qpu::job {

namespace {

namespace native = kiv_zuverur::zuverur_toolchain::native;
namespace targets = kiv_zuverur::engine::targets;
namespace planner = kiv_zuverur::engine::planner;

using PlanResult = kiv_zuverur::Result<Plan, JobError>;

// A prefix: the reason for not using the description is appended directly, so the trailing colon
// and space are part of the sentence shown under "chosen".
constexpr std::string_view kOwnLayout = "the compiler's own layout, the fewest swaps: ";
// `named_compiled` writes this claim without testing it. It holds because both compile paths call
// `verify` and return an error when that fails; a program from elsewhere would need the same check
// first.
constexpr std::string_view kChecked =
    "the compiled program's final state equals the circuit's, each logical qubit on the physical qubit it ends on, by "
    "the bit-exact simulator here; nothing has been sent";

// Wraps the message as it stands. Errors that come back from provider calls go through
// `target.fail` instead.
JobError failed(std::string message) { return JobError{JobError::Failed{std::move(message)}}; }

QpuError compile_error(native::NativeError error) { return QpuError{QpuError::Compile{std::move(error)}}; }

// Feeds the "two_qubit_gates" count, which `Plan::quote` also passes to the planner. A gate type
// missing from this list is counted as a single-qubit one without any error, so a new two-qubit
// alternative of `NativeGate` has to be added here.
bool two_qubit(const native::NativeGate& gate) {
  return std::holds_alternative<native::Cz>(gate) || std::holds_alternative<native::Move>(gate) ||
         std::holds_alternative<native::Zz>(gate) || std::holds_alternative<native::Xx>(gate);
}

Json places(const std::vector<native::Place>& layout) {
  Json list = Json::array();
  for (const native::Place place : layout) list.push_back(place);
  return list;
}

// Whether the description states any error: a gate error above 0, a T1 or
// T2 time, or a readout error above 0.
bool states_errors(const targets::Target& target) {
  // An error that is stated as exactly 0 counts the same as one left out, so a description full of
  // zeros ends up in the compiler's own layout.
  const bool gate_errors = std::any_of(target.gates.begin(), target.gates.end(),
                                       [](const targets::GateAt& g) { return g.error && *g.error > 0; });
  const bool qubit_errors = std::any_of(target.qubits.begin(), target.qubits.end(), [](const targets::Qubit& q) {
    return q.t1_us || q.t2_us || (q.readout && (q.readout->p01 > 0 || q.readout->p10 > 0));
  });
  return gate_errors || qubit_errors;
}

// Reduces the measurement pairs to an ascending list without repeats. Sorting comes first because
// `std::unique` drops equal neighbours only: pairs on qubits 2, 0, 2 become 0, 2, 2 and then 0, 2.
std::vector<std::uint32_t> measured_qubits(const Request& request) {
  std::vector<std::uint32_t> qubits;
  for (const auto& [qubit, bit] : request.program.pairs) qubits.push_back(qubit);
  std::sort(qubits.begin(), qubits.end());
  qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
  return qubits;
}

// The program placed on the provider's description, checked; or, when the
// description cannot be used, the compiler's own layout and why.
QpuResult<Compiled> compile_on_description(const Device& device, const Details& details, const Request& request) {
  auto imported = targets::importer::import(details.device, "provider-describe");
  if (!imported.ok()) {
    // A description that does not import is no error for the job: the program is compiled without
    // it, and the importer's message is kept in the reason so the person can see why.
    return compile_for(device, request,
                       std::string(kOwnLayout) + "the description does not read as a device target (" +
                           imported.error().message + ")");
  }
  if (!states_errors(*imported)) {
    return compile_for(device, request, std::string(kOwnLayout) + "the description states no errors");
  }
  const std::vector<std::uint32_t> measured = measured_qubits(request);
  auto placed = targets::layout::place(request.circuit, measured, *imported);
  if (!placed.ok()) return compile_for(device, request, std::string(kOwnLayout) + placed.error().message);
  // A placement can succeed and still be unusable here: it may carry no native entries, or be
  // written in a gate family other than the device's. Both cases fall back rather than fail.
  if (placed->native.entries.empty() || placed->program.basis != device.basis) {
    return compile_for(device, request, std::string(kOwnLayout) + "the description's gates are not the device's");
  }
  // The coupling map passed here is the device's, not the imported description's, so a placement
  // using a pair the device lacks is caught even if the description lists it. Unlike the earlier
  // steps, a failure here ends planning and does not fall back.
  auto verified = placed->program.verify(request.circuit.gates, device.coupling);
  if (!verified.ok()) return compile_error(std::move(verified).error());
  // The block is built while `placed` is still whole; the return below moves its program out.
  Json placement = targets::layout::placement_json(*placed);
  placement["target"] = imported->hash();
  placement["target_is"] = "BLAKE3 of the description read as a device target (kiv.zuverur.target/1), in its RFC 8785 text";
  return Compiled{std::move(placed->program), std::move(placement)};
}

// The contract's verdict on this provider: its statement, or the message
// that ends planning.
kiv_zuverur::Result<Json, JobError> weigh(const Target& target, const Plan& plan, const Json& request) {
  // The planner is given a single provider quote, so the outcome is either this provider or one of
  // the engine's own routes.
  planner::PlanningHost host;
  planner::Quote quote = plan.quote(target.name);
  // The quote joins the provider's texts into its own sentences.
  quote.money = redact_json(quote.money, target.secrets);
  host.quotes.push_back(std::move(quote));
  host.job_bytes = target.memory_bytes;
  auto choice = planner::decide(kiv_zuverur::engine::registry::builtins(), request, host);
  if (!choice.ok()) return target.fail(choice.error().message);
  Json statement = std::move(choice->statement);
  // No provider in the choice means a local route won. That is reported as an error, since this
  // function plans provider jobs and does not run the cheaper route itself.
  if (!choice->provider) {
    const auto chosen = kiv_zuverur::json::string_member(statement, "choice");
    return failed("this job's contract is met here by " + std::string(chosen.value_or("")) + ", not by " + target.name +
                  ": the planner chose the cheaper route, and nothing was sent");
  }
  // The result this job would have, so that the planner's verifier judges
  // its reasoning before anything is sent.
  Json provisional = Json::object();
  provisional["method"] = "provider";
  provisional["provider"] = Json{{"name", target.name}};
  provisional["shots"] = plan.request.shots;
  provisional["counts_source"] = "shots";
  provisional["execution"] = Json::object();
  // This is a copy, so the "kept" member added further down stays out of the statement that is
  // returned and shown.
  provisional["planner"] = statement;
  // Stands for a shadow run that has not happened. The code is replaced below when the statement's
  // own shadow names no route.
  provisional["shadow"] = Json{{"ran", false}, {"code", "failed"}, {"why", "not yet run"}};
  const Json& routes = kiv_zuverur::json::member_or_null(statement, "routes");
  if (routes.is_array()) {
    const std::string own = "provider:" + target.name;
    // Finds this provider's own entry, for example "provider:b" for a target named b, and copies
    // the facts the planner recorded there. Members the route lacks are left out rather than set
    // to null, and the search stops at the first match.
    for (const Json& route : routes) {
      if (kiv_zuverur::json::string_member(route, "route") != own) continue;
      for (const char* name : {"device", "provenance"}) {
        if (const Json* value = kiv_zuverur::json::member(route, name)) provisional["provider"][name] = *value;
      }
      const Json* money = kiv_zuverur::json::member(kiv_zuverur::json::member_or_null(route, "price"), "money");
      if (money != nullptr && money->is_object()) {
        // Written twice below, once beside the estimate and once inside it. It becomes null if the
        // money block has no "free" member.
        const Json free = kiv_zuverur::json::member_or_null(*money, "free");
        Json estimate = Json{{"free", free}};
        for (const char* name : {"amount", "currency", "unit", "at_least"}) {
          if (const Json* value = kiv_zuverur::json::member(*money, name)) estimate[name] = *value;
        }
        provisional["cost"] = Json{{"free", free}, {"estimate", std::move(estimate)}};
      }
      break;
    }
  }
  const Json& shadow = kiv_zuverur::json::member_or_null(statement, "shadow");
  if (!shadow.is_object() || kiv_zuverur::json::member_or_null(shadow, "route").is_null()) {
    provisional["shadow"]["code"] = kiv_zuverur::json::member_or_null(shadow, "code");
  }
  provisional["planner"]["kept"] = Json::object();
  // `finish` has to come before `check`, which looks at the completed provisional result.
  planner::finish(request, provisional, false, 0);
  std::vector<std::string> codes = planner::check(request, provisional);
  // Only the finished run can settle the class and what was kept.
  std::erase_if(codes, [](const std::string& code) { return code == "contract_class" || code == "planner_kept"; });
  if (!codes.empty()) {
    std::string joined;
    // The separator is added before a code when something is already there, so two codes a and b
    // read "a, b" and a lone code has no comma.
    for (const std::string& code : codes) joined += (joined.empty() ? "" : ", ") + code;
    return failed("internal: nothing was sent: this host's verifier would refuse its reasoning (" + joined + ")");
  }
  return statement;
}

}  // namespace

Json named_compiled(const NativeProgram& program, const std::optional<QubitNames>& names) {
  std::string qasm3 = program.qasm3();
  Json block = Json::object();
  block["basis"] = std::string(native::family_name(program.basis).value_or(""));
  // The digest is taken from the local string before it is moved into "qasm3" below. Swapping the
  // two steps would hash a moved-from string, and the digest would no longer match the text beside
  // it.
  block["program"] = hex(kiv_zuverur::hash::blake3(qasm3));
  block["hash"] = "BLAKE3 of the program's OpenQASM 3 text, qasm3";
  block["qasm3"] = std::move(qasm3);
  block["native_gates"] = program.gates.size();
  block["two_qubit_gates"] = std::count_if(program.gates.begin(), program.gates.end(), two_qubit);
  block["swaps"] = program.swaps;
  block["layout"] = places(program.layout);
  block["final_layout"] = places(program.final_layout);
  block["checked"] = kChecked;
  // Without names the key is absent, not null. With them, the qubit numbers become strings because
  // JSON object keys must be: qubit 3 is listed under "3".
  if (names) {
    Json named = Json::object();
    for (const auto& [qubit, name] : *names) named[std::to_string(qubit)] = name;
    block["qubit_names"] = std::move(named);
  }
  return block;
}

// Both the direct choice and the fallbacks of `compile_on_description` end here. The placement
// block holds nothing but `reason`, so a quote for such a plan carries no "expected_success".
QpuResult<Compiled> compile_for(const Device& device, const Request& request, std::string reason) {
  auto compiled = native::compile(request.circuit, device.basis, device.coupling);
  if (!compiled.ok()) return compile_error(std::move(compiled).error());
  auto verified = compiled->verify(request.circuit.gates, device.coupling);
  if (!verified.ok()) return compile_error(std::move(verified).error());
  return Compiled{std::move(compiled).value(), Json{{"chosen", std::move(reason)}}};
}

kiv_zuverur::engine::planner::Quote Plan::quote(std::string_view provider) const {
  planner::Quote quote;
  quote.name = std::string(provider);
  quote.device = device.name;
  quote.provenance = provenance_text(device.provenance);
  // Three cases decide the money. A failed estimate is unknown and not free, even if the billing
  // says free. With no estimate at all, the billing speaks. A given estimate wins over the
  // billing, and its own `free` wins over an amount: free with "3.00" yields just {"free":true}.
  // Each branch sets "free", which the code below reads with `at`, and that throws on a missing
  // key.
  Json money = std::visit(
      Overloaded{
          [](const Estimated::Failed& f) {
            return Json{{"free", false}, {"unknown", "the provider's estimate failed: " + f.text}};
          },
          [&](const Estimated::None&) {
            return std::visit(
                Overloaded{
                    [](const Billing::Free&) { return Json{{"free", true}}; },
                    [](const Billing::PerUnit& b) {
                      return Json{{"free", false},
                                  {"unknown", "the provider gives no estimate; it bills " + b.price + " " + b.currency +
                                                  " a " + b.unit}};
                    },
                    [](const Billing::NoPrice&) {
                      return Json{{"free", false},
                                  {"unknown", "the provider states that it sets no price, and gives no estimate"}};
                    },
                    [](const Billing::Unknown& b) { return Json{{"free", false}, {"unknown", b.note}}; },
                },
                details.billing.value);
          },
          [](const Estimate& e) {
            if (e.free) return Json{{"free", true}};
            if (!e.amount) return Json{{"free", false}, {"unknown", "the provider's estimate states no amount"}};
            Json stated = Json{{"free", false}, {"amount", *e.amount}, {"currency", e.currency.value_or("")}};
            if (e.unit) stated["unit"] = *e.unit;
            if (e.at_least) stated["at_least"] = true;
            return stated;
          },
      },
      estimate.value);
  // Time counts as stated as soon as the estimate holds a value, whatever the value is; infinity
  // passes through too.
  if (const auto* e = std::get_if<Estimate>(&estimate.value); e != nullptr && e->seconds) {
    quote.time_stated = true;
    quote.seconds = *e->seconds;
  }
  const bool free_money = money.at("free") == true;
  // Lists what this route cannot account for. Energy and decoder are in it every time; the others
  // depend on the plan. An estimate of 1.20 USD without seconds, with no execution block and no
  // cancelling, gives time, energy, mitigation, decoder, cancel, charged: the amount is known, but
  // what is finally charged is not.
  std::vector<std::string>& unwatched = quote.leaves_out;
  if (!quote.time_stated) unwatched.emplace_back("time");
  if (!free_money && !money.contains("amount")) unwatched.emplace_back("amount");
  unwatched.emplace_back("energy");
  const Json* mitigation = execution ? kiv_zuverur::json::member(*execution, "mitigation") : nullptr;
  // Mitigation is left off the list only when the execution block says "off" or "none" outright.
  // Silence, or another value, counts as unwatched.
  if (!(mitigation != nullptr && (*mitigation == "off" || *mitigation == "none"))) unwatched.emplace_back("mitigation");
  unwatched.emplace_back("decoder");
  if (!can_cancel) unwatched.emplace_back("cancel");
  if (!free_money) unwatched.emplace_back("charged");
  quote.money = std::move(money);

  // Reads the counts back from the plan JSON instead of recounting the gates. If the block is
  // missing, the three counts become null and the quote is still made.
  const Json& compile = kiv_zuverur::json::member_or_null(kiv_zuverur::json::member_or_null(json, "plan"), "compile");
  Json summary = Json::object();
  summary["shots"] = request.shots;
  for (const char* name : {"native_gates", "two_qubit_gates", "swaps"}) {
    summary[name] = kiv_zuverur::json::member_or_null(compile, name);
  }
  if (const Json* success = kiv_zuverur::json::member(placement, "expected_success");
      success != nullptr && success->is_number()) {
    summary["expected_success"] = *success;
  }
  quote.program = std::move(summary);
  const Json& approximate = kiv_zuverur::json::member_or_null(details.device, "approximate");
  // The comparison needs the JSON boolean true; the string "true" does not count. A device whose
  // provenance is silicon is not marked approximate, whatever its description says.
  quote.approximate = approximate == true && !std::holds_alternative<kiv_zuverur::zuverur_fabric::Silicon>(device.provenance);
  return quote;
}

// The order of the steps matters: each one uses what the earlier ones stored in `plan`, and the
// first failure returns at once. The exception is the estimate, whose failure is kept in the plan
// as an unknown price.
kiv_zuverur::Result<Plan, JobError> plan_with(const Target& target, const QpuSampler& sampler, const Json& request) {
  auto read = kiv_zuverur::engine::provider::read_named(request, target.name);
  if (!read.ok()) return target.fail(read.error().message);
  // Checked before the provider is asked for anything, so a job meant for another provider causes
  // no calls to this one. A job that names no provider has been given this target's name by the
  // read above.
  if (read->provider != target.name) {
    return failed("the job names the provider " + kiv_zuverur::text::quoted(read->provider) + ", and this is " +
                  kiv_zuverur::text::quoted(target.name));
  }
  Provider& provider = *sampler.provider;
  auto details = provider.details();
  if (!details.ok()) return target.fail(details.error());

  Plan plan;
  plan.request = std::move(read).value();
  plan.device = sampler.device;
  plan.details = std::move(details).value();
  auto compiled = compile_on_description(plan.device, plan.details, plan.request);
  if (!compiled.ok()) return target.fail(compiled.error());
  plan.compiled = std::move(compiled->program);
  plan.placement = std::move(compiled->placement);

  auto names = provider.qubit_names(plan.compiled);
  if (!names.ok()) return target.fail(names.error());
  plan.qubit_names = std::move(names).value();

  plan.estimate = Estimated::of(target, provider.estimate(plan.compiled, plan.request.shots));
  Price price = priced(plan.estimate, plan.details.billing);
  plan.free = price.free;
  // Sentences joined from the provider's texts may spell a credential that
  // no text of theirs held alone.
  plan.cost = target.redact(price.cost);
  price.confirmation = target.redact(price.confirmation);

  // Keys are added in the order in which the person sees them, and a test compares that order.
  Json object = Json::object();
  object["dry_run"] = true;
  object["provider"] = provider_json(target, plan.device, plan.details);
  object["calibration"] = plan.details.calibration ? Json(*plan.details.calibration) : Json(nullptr);
  object["billing"] = billing_json(plan.details);
  object["plan"] = Json{{"method", "provider"},
                        {"qubits", plan.request.program.qubit_count},
                        {"shots", plan.request.shots},
                        {"compile", named_compiled(plan.compiled, plan.qubit_names)},
                        {"placement", plan.placement}};
  object["estimate"] = estimate_json(plan.estimate);
  object["free"] = plan.free;
  object["confirm"] = std::move(price.confirmation);
  plan.json = std::move(object);

  // `Plan::quote` reads the execution block and `can_cancel`, so both are set before `weigh`
  // below. Set later, they would make the quote list mitigation and cancel as unwatched even where
  // the provider settles them.
  auto execution = provider.execution(plan.compiled);
  if (!execution.ok()) return target.fail(execution.error());
  plan.execution = std::move(execution).value();
  plan.can_cancel = provider.can_cancel();
  plan.description = target.description;

  // A contract that is null is treated like one that is absent: nothing is weighed and the plan
  // has no "planner" key.
  if (const Json& contract = kiv_zuverur::json::member_or_null(request, "contract"); !contract.is_null()) {
    auto statement = weigh(target, plan, request);
    if (!statement.ok()) return std::move(statement).error();
    // Copied into the JSON first and moved into `plan.planner` second; the other way round the
    // JSON would receive a moved-from value.
    plan.json["planner"] = statement.value();
    plan.planner = std::move(statement).value();
  }
  return plan;
}

}  // namespace kiv_zuverur_qpu::job
