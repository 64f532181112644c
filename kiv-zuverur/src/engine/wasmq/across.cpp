/*
 * Checks that a run's result agrees with its contract and with itself: fuel, faults, size limits
 * and the transcript digest. across() works out the shared terms once with across_terms(), then
 * hands them to the rules in number order, and each rule appends a sentence to the caller's list
 * for what it finds broken. Rules 22 to 28 run only when fault_of() accepts the result's fault. A
 * number that cannot be read is a breach to some rules and a reason for silence to others, so that
 * choice has to be kept rule by rule.
 */
#include "engine/wasmq/across.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "domain_tags.hpp"
#include "engine/receipt.hpp"
#include "engine/wasmq/envelope.hpp"
#include "engine/wasmq/form.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::wasmq {

namespace {

using Problems = std::vector<std::string>;

constexpr Wide kMostOutcomeBits = 1048576;     // 2^20, the bits a program can measure
constexpr Wide kMostResultBits = 268435456;    // 2^28, the bits of all shots' outcomes
constexpr Wide kMostWork = 4398046511104;      // 2^42, the operations a run may ask of a host
constexpr Wide kMostEnvelope = 134217728;      // 2^27, the bytes of one envelope
constexpr Wide kMostStepsPerShot = 2097152;    // 2^21, the callouts one shot may make
constexpr Wide kPriorCallFuel = 3;             // a prior's lifecycle call beyond its bytes
constexpr std::uint64_t kStackCharge = 788;    // the least a stack_exhausted fault is charged
constexpr std::uint64_t kBadResultCharge = 2;  // the least a bad_result fault is charged

using json::member_or_null;

// Stands in for the fault when there is none, so that AcrossTerms can hold a reference and the
// rules can look up members without testing a pointer. It needs static storage, since the terms
// still refer to it after across_terms() has returned.
const Json kAbsent;

// The fault a result stopped at: only a "fault" object of a result whose
// status says so counts.
const Json* fault_of(const Json& result) {
  const Json& fault = member_or_null(result, "fault");
  return member_or_null(result, "status") == "fault" && fault.is_object() ? &fault : nullptr;
}

// The fuel the lifecycle calls that pass a module's priors take at least.
Wide prior_cost(const Json& module) {
  Wide cost = 0;
  for (const Json& prior : elements(member_or_null(module, "priors"))) {
    // Priors of 10 and 20 bytes cost 13 + 23 = 36.
    cost = add(cost, add(count_or_zero(member_or_null(prior, "bytes")), kPriorCallFuel));
  }
  return cost;
}

// The terms several rules share, fixed once per check.
struct AcrossTerms {
  // The references point into the contract and result given to across_terms(), so the terms must
  // not outlive either of them.
  const Json& contract;
  const Json& result;
  const Json& budgets;  // the contract's run "fuel"
  const Json& fuel;     // the result's fuel report
  const Json& fault;    // null when the result has no fault
  const Json::array_t& modules;
  bool has_fault = false;
  bool in_call = false;
  bool outside = false;  // a fault with a phase that is not "call"
  bool making = false;   // outside, making an instance ("seed" or "init")
  bool job_state = false;
  Wide sets = 0;         // whole sets of instances made
  std::size_t made = 0;  // modules made before a fault outside a call
  Wide bound = 0;        // the least fuel the instances took
};

AcrossTerms across_terms(const Json& contract, const Json& result) {
  const Json& run = member_or_null(contract, "run");
  const Json* fault = fault_of(result);
  AcrossTerms t{contract,
                result,
                member_or_null(run, "fuel"),
                member_or_null(result, "fuel"),
                fault ? *fault : kAbsent,
                elements(member_or_null(contract, "modules"))};
  const Json& phase = member_or_null(t.fault, "phase");
  t.has_fault = fault != nullptr;
  t.in_call = t.has_fault && phase == "call";
  t.outside = t.has_fault && t.fault.contains("phase") && phase != "call";
  t.making = t.outside && (phase == "seed" || phase == "init");
  t.job_state = member_or_null(run, "state") == "job";

  // A fault in a call adds one to shots_run, because that shot's instances had been made before
  // the call began. With 4 shots run and a fault in a call, 5 sets were made, or 1 when the
  // instances are kept for the whole job.
  const Wide whole = add(count_or_zero(member_or_null(result, "shots_run")), t.in_call ? 1 : 0);
  t.sets = t.job_state ? (whole != 0 ? 1 : 0) : whole;
  // Making adds one to every whole set's share, not once.
  Wide per_set = t.making ? 1 : 0;
  for (const Json& module : t.modules) per_set = add(per_set, prior_cost(module));
  if (t.outside) {
    for (std::size_t i = 0; i < t.modules.size(); ++i) {
      if (receipt::same(member_or_null(t.modules[i], "name"), member_or_null(t.fault, "module"))) {
        // A fault in the module at index 2 leaves 2 modules counted in phase "seed" or "prior",
        // but 3 in "init", where that module's own priors count as passed. The first module of
        // that name decides; if none has it, made stays 0.
        t.made = i + (phase == "init" ? 1 : 0);
        break;
      }
    }
  }
  Wide stopped = 0;
  for (std::size_t i = 0; i < t.made; ++i) stopped = add(stopped, prior_cost(t.modules[i]));
  // Say 3 shots ran, the one module has a 10-byte prior, and its "init" then failed. Each whole
  // set takes 1 + 13 = 14, the stopped set 13, so the bound is 3 * 14 + 13 = 55. The fuel of the
  // fault itself is left out here; rule 25 adds it.
  t.bound = add(times(t.sets, per_set), stopped);
  return t;
}

std::string json_text(const Json& value) { return json::dump(value); }

// Tests each callout's fuel totals against its number of calls and its largest call. The call a
// fault stopped is taken out of both the count and the fuel first, so that n and used describe
// only calls that returned.
void rule_20(const AcrossTerms& t, Problems& problems) {
  const Json& entries = member_or_null(t.fuel, "callouts");
  if (!entries.is_object()) return;
  const Json& stopped_callout = member_or_null(t.fault, "callout");
  for (const auto& [name, entry] : entries.items()) {
    const bool stopped = t.in_call && stopped_callout.is_string() && stopped_callout == name;
    const Wide s = stopped ? count_or_zero(member_or_null(t.fault, "fuel")) : 0;
    const auto calls = count(member_or_null(entry, "calls"));
    const auto fuel = count(member_or_null(entry, "fuel"));
    const auto max = count(member_or_null(entry, "max"));
    Wide n = calls.value_or(0);
    if (stopped && n > 0) --n;
    // Guards the subtraction below: fuel smaller than the stopped call's share is reported, not
    // taken below zero.
    const bool fuel_covers = fuel && *fuel >= s;
    const Wide used = fuel_covers ? *fuel - s : 0;
    // Three returned calls with a max of 10 must have used between 3 and 30. A missing calls, fuel
    // or max fails this test as well and is reported by the sentence at the end of the loop.
    if (calls && fuel_covers && max && n <= used && used <= times(n, *max)) {
      // The largest call took M and every other returned call at least 1;
      // that needs the largest call to be one that returned.
      if (s < *max && used + 1 < n + *max) {
        // For 3 returned calls and a max of 10 the least is 10 + 1 + 1 = 12. A used of 11 passes
        // the range test above but gives 11 + 1 < 3 + 10, so it is reported here.
        problems.push_back(
            sentence({"rule 20: callout ", name, "'s ", decimal(n), " calls that returned used ", decimal(used),
                      ", less than its max, ", decimal(*max), ", used by one of them, and 1 for each other"}));
      }
      // Keeps an entry to one sentence: the one below is for numbers outside the range.
      continue;
    }
    const std::string returned = calls ? decimal(n) : json_text(member_or_null(entry, "calls"));
    const std::string spent =
        fuel_covers ? decimal(used) : json_text(member_or_null(entry, "fuel")) + " less the stopped call's";
    problems.push_back(sentence({"rule 20: callout ", name, "'s ", returned, " calls that returned used ", spent,
                                 ", where each uses 1 to its max, ", json_text(member_or_null(entry, "max"))}));
  }
}

void rule_21(const AcrossTerms& t, Problems& problems) {
  const Json& instances = member_or_null(t.fuel, "instances");
  const auto fuel = count(instances);
  // Fuel that cannot be read is a breach too, not a reason to skip the rule.
  if (fuel && *fuel >= t.bound) return;
  problems.push_back(
      sentence({"rule 21: the instances' fuel, ", json_text(instances), ", is less than the ", decimal(t.bound),
                " making ", decimal(t.sets), " whole sets of instances, and the part a fault stopped, took at least"}));
}

// Looks through all callouts with the fault's extern, not just the first: at least one must exist,
// and every one must belong to the module the fault names.
void rule_22(const AcrossTerms& t, Problems& problems) {
  if (!t.in_call) return;
  const Json& callout = member_or_null(t.fault, "callout");
  const Json& module = member_or_null(t.fault, "module");
  bool named = false;
  bool elsewhere = false;
  for (const Json& c : elements(member_or_null(t.contract, "callouts"))) {
    const Json& ext = member_or_null(c, "extern");
    if (!ext.is_string() || ext != callout) continue;
    named = true;
    const auto index = count(member_or_null(c, "module"));
    // The index is tested against the module list before it is used, so a missing or out-of-range
    // one counts as a callout of another module.
    if (!index || *index >= t.modules.size() || !receipt::same(member_or_null(t.modules[*index], "name"), module))
      elsewhere = true;
  }
  if (named && !elsewhere) return;
  problems.push_back(sentence(
      {"rule 22: a call's fault in ", json_text(module), ", not the module of the callout ", json_text(callout)}));
}

void rule_23(const AcrossTerms& t, Problems& problems) {
  if (member_or_null(t.fault, "phase") != "prior") return;
  const Json& module = member_or_null(t.fault, "module");
  for (const Json& m : t.modules) {
    // One module with this name and at least one prior is enough.
    if (receipt::same(member_or_null(m, "name"), module) && !elements(member_or_null(m, "priors")).empty()) return;
  }
  problems.push_back(
      sentence({"rule 23: a fault while a prior is passed, in ", json_text(module), ", which has none"}));
}

void rule_24(const AcrossTerms& t, Problems& problems) {
  if (member_or_null(t.fault, "reason") != "bad_result") return;
  const Json& phase = member_or_null(t.fault, "phase");
  // Only these two phases hand a value over and get one back. A bad_result with no phase at all is
  // reported, since null equals neither.
  if (phase == "call" || phase == "prior") return;
  problems.push_back(
      sentence({"rule 24: a bad_result in phase ", json_text(phase), ", which passes and returns nothing"}));
}

void rules_25_to_27(const AcrossTerms& t, Problems& problems) {
  if (!t.outside) return;
  const Json& instances = member_or_null(t.fuel, "instances");
  const auto instance_fuel = count(instances);
  const auto fault_fuel = count(member_or_null(t.fault, "fuel"));
  // The instances' fuel must cover the earlier calls and the stopped one together: with a bound of
  // 55 and a fault after 7, it must be at least 62.
  if (!instance_fuel || !fault_fuel || *instance_fuel < add(t.bound, *fault_fuel)) {
    problems.push_back(sentence({"rule 25: a fault after ", json_text(member_or_null(t.fault, "fuel")),
                                 " fuel outside a call, past the instances' ", json_text(instances), " less the ",
                                 decimal(t.bound), " the calls before it took"}));
  }
  const Json& shot = member_or_null(t.fault, "shot");
  // An empty optional is unequal to 0, so a missing shot is reported here. In rule 27 below the
  // same missing shot fails the == test and keeps that rule silent, while a missing callouts count
  // is reported once the shot is 0.
  if (t.job_state && count(shot) != 0u) {
    problems.push_back(sentence(
        {"rule 26: a fault making the run's one instance in shot ", json_text(shot), ", where it is made in shot 0"}));
  }
  const Json& callouts = member_or_null(t.result, "callouts");
  if (count(shot) == 0u && count(callouts) != 0u) {
    problems.push_back(
        sentence({"rule 27: a fault making the first shot's instances, after ", json_text(callouts), " callouts"}));
  }
}

// Checks that a fuel fault stopped exactly where the budget it names ran out. "call" and
// "instance" are limits on one stretch, while "run" is the total for the job; any other budget
// string passes without a sentence.
void rule_28(const AcrossTerms& t, Problems& problems) {
  const Json& budget = member_or_null(t.fault, "budget");
  if (member_or_null(t.fault, "reason") != "fuel_exhausted" || !budget.is_string()) return;
  const Json& fault_fuel = member_or_null(t.fault, "fuel");
  const auto spent = count(fault_fuel);
  const Wide per_call = count_or_zero(member_or_null(t.budgets, "per_call"));
  const Wide per_instance = count_or_zero(member_or_null(t.budgets, "per_instance"));
  // A fault with no phase stopped no stretch of its own.
  std::optional<Wide> stretch;
  // in_call and outside are never both true, so at most one of these sets the stretch.
  if (t.in_call) stretch = per_call;
  if (t.outside) stretch = per_instance;

  if (budget == "call" || budget == "instance") {
    const bool call = budget == "call";
    const Wide limit = call ? per_call : per_instance;
    // The spent fuel must equal the limit; less would mean that this budget had not run out.
    if (spent && *spent == limit) return;
    problems.push_back(sentence({"rule 28: a fuel fault after ", json_text(fault_fuel), " fuel, where the ",
                                 call ? "call" : "instance", "'s limit is ", decimal(limit)}));
  } else if (budget == "run") {
    const Json& used = member_or_null(t.fuel, "used");
    const auto per_job = count(member_or_null(t.budgets, "per_job"));
    const auto run_used = count(used);
    // The run's budget must be used up exactly, and the stretch must still be below its own limit,
    // or that limit would have stopped it first. With per_call 100 and per_job 1000, a fault in a
    // call needs 1000 used and at most 99 spent. A missing per_job never equals run_used, so it is
    // reported.
    if (run_used && per_job == run_used && spent && (!stretch || *spent < *stretch)) return;
    problems.push_back(sentence({"rule 28: a fuel fault of the run's budget, after ", json_text(fault_fuel),
                                 " fuel in a stretch whose own limit is ", stretch ? decimal(*stretch) : "none",
                                 ", with ", json_text(used), " of ", decimal(per_job.value_or(0)), " used"}));
  }
}

// The characters of a UTF-8 text: its bytes that do not continue one.
Wide character_count(const std::string& s) {
  return static_cast<Wide>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void rule_29(const AcrossTerms& t, Problems& problems) {
  const Json& counts = member_or_null(t.result, "counts");
  if (!counts.is_object() || counts.empty()) return;
  const Wide shots = count_or_zero(member_or_null(member_or_null(t.contract, "run"), "shots"));
  Wide bits = 0;
  // The longest outcome stands for all of them, one character being one bit.
  for (const auto& [outcome, n] : counts.items()) bits = std::max(bits, character_count(outcome));
  if (bits > kMostOutcomeBits) {
    problems.push_back(sentence(
        {"rule 29: outcomes of ", decimal(bits), " bits, past the ", decimal(kMostOutcomeBits), " a program holds"}));
  }
  // Tested apart from the limit on one outcome, so both sentences can appear. Outcomes of 1048576
  // bits are within that limit, but 256 shots of them fill the whole allowance and a 257th goes
  // past it.
  if (times(shots, bits) > kMostResultBits) {
    problems.push_back(sentence({"rule 29: ", decimal(shots), " shots of ", decimal(bits), " bits, past the ",
                                 decimal(kMostResultBits), " bits a run's results hold"}));
  }
}

// The least work a host does for the run: the shots over the qubits' words,
// making the instances and passing their priors, reading the modules,
// every callout, and the fuel.
Wide host_work(const AcrossTerms& t) {
  const Json& run = member_or_null(t.contract, "run");
  const Wide shots = count_or_zero(member_or_null(run, "shots"));
  const Wide qubits = count_or_zero(member_or_null(t.result, "qubits"));
  // Rounds up to whole words of 32 qubits: 32 give 1 and 33 give 2.
  const Wide words = std::max<Wide>(1, (qubits + 31) / 32);
  // Counts the shots the contract asks for, not those that ran; with job state the instances are
  // made just once.
  const Wide makings = t.job_state ? 1 : shots;
  Wide per_set = 0;
  Wide module_bytes = 0;
  for (const Json& module : t.modules) {
    const Wide bytes = count_or_zero(member_or_null(module, "bytes"));
    const Wide priors = elements(member_or_null(module, "priors")).size();
    // A module of 1000 bytes with 2 priors adds 16384 + 4096 + 1000 = 21480 to each making.
    per_set = add(per_set, add(add(times(8192, priors), 4096), bytes));
    module_bytes = add(module_bytes, bytes);
  }
  Wide work = times(times(times(2, shots), qubits), words);
  work = add(work, times(makings, per_set));
  work = add(work, times(131072, module_bytes));
  // A callouts count or job budget that cannot be read adds nothing, which keeps the sum a lower
  // bound.
  if (const auto callouts = count(member_or_null(t.result, "callouts"))) work = add(work, times(4097, *callouts));
  if (const auto per_job = count(member_or_null(t.budgets, "per_job"))) work = add(work, times(8, *per_job));
  return work;
}

void rules_30_to_32(const AcrossTerms& t, bool has_contract, Problems& problems) {
  const Wide work = host_work(t);
  if (work > kMostWork) {
    problems.push_back(sentence({"rule 30: at least ", decimal(work), " operations of a host's work, past the ",
                                 decimal(kMostWork), " a run asks"}));
  }
  // Without a contract a null pointer is passed, not the contract reference, so the envelope is
  // sized knowing there is none.
  const Envelope envelope = envelope_bytes(has_contract ? &t.contract : nullptr, t.result);
  if (envelope.total > kMostEnvelope) {
    problems.push_back(
        sentence({"rule 31: an envelope of ", decimal(envelope.total), " bytes (", decimal(envelope.payload),
                  " of program, modules and priors), past the ", decimal(kMostEnvelope), " an envelope holds"}));
  }
  const Json& callouts = member_or_null(t.result, "callouts");
  if (const auto made = count(callouts)) {
    // The shot stopped in a call may have made callouts of its own, so it counts here although
    // shots_run leaves it out. With no shot at all the limit is 0, and a single callout is
    // reported.
    const Wide shots = add(count_or_zero(member_or_null(t.result, "shots_run")), t.in_call ? 1 : 0);
    if (*made > times(shots, kMostStepsPerShot)) {
      problems.push_back(sentence({"rule 32: ", json_text(callouts), " callouts in ", decimal(shots),
                                   " shots of at most ", decimal(kMostStepsPerShot), " steps"}));
    }
  }
}

void rule_33(const AcrossTerms& t, Problems& problems) {
  // Once a whole set was made, every module had its priors passed. Otherwise only the modules
  // before the fault are known to have got theirs, and the others must not be judged.
  const std::size_t looked = t.sets > 0 ? t.modules.size() : t.made;
  const auto per_instance = count(member_or_null(t.budgets, "per_instance"));
  for (std::size_t i = 0; i < looked; ++i) {
    for (const Json& prior : elements(member_or_null(t.modules[i], "priors"))) {
      const Json& bytes = member_or_null(prior, "bytes");
      // With per_instance at 100 the largest prior that fits has 97 bytes. If per_instance is
      // missing, no prior fits.
      if (per_instance && add(count_or_zero(bytes), kPriorCallFuel) <= *per_instance) continue;
      problems.push_back(sentence({"rule 33: a prior of ", json_text(bytes), " bytes passed whole, past the ",
                                   decimal(per_instance.value_or(0)), " a lifecycle call is given"}));
      // The first prior that does not fit ends the rule, so it adds one sentence at most.
      return;
    }
  }
}

// Compares the fault's fuel with the least its reason is charged: nothing for fuel_exhausted or a
// missing reason, a fixed charge for stack_exhausted and bad_result, and 1 for the rest.
void rule_34(const AcrossTerms& t, Problems& problems) {
  if (!t.has_fault) return;
  const Json& reason = member_or_null(t.fault, "reason");
  std::uint64_t least = 1;
  if (!t.fault.contains("reason") || reason == "fuel_exhausted")
    least = 0;
  else if (reason == "stack_exhausted")
    least = kStackCharge;
  else if (reason == "bad_result")
    least = kBadResultCharge;
  const Json& fuel = member_or_null(t.fault, "fuel");
  const auto spent = count(fuel);
  // Fuel that cannot be read is passed over here, unlike in rules 21 and 25.
  if (!spent || *spent >= least) return;
  problems.push_back(sentence({"rule 34: a fault of ", json_text(reason), " after ", json_text(fuel),
                               " fuel, where it is charged ", std::to_string(least), " at least"}));
}

void rule_35(const AcrossTerms& t, Problems& problems) {
  // Only when no call returned is the whole transcript known from the result.
  const auto callouts = count(member_or_null(t.result, "callouts"));
  // The callouts count includes the call a fault stopped, so 1 is still no returned call when the
  // fault is in a call. A missing count also ends the rule, since nothing then shows that the
  // transcript is empty.
  if (!callouts || *callouts > (t.in_call ? 1u : 0u)) return;
  const std::string digest = transcript_digest(t.result);
  const Json& stated = member_or_null(t.result, "transcript_blake3");
  // The match is exact text, so a digest written in another letter case than hash::hex() gives is
  // reported.
  if (stated.is_string() && stated.get_ref<const std::string&>() == digest) return;
  problems.push_back(sentence({"rule 35: a transcript of no returned call is ", digest, ", not ", json_text(stated)}));
}

std::array<std::uint8_t, 8> little_endian_bytes(std::uint64_t v) {
  std::array<std::uint8_t, 8> out{};
  // Shifting gives the same bytes on any host, which the digest depends on: 258 becomes 2, 1 and
  // six zeros.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}

}  // namespace

// Digest of a transcript in which no call returned: the domain tag alone, or the tag followed by
// the fault's record. The order of the updates and the 8-byte width of the numbers are part of the
// digest, so changing either makes rule 35 reject results that matched before.
std::string transcript_digest(const Json& result) {
  hash::Blake3Hasher hasher;
  hasher.update(domain_tags::kWasmqTranscript);
  if (const Json* fault = fault_of(result)) {
    hasher.update(std::string_view("fault"));
    hasher.update(little_endian_bytes(count(member_or_null(*fault, "shot")).value_or(0)));
    const Json& reason = member_or_null(*fault, "reason");
    // A missing reason adds no bytes, whereas a missing shot or fuel is hashed as eight zero
    // bytes.
    if (reason.is_string()) hasher.update(std::string_view(reason.get_ref<const std::string&>()));
    hasher.update(little_endian_bytes(count(member_or_null(*fault, "fuel")).value_or(0)));
  }
  return hash::hex(hasher.finish());
}

// Appends to problems and leaves the sentences already there. has_contract matters only to the
// envelope's size in rule 31; the other rules read the contract as given.
void across(const Json& contract, bool has_contract, const Json& result, std::vector<std::string>& problems) {
  const AcrossTerms t = across_terms(contract, result);
  rule_20(t, problems);
  rule_21(t, problems);
  if (t.has_fault) {
    rule_22(t, problems);
    rule_23(t, problems);
    rule_24(t, problems);
    rules_25_to_27(t, problems);
    rule_28(t, problems);
  }
  rule_29(t, problems);
  rules_30_to_32(t, has_contract, problems);
  rule_33(t, problems);
  rule_34(t, problems);
  rule_35(t, problems);
}

}  // namespace kiv_zuverur::engine::wasmq
