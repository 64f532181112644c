#include "main/commands/run_job.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "engine/versions/history.hpp"
#include "json.hpp"
#include "main/bodies/verify.hpp"
#include "main/bodies/worker.hpp"
#include "main/frame/dispatch.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur_desktop {

namespace {

// What `verify` answers on the job of a sealed answer, checked here where it
// was sealed so that the page need not send the job back to have it checked.
// The request and result are lent to the job checked and handed back.
Json receipt_check(Json& answer) {
  Json job = Json::object();
  job["request"] = std::move(answer["request"]);
  job["result"] = std::move(answer["result"]);
  Json check = sealed_job_check(job);
  answer["request"] = std::move(job["request"]);
  answer["result"] = std::move(job["result"]);
  return check;
}

// What `history` check_job answers on the job, against the held history
// holding the version its request's account names; none when the request
// carries no account or no held history holds that version.
std::optional<Json> account_check(const Velmora& state, const Json& request) {
  const Json* account = kiv_zuverur::json::member(request, "history");
  const auto head = account != nullptr ? kiv_zuverur::json::string_member(*account, "head") : std::nullopt;
  if (!head) return std::nullopt;
  const auto held = state.histories->holding(*head);
  if (held == nullptr) return std::nullopt;
  auto history = kiv_zuverur::engine::versions::History::from_json(*held);
  // Held or not, a history is this computer's only when its own key sealed
  // every version.
  const std::string signer = kiv_zuverur::zuverur_receipt::did_key(state.key.public_key());
  auto checked = history.ok() ? history->check_job(request, signer) : kiv_zuverur::Result<Json>(history.error());
  if (!checked.ok()) return Json::object({{"error", checked.error().message}});
  return std::move(checked).value();
}

// The checks of a sealed answer, as its last member: its receipt's, and the
// account's where there is one to check.
Json checks_of(const Velmora& state, Json& answer) {
  Json checks = Json::object();
  checks["receipt"] = receipt_check(answer);
  if (auto account = account_check(state, answer["request"])) checks["account"] = std::move(*account);
  return checks;
}

}  // namespace

Prepared run_job(std::string_view request_text, const FindExecutable& find_executable) {
  auto request = read_request(request_text);
  if (!request.ok()) return AnswerNow{error_json(request.error().message)};
  auto executable = find_executable();
  if (!executable.ok()) return FailCall{executable.error().message};
  return TaskBody([request = std::move(request).value(),
                   executable = std::move(executable).value()](const Velmora& task_state) {
    auto done = run_in_worker(executable, request, task_state.job_bytes, task_state.key, task_state.worker,
                              task_state.cancelled);
    if (!done.ok()) return error_json(done.error().message);
    Json& answer = done.value();
    answer["checks"] = checks_of(task_state, answer);
    return kiv_zuverur::json::dump(answer);
  });
}

}  // namespace kiv_zuverur_desktop
