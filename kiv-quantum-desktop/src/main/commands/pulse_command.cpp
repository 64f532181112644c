/*
 * Reads the request, runs the pulse operation and seals both; a failure in either of the first two
 * steps returns at once as unsealed error JSON.
 */
#include "main/commands/pulse_command.hpp"

#include "engine/pulse_job/call.hpp"
#include "main/bodies/compile_command.hpp"
#include "main/bodies/worker.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {

std::string pulse(std::string_view op, std::string_view args, const kiv_zuverur::sig::SigningKey& key,
                  std::uint64_t job_bytes) {
  auto request = read_request(args);
  if (!request.ok()) return error_json(request.error().message);
  auto result = kiv_zuverur::engine::pulse::call(op, *request, job_bytes);
  if (!result.ok()) return error_json(result.error().message);
  // Both are moved only here, once the call has finished with the request.
  return sealed_answer(key, std::move(request).value(), std::move(result).value());
}

}  // namespace kiv_zuverur_desktop
