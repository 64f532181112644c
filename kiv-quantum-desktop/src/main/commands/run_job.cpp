#include "main/commands/run_job.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "json.hpp"
#include "main/bodies/worker.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {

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
    return kiv_zuverur::json::dump(done.value());
  });
}

}  // namespace kiv_zuverur_desktop
