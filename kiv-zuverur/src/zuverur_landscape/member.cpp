/*
 * Surrounds a member that runs the kernels with its grades, energy readings, descriptions and
 * result checks. `Certified` owns the member and holds a grade for each kernel, a demotion reason
 * and an audit log. `parity` joins grade and demotion into the word that the JSON descriptions
 * show. `check_cells` and `check_chain` compare a returned result with what the workload and
 * schedule imply, and give a reason when they disagree. `CpuReference` is the member that runs the
 * settling and annealing code directly.
 */
#include "zuverur_landscape/member.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/sample.hpp"

namespace kiv_zuverur::zuverur_landscape::member {
namespace {

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  // Dividing first avoids computing a product that has already wrapped; the test on `a` keeps 0
  // out of the division.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// A whole number 0 or above held by `value`'s member `name`, else 0.
std::uint64_t whole_member(const json::Json& value, const char* name) {
  if (!value.is_object()) return 0;
  const auto found = value.find(name);
  if (found == value.end() || !found->is_number_integer()) return 0;
  // Unsigned values are taken first, since one above the signed maximum would not survive the
  // signed read below.
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  const std::int64_t v = found->get<std::int64_t>();
  return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

bool holds_uncertainty(const json::Json& class_) {
  return class_.is_object() && class_.contains("energy_uncertainty");
}

// Works on its own copy, so the reading being compared keeps its uncertainty.
json::Json without_uncertainty(json::Json class_) {
  if (class_.is_object()) class_.erase("energy_uncertainty");
  return class_;
}

}  // namespace

std::string_view parity(const Certified& member, std::string_view kernel) {
  const Grade grade = member.grade_of(kernel);
  // The reference grade is settled before the demotion is looked at, so a demotion does not change
  // it. With other grades, a demotion makes both kernels read as uncertified, because the reason
  // belongs to the member and not to one kernel.
  if (grade == Grade::reference) return word(grade);
  if (member.demoted()) return word(Grade::uncertified);
  return word(grade);
}

std::string_view word(Grade grade) {
  switch (grade) {
    case Grade::reference: return "reference";
    case Grade::bit_exact: return "bit-exact";
    case Grade::statistical: return "statistical";
    case Grade::uncertified: return "uncertified";
  }
  // Reached only by a value outside the enumerators. With no `default` in the switch, compilers
  // can warn when a new grade lacks its word.
  internal_fault("a kernel grade out of range");
}

// Adds two readings only when both exist, their scopes match and their classes agree apart from
// the uncertainty. Otherwise the result is empty, and not the one reading that exists, so a
// partial sum is not shown as a total.
std::optional<Metered> Metered::and_(const std::optional<Metered>& first, const std::optional<Metered>& second) {
  if (!first || !second) return std::nullopt;
  if (first->scope != second->scope) return std::nullopt;
  if (without_uncertainty(first->class_) != without_uncertainty(second->class_)) return std::nullopt;
  Metered out = *first;
  out.joules_micro = saturating_sum(first->joules_micro, second->joules_micro);
  out.window_us = saturating_sum(first->window_us, second->window_us);
  if (holds_uncertainty(first->class_) && holds_uncertainty(second->class_)) {
    const json::Json& a = first->class_["energy_uncertainty"];
    const json::Json& b = second->class_["energy_uncertainty"];
    // The larger relative figure also bounds the sum's: errors of 50,000 ppm and 10,000 ppm on 100
    // each are at most 6 in 200, or 30,000 ppm. The object is built afresh with these two members,
    // and one that is missing in a reading counts as 0.
    out.class_["energy_uncertainty"] = json::Json{
        {"relative_ppm", std::max(whole_member(a, "relative_ppm"), whole_member(b, "relative_ppm"))},
        {"window_us", saturating_sum(whole_member(a, "window_us"), whole_member(b, "window_us"))}};
  }
  return out;
}

json::Json Metered::json() const {
  return json::Json{{"joules_micro", joules_micro},
                    {"window_us", window_us},
                    {"class", class_},
                    {"scope", scope ? json::Json(*scope) : json::Json(nullptr)}};
}

std::string CpuReference::id() const { return "cpu:reference"; }

std::string_view CpuReference::class_() const { return "cpu"; }

std::string CpuReference::label() const {
  return "A classical emulator of the settling model of a planned energy-based processor, running on your machine. "
         "Energies are computed exactly. The joule line is this run's operation count priced at rates measured on an "
         "FPGA, with a published figure for one integer add beside it for scale. No photonic hardware, custom chip or "
         "quantum effect is involved in this run.";
}

Result<settle::Outcome> CpuReference::settle(const settle::Workload& workload, std::span<const std::int8_t> start,
                                             std::uint32_t budget) const {
  return workload.settle(start, budget);
}

Result<std::vector<settle::Outcome>> CpuReference::chains(const settle::Workload& workload,
                                                          std::span<const run::Chain> chains,
                                                          std::span<const double> schedule) const {
  std::vector<settle::Outcome> out;
  out.reserve(chains.size());
  // Outcomes come back in the order of the chains. Each chain brings its own start and seed, and
  // all share the schedule.
  for (const run::Chain& chain : chains) out.push_back(sample::anneal_with(workload, chain.start, schedule, chain.seed));
  return out;
}

// No reading at all, which is different from a reading of 0: joined through `Metered::and_`, it
// leaves the total empty as well.
std::optional<Metered> CpuReference::meter() const { return std::nullopt; }

capacity::Capacity CpuReference::capacity() const { return {}; }

std::string CpuReference::fingerprint() const { return ""; }

// Fields are initialised in the order the class declares them, whatever the order written here.
// `capacity_` must therefore stay declared before `member_`, because `member` is null once it has
// been moved. The demotions are held by pointer, so the store must outlive this object.
Certified::Certified(std::unique_ptr<Member> member, Demotions& demotions, bool certified, Grade settle_grade,
                     Grade sample_grade)
    : capacity_(member->capacity()),
      member_(std::move(member)),
      demotions_(&demotions),
      certified_(certified),
      settle_grade_(settle_grade),
      sample_grade_(sample_grade) {}

Certified Certified::reference(Demotions& demotions) {
  return Certified(std::make_unique<CpuReference>(), demotions, true, Grade::reference, Grade::reference);
}

Grade Certified::grade_of(std::string_view kernel) const {
  // Any name other than the settling kernel's gets the sampling grade, unknown names included.
  return kernel == kSettleKernel ? settle_grade_ : sample_grade_;
}

std::optional<std::string> Certified::demoted() const {
  // Returns a copy, so the caller holds no reference into the guarded value after `with` ends.
  return demoted_.with([](const std::optional<std::string>& reason) { return reason; });
}

void Certified::log_audit(json::Json entry) const {
  audits_.with([&](std::vector<json::Json>& log) { log.push_back(std::move(entry)); });
}

std::vector<json::Json> Certified::audits() const {
  return audits_.with([](const std::vector<json::Json>& log) { return log; });
}

std::vector<json::Json> Certified::take_audits() const {
  // Reads and empties the log within one `with` call, leaving no gap between copying and clearing
  // in which a new entry could be dropped. `audits` leaves the entries in place.
  return audits_.with([](std::vector<json::Json>& log) { return std::exchange(log, {}); });
}

// Starts from the member's own text and appends what the host knows: the declared capacity, the
// chains per call, the limits of a statistical grade and a demotion. The wording on capacity
// depends on `certified_`, since only a certified member has a parity to speak of.
std::string Certified::label() const {
  std::string out = member_->label();
  std::vector<std::string> sentences;
  std::string phrases;
  for (const std::string& phrase : capacity_.phrases()) phrases += (phrases.empty() ? "" : "; ") + phrase;
  if (!phrases.empty()) {
    sentences.push_back((certified_ ? "Its parity holds within the capacity it declares, and the host runs it on no "
                                      "job past it: "
                                    : "It declares a capacity, and the host runs it on no job past it: ") +
                        phrases + ".");
  }
  if (capacity_.chains_per_call) {
    const std::string most = price::group(*capacity_.chains_per_call);
    sentences.push_back(certified_ ? "It takes at most " + most +
                                         " chains a call: the host splits a job, as certification split every vector, "
                                         "into calls of that many."
                                   : "It takes at most " + most +
                                         " chains a call, and the host splits a job into calls of that many.");
  }
  for (const std::string& sentence : sentences) out += " " + sentence;
  // Read once, so the two tests below agree even if a demotion arrives in between. A demoted
  // member loses the sentence on its statistical grade, which `parity` no longer reports either.
  const std::optional<std::string> reason = demoted();
  if (sample_grade_ == Grade::statistical && !reason) {
    out += " Its sampling kernel is graded statistical: its final states passed the certification battery's "
           "statistical test on the battery's workloads alone. A fault at a count of cells the battery does not "
           "run, or a law near the exact one (blocks of three drawn at a temperature 10% off pass the test), can "
           "keep the grade, and the host does not audit it.";
  }
  if (reason) out += " The host demoted it to uncertified: " + *reason + ".";
  return out;
}

json::Json describe(const Certified& member, std::string_view kernel) {
  return json::Json{{"id", member.member().id()},
                    {"class", member.member().class_()},
                    {"kernel", kernel},
                    {"parity", parity(member, kernel)}};
}

// Repeated kernels are listed once, at their first place: settle, sample, settle gives two entries
// in that order.
json::Json describe_all(const Certified& member, std::span<const std::string_view> kernels) {
  json::Json listed = json::Json::array();
  std::vector<std::string_view> seen;
  for (const std::string_view kernel : kernels) {
    if (std::find(seen.begin(), seen.end(), kernel) != seen.end()) continue;
    seen.push_back(kernel);
    listed.push_back(json::Json{{"kernel", kernel}, {"parity", parity(member, kernel)}});
  }
  return with_capacity(member, json::Json{{"id", member.member().id()},
                                          {"class", member.member().class_()},
                                          {"kernels", std::move(listed)}});
}

// Adds `capacity` and `demoted` only when there is something to tell, so a missing key means that
// nothing was declared or that no demotion stands. `description` is expected to be a JSON object.
json::Json with_capacity(const Certified& member, json::Json description) {
  json::Json declared = member.capacity().json();
  if (!declared.is_null()) description["capacity"] = std::move(declared);
  if (const auto reason = member.demoted()) description["demoted"] = *reason;
  return description;
}

std::optional<std::string> check_cells(std::span<const std::int8_t> state, const settle::Workload& workload) {
  if (state.size() != workload.n) {
    return "the member returned " + std::to_string(state.size()) + " cells for " + std::to_string(workload.n) +
           " variables";
  }
  // A cell is a signed byte and could hold anything from -128 to 127, so the range has to be
  // tested.
  if (std::any_of(state.begin(), state.end(), [](std::int8_t s) { return s < -1 || s > 1; })) {
    return "the member returned a cell that is not \u2212" "1, 0 or +1";
  }
  return std::nullopt;
}

std::optional<std::string> check_chain(const settle::Outcome& outcome, const settle::Workload& workload,
                                       std::span<const double> schedule) {
  // This has to come first: the sweep further down indexes the state by column and needs n cells.
  if (auto wrong = check_cells(outcome.state, workload)) return wrong;
  // A chain runs the whole schedule, unlike settling, which may stop early, so the count must
  // match exactly.
  if (outcome.sweeps != schedule.size()) {
    return "the member ran " + std::to_string(outcome.sweeps) + " sweeps of a chain, and the job asks for " +
           std::to_string(schedule.size());
  }
  // Only steps at a temperature above 0 draw, once for each cell. Three cells under the schedule
  // 1, 0.5, 0 make 3 x 2 = 6 draws, while the accumulates count all three sweeps.
  const auto hot = static_cast<std::uint64_t>(std::count_if(schedule.begin(), schedule.end(), [](double t) { return t > 0.0; }));
  const std::uint64_t accumulates = saturating_product(schedule.size(), workload.nnz());
  const std::uint64_t draws = saturating_product(workload.n, hot);
  if (outcome.accumulates != accumulates || outcome.draws != draws) {
    return "the member reported " + std::to_string(outcome.accumulates) + " accumulates and " +
           std::to_string(outcome.draws) + " draws, and that schedule is " + std::to_string(accumulates) + " and " +
           std::to_string(draws);
  }
  // Rest is worked out again with one deterministic sweep and not taken from the member's report.
  const bool at_rest = workload.sweep(outcome.state) == outcome.state;
  // `TwoCycle` matches neither side, so a chain that reports it is refused whatever its state.
  const bool fits = (outcome.ending == settle::Ending::AtRest && at_rest) ||
                    (outcome.ending == settle::Ending::NotAtRest && !at_rest);
  if (!fits) return std::string("the member reported an ending its state does not have");
  return std::nullopt;
}

}  // namespace kiv_zuverur::zuverur_landscape::member
