// The job runner: one job request under its plan becomes one job-result
// document ("kiv.zuverur.job-result/1"), run by the registry's method; the
// built-in simulation methods are dispatched here to their modules beside it.
#pragma once

#include <atomic>
#include <optional>
#include <span>
#include <string_view>

#include "engine/run/run.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::catalog {
class JobRequest;
}

namespace kiv_zuverur::engine::run {

// Runs the built-in method `method` on its job under its plan and writes the
// method's members into `result`.
Status run_builtin(std::string_view method, const registry::Job& job, const catalog::Plan& plan, Json& result);

// Runs a job request under its plan through the registry's method: the
// job-result document. `noted` receives a copy of what the request form
// noted while compiling (emptied when it noted nothing).
Result<Json> run_noting(const Json& request, const catalog::Plan& plan, std::optional<Json>& noted);
// The same on the request read once: a form its planning read the way the
// run reads it is taken instead of reading the program again.
// `stop`, when given, is the job's cancel flag, handed to the method.
Result<Json> run_request(const catalog::JobRequest& request, const catalog::Plan& plan, std::optional<Json>& noted,
                         const std::atomic<bool>* stop = nullptr);

// The main road from a request form already read: the method's run and
// everything the runner writes around it.
Result<Json> run_form(const registry::Registry& registry, const Json& request, const catalog::Plan& plan,
                      const catalog::Request& form, std::span<const catalog::Use> uses);
Result<Json> run_form_in(const registry::Registry& registry, const catalog::JobRequest& request,
                         const catalog::Plan& plan, const catalog::Request& form, std::span<const catalog::Use> uses,
                         const std::atomic<bool>* stop = nullptr);

// The same as `run_noting` on a given registry (the process-wide one holds
// the built-ins alone).
Result<Json> run_in(const registry::Registry& registry, const Json& request, const catalog::Plan& plan,
                    std::optional<Json>& noted);
Result<Json> run_request_in(const registry::Registry& registry, const catalog::JobRequest& request,
                            const catalog::Plan& plan, std::optional<Json>& noted,
                            const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::run
