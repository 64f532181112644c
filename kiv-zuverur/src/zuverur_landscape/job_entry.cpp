/*
 * Takes a raw request to a finished document or a refusal. `call_certified` vets the protocol and
 * the operation, `read_job` turns the request into a `Prepared` job within the limits, and
 * `answer` runs it. The member's demotion is looked at before and after that run, and a refusal
 * that came with a new demotion sends the same prepared job to the reference member.
 */
#include "zuverur_landscape/job_entry.hpp"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/job.hpp"
#include "zuverur_landscape/price.hpp"

namespace kiv_zuverur::zuverur_landscape::job {

namespace {

using program::Refusal;

// The operations a job names, beside its request.
constexpr std::string_view kOperations[] = {"run", "replay", "sweep", "compare", "examples"};

// A comparison runs each seed in five rows: two of the emulator and three
// classical searches.
constexpr std::uint64_t kCompareRows = 5;

Refusal refusal(std::string message) { return Refusal{std::nullopt, std::move(message)}; }

// Turns the plain error of a request reader into a refusal with the same message, so that KIV_TRY
// can return it from functions that refuse.
template <class T>
Result<T, Refusal> or_refusal(Result<T> read) {
  if (!read.ok()) return refusal(read.error().message);
  return std::move(read).value();
}

// Only validates: the accepted value is not stored in `Prepared`. A missing or null parity passes
// as the default.
Status parity_of(const json::Json& request) {
  const auto found = request.find(kParityMember);
  if (found == request.end() || found->is_null()) return Unit{};
  if (found->is_string() && (*found == "bit-exact" || *found == "statistical")) return Unit{};
  return Error{"A job's `parity` is `bit-exact`, the default, or `statistical`, which also takes a kernel graded "
               "statistical."};
}

}  // namespace

std::optional<Refusal> beyond_limits(std::uint64_t operations, std::uint64_t bytes) {
  // The limit itself is allowed: an estimate of exactly 20000000000 passes and one more is
  // refused.
  if (operations > kMostOperations) {
    return refusal("This job could take up to " + price::group(operations) +
                   " operations, counting every arrangement checked and every run, and the limit is " +
                   price::group(kMostOperations) + ". Lower `restarts` or `steps`, or ask for fewer seeds.");
  }
  if (bytes > kMostHeldBytes) {
    return refusal("This job could hold up to " + price::group(bytes) + " bytes, and this host allows " +
                   price::group(kMostHeldBytes) + ".");
  }
  return std::nullopt;
}

// Lists each plan with its number of runs, so the estimate covers what `answer` will execute. The
// writers there derive their plans again through the same functions, so a change in how an
// operation plans its runs must be made in both places.
Result<Prepared, Refusal> read_job(std::string_view op, const json::Json& request) {
  // find is not asked of a request that is no object. The end iterator stands in for it, and the
  // next test checks the type before it looks at the iterator.
  const auto text = request.is_object() ? request.find(kProgramMember) : request.end();
  if (!request.is_object() || text == request.end() || !text->is_string()) {
    return refusal("A job gives its program as text, under `program`.");
  }
  if (const Status parity = parity_of(request); !parity.ok()) return refusal(parity.error().message);
  KIV_TRY(program::Program program, program::read(text->get_ref<const std::string&>()));
  KIV_TRY(const std::uint64_t seed, or_refusal(seed_of(request)));
  KIV_TRY(const std::optional<double> temperature, or_refusal(temperature_of(request)));

  std::vector<run::PlannedRuns> planned;
  std::vector<double> temperatures;
  std::uint32_t seeds = 1;
  if (op == "compare") {
    KIV_TRY(seeds, or_refusal(seeds_of(request)));
    KIV_TRY(const run::Plan plan, run::compare_plan(program, temperature));
    // All five rows are charged as sampling runs, since the classical searches get a budget taken
    // from the sampling row: 10 seeds count as 50 runs.
    planned.emplace_back(plan, kCompareRows * seeds);
  } else if (op == "sweep") {
    KIV_TRY(temperatures, or_refusal(temperatures_of(request, program)));
    KIV_TRY(seeds, or_refusal(seeds_of(request)));
    KIV_TRY(const std::vector<run::SweepPoint> points, run::sweep_plans(program, temperatures, seeds));
    for (const run::SweepPoint& point : points) planned.emplace_back(point.plan, point.runs);
  } else if (op == "replay") {
    KIV_TRY(seeds, or_refusal(seeds_of(request)));
    KIV_TRY(const run::Plan plan, run::Plan::of(program, temperature));
    planned.emplace_back(plan, seeds);
  } else {
    // Every other name is planned as a single run, because unknown operations are turned away in
    // `call_certified`. `seeds` keeps its 1 here, whatever the request says.
    KIV_TRY(const run::Plan plan, run::Plan::of(program, temperature));
    planned.emplace_back(plan, 1);
  }

  // A replay keeps a line of text for each seed, so its seeds count towards the held bytes; the
  // other operations pass 0.
  const std::uint64_t kept = op == "replay" ? seeds : 0;
  // Stands before `Job::prepare` so that an oversized job is refused before its exact truths are
  // worked out.
  if (auto beyond = beyond_limits(run::job_operations(program, planned), run::job_bytes(program, kept).first)) {
    return *std::move(beyond);
  }
  // The program is moved away here, so the plans and estimates that read it have to come first.
  KIV_TRY(run::Job job, or_refusal(run::Job::prepare(std::move(program))));
  return Prepared{std::move(job), temperature, std::string(op), std::move(temperatures), seed, seeds};
}

Result<json::Json, Refusal> call_certified(const member::Certified& member, std::string_view op,
                                           const json::Json& request) {
  if (request.is_object()) {
    const auto protocol = request.find(kProtocolMember);
    // A request may leave the protocol out, but one that is present must match, so even null is
    // refused.
    if (protocol != request.end() && !(protocol->is_string() && *protocol == kProtocol)) {
      return refusal("This reads kiv.zuverur.landscape/1, not " + json::dump(*protocol) + ".");
    }
  }
  if (std::find(std::begin(kOperations), std::end(kOperations), op) == std::end(kOperations)) {
    return refusal("`" + std::string(op) + "` is not an operation here: run, sweep, compare, replay and examples are.");
  }
  // Leaves before `read_job`, which would demand a program.
  if (op == "examples") return json::Json{{"protocol", kProtocol}, {"examples", examples_list()}};

  KIV_TRY(const Prepared prepared, read_job(op, request));
  // Must be read before the job runs, since afterwards an old demotion looks the same as a new
  // one.
  const bool demoted_before = member.demoted().has_value();
  auto answered = answer(member, prepared);
  // Three outcomes are returned as they are: a success, even if the member was demoted meanwhile,
  // a refusal from a member demoted earlier, and a refusal without a demotion.
  if (answered.ok() || demoted_before || !member.demoted()) return answered;

  // An audit demoted the member during this job: the reference answers it,
  // and the answer says why the member's own was dropped.
  const json::Json note{{"member", member.member().id()}, {"why", answered.error().plain()}};
  // The reference shares the member's demotion store, and the prepared job is used again without
  // being parsed or bounded a second time.
  const member::Certified reference = member::Certified::reference(member.demotions());
  KIV_TRY(json::Json document, answer(reference, prepared));
  document["refusals"] = json::Json::array({note});
  return document;
}

}  // namespace kiv_zuverur::zuverur_landscape::job
