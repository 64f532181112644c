#include "main/commands/provider_commands.hpp"

#include <optional>
#include <thread>
#include <utility>

#include "backends/open_provider.hpp"
#include "base/credential_endpoint.hpp"
#include "base/qpu.hpp"
#include "engine/planner/gate.hpp"
#include "engine/provider/provider.hpp"
#include "job/job.hpp"
#include "job/job_ask.hpp"
#include "job/job_plan.hpp"
#include "job/job_start.hpp"
#include "job/ledger.hpp"
#include "json.hpp"
#include "main/bodies/worker.hpp"
#include "main/commands/provider_target.hpp"
#include "main/frame/dispatch.hpp"
#include "os.hpp"
#include "registry/registry.hpp"
#include "signing/sig.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace job = kiv_zuverur_qpu::job;
namespace ledger = kiv_zuverur_qpu::ledger;
namespace registry = kiv_zuverur_qpu::registry;
using kiv_zuverur::Result;
using kiv_zuverur::json::dump;
using kiv_zuverur::json::member_or_null;

// A job still running after this many asks is left for the interface to follow.
constexpr int kAsks = 6;
constexpr std::chrono::milliseconds kBetweenAsks{2000};

std::string error_answer(const job::JobError& error) { return error_json(error.message()); }

Json entry_json(const registry::Entry& entry) {
  Json listed = Json::object();
  listed["name"] = entry.name;
  listed["kind"] = entry.kind.word();
  // An address's user name and password are never shown, wherever they stand.
  if (entry.endpoint) listed["endpoint"] = registry::shown_endpoint(*entry.endpoint);
  if (!entry.command.empty()) listed["command"] = registry::shown_value(entry.command);
  if (entry.settings.is_object() && !entry.settings.empty()) listed["settings"] = registry::shown_value(entry.settings);
  listed["credential"] = entry.credential.describe();
  const bool open_protocol =
      entry.kind.value == registry::Kind::Value::Http || entry.kind.value == registry::Kind::Value::Process;
  listed["protocol"] = open_protocol ? kiv_zuverur_qpu::open_provider::kProtocol : entry.kind.word();
  return listed;
}

Json text_or_empty(const Json& record, std::string_view name) {
  const Json& value = member_or_null(record, name);
  return value.is_string() ? value : Json("");
}

Json listed_job(const ledger::Ticket& ticket) {
  const Json view = ticket.job();
  Json listed = Json::object();
  listed["id"] = text_or_empty(ticket.record, "handle");
  listed["provider"] = text_or_empty(ticket.record, "provider");
  listed["status"] = member_or_null(view, "status");
  listed["shots"] = member_or_null(ticket.record, "shots");
  listed["submitted_ms"] = member_or_null(ticket.record, "submitted_ms");
  for (const char* name : {"finished_ms", "error"}) {
    if (const Json& value = member_or_null(view, name); !value.is_null()) listed[name] = value;
  }
  return listed;
}

// The request as the job would be planned: a request that names no provider
// is given the one it is sent to, so that a contract forbidding providers
// refuses it before anything is planned.
Result<Json> request_for(std::string_view name, std::string_view text) {
  KIV_TRY(Json request, read_request(text));
  KIV_CHECK(kiv_zuverur::engine::provider::read_members(request));
  if (request.is_object() && member_or_null(request, "provider").is_null()) request["provider"] = name;
  return request;
}

// Everything `provider_estimate` and `run_on_provider` share: the request
// allowed a provider, the provider's device read, and the plan.
Result<job::Plan, std::string> planned(const job::Target& target, const Json& request) {
  if (const auto allowed = kiv_zuverur::engine::planner::provider_allowed(request); !allowed.ok()) {
    return target.fail(allowed.error().message).message();
  }
  auto sampler = kiv_zuverur_qpu::QpuSampler::create(*target.provider);
  if (!sampler.ok()) return target.fail(sampler.error()).message();
  auto plan = job::plan_with(target, *sampler, request);
  if (!plan.ok()) return plan.error().message();
  return std::move(plan).value();
}

// The price the person confirmed: the blocks of the plan they were shown
// when the interface hands it back, else the price planned now.
Result<std::optional<job::Confirmation>> confirmation(bool confirm_cost, const std::string* shown_plan,
                                                      const job::Plan& plan) {
  if (!confirm_cost) return std::optional<job::Confirmation>{};
  if (shown_plan == nullptr) return std::optional<job::Confirmation>{job::confirmation_of(plan)};
  const Json shown = Json::parse(*shown_plan, nullptr, false);
  if (!shown.is_object()) return kiv_zuverur::Error{"plan: the plan shown is not a JSON object"};
  return std::optional<job::Confirmation>{
      job::Confirmation{member_or_null(shown, "estimate"), member_or_null(shown, "billing")}};
}

Json needs_confirmation(const job::JobError::NeedsConfirmation& refusal) {
  Json answer = Json::object();
  answer["error"] = refusal.message;
  answer["needs_confirmation"] = true;
  answer["plan"] = refusal.plan;
  return answer;
}

// Asks after a started job until it ends or the asks run out; a job still
// running is written back and answered as running, with the last ask's
// failure, if it failed, added to its sentence.
std::string followed(const job::Target& target, ledger::Ticket& ticket, const kiv_zuverur::sig::SigningKey& key,
                     const ledger::Ledger& jobs, const Pause& pause) {
  for (int asked = 1;; ++asked) {
    Json view;
    std::optional<std::string> failure;
    auto progress = job::ask(target, ticket, key, jobs);
    if (progress.ok()) {
      if (progress->phase != job::Progress::Phase::Running) return dump(progress->job);
      view = std::move(progress->job);
    } else {
      view = ticket.job();
      failure = progress.error().message();
    }
    if (asked == kAsks) {
      // Under the record's lock, and never over a state another call reached.
      job::keep_polls(ticket, jobs);
      if (failure) {
        const Json& why = member_or_null(view, "why");
        view["why"] = (why.is_string() ? why.get<std::string>() : std::string()) + " The last check failed: " + *failure;
      }
      return dump(view);
    }
    pause(kBetweenAsks);
  }
}

}  // namespace

void sleep_for(std::chrono::milliseconds length) {
  // Against the monotonic clock; a signal does not cut the pause short.
  const auto until = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
}

std::string providers_list() {
  auto list = registry::Registry::load_default();
  if (!list.ok()) return error_json(list.error().message);
  // Every entry in the list's order; one that cannot be used, or whose kind
  // this build does not know, is listed with why, so that the person sees
  // what to mend. Its name is shown as a name from outside is: cut, and its
  // hidden characters escaped.
  Json providers = Json::array();
  std::size_t refused = 0;
  std::size_t unknown = 0;
  const auto listed_unusable = [&](std::string_view name, const std::string& problem) {
    providers.push_back(Json{{"name", kiv_zuverur::text::shown_name(name)}, {"problem", problem}});
  };
  const auto refused_until = [&](std::size_t usable) {
    for (;;) {
      const bool refused_here = refused < list->unusable.size() && list->unusable[refused].usable_before <= usable;
      const bool unknown_here =
          unknown < list->unknown.size() && list->unknown_places[unknown].usable_before <= usable;
      if (unknown_here && (!refused_here || list->unknown_places[unknown].unusable_before <= refused)) {
        const Json& name = member_or_null(list->unknown[unknown], "name");
        listed_unusable(name.is_string() ? name.get_ref<const std::string&>() : "", list->problems[unknown]);
        ++unknown;
      } else if (refused_here) {
        listed_unusable(list->unusable[refused].name, list->unusable[refused].problem);
        ++refused;
      } else {
        return;
      }
    }
  };
  for (std::size_t i = 0; i < list->entries.size(); ++i) {
    refused_until(i);
    providers.push_back(entry_json(list->entries[i]));
  }
  refused_until(list->entries.size());
  // A credential this computer holds is not shown wherever an entry writes
  // it (a segment of an address's path, a word of a command), in whatever
  // form.
  providers = kiv_zuverur_qpu::redact_json(providers, held_provider_secrets());
  return dump(Json{{"registry", kiv_zuverur_cli::os::path_text(list->path)}, {"providers", std::move(providers)}});
}

std::string provider_jobs() {
  auto jobs = ledger::Ledger::load_default();
  if (!jobs.ok()) return error_json(jobs.error().message);
  ledger::Ledger::Listing listing = jobs->list();
  Json listed = Json::array();
  for (const ledger::Ticket& ticket : listing.records) listed.push_back(listed_job(ticket));
  return dump(Json{{"ledger", kiv_zuverur_cli::os::path_text(jobs->folder())},
                   {"jobs", std::move(listed)},
                   {"unread", std::move(listing.problems)}});
}

Routing provider_jobs_route() {
  auto jobs = ledger::Ledger::load_default();
  // Without a ledger the listing answers its refusal at once.
  if (!jobs.ok()) return AtOnce{};
  const ledger::Ledger::Extent extent = jobs->extent(kProviderJobsAtOnce.entries);
  return blocking_if(extent.entries > kProviderJobsAtOnce.entries || extent.bytes > kProviderJobsAtOnce.bytes);
}

std::string provider_estimate(std::string_view name, std::string_view request_text) {
  auto target = provider_target(name);
  if (!target.ok()) return error_json(target.error().message);
  auto request = request_for(name, request_text);
  if (!request.ok()) return error_json(request.error().message);
  auto plan = planned(*target, *request);
  if (!plan.ok()) return error_json(plan.error());
  return dump(plan->json);
}

std::string run_on_provider(std::string_view name, std::string_view request_text, bool confirm_cost,
                            const std::string* shown_plan, const kiv_zuverur::sig::SigningKey& key,
                            const Pause& pause) {
  auto target = provider_target(name);
  auto jobs = ledger::Ledger::load_default();
  if (!target.ok()) return error_json(target.error().message);
  if (!jobs.ok()) return error_json(jobs.error().message);
  auto request = request_for(name, request_text);
  if (!request.ok()) return error_json(request.error().message);
  auto plan = planned(*target, *request);
  if (!plan.ok()) return error_json(plan.error());
  auto confirmed = confirmation(confirm_cost, shown_plan, *plan);
  if (!confirmed.ok()) return error_json(confirmed.error().message);

  auto started = job::start_planned(*target, *plan, *request, *confirmed, *jobs);
  if (!started.ok()) {
    if (const auto* refusal = std::get_if<job::JobError::NeedsConfirmation>(&started.error().value)) {
      return dump(needs_confirmation(*refusal));
    }
    return error_answer(started.error());
  }
  return followed(*target, *started, key, *jobs, pause);
}

std::string provider_job(std::string_view id, bool cancel, const kiv_zuverur::sig::SigningKey& key) {
  auto jobs = ledger::Ledger::load_default();
  if (!jobs.ok()) return error_json(jobs.error().message);
  auto ticket = jobs->get(id);
  if (!ticket.ok()) return error_json(ticket.error().message);
  // Only a job the provider holds is asked about; every other state is final
  // or was never sent, and its record says all there is.
  if (member_or_null(ticket->record, "state") != "submitted") return dump(ticket->job());
  const Json& provider = member_or_null(ticket->record, "provider");
  auto target = provider_target(provider.is_string() ? provider.get<std::string>() : std::string());
  if (!target.ok()) return error_json(target.error().message);
  auto progress = cancel ? job::cancel(*target, *ticket, key, *jobs) : job::check(*target, *ticket, key, *jobs);
  if (!progress.ok()) {
    return error_json("could not ask after " + std::string(id) +
                      ", and nothing about the job has changed; asking again is safe: " + progress.error().message());
  }
  return dump(progress->job);
}

}  // namespace kiv_zuverur_desktop
