// The background command run_job: one job request run in a job process of
// this executable and answered sealed with the person's key.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "main/frame/command_row.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

using FindExecutable = std::function<kiv_zuverur::Result<std::filesystem::path>()>;

// run_job's task before the hand-over: reads the request (a request that does
// not read is answered at once with the failure answer, and no job process
// starts), finds the executable (the call fails when it cannot be found), and
// gives the body that runs the job in its process under the task's own copy
// of the key, slot and flag. The body answers the sealed job with, as its
// last member, "checks": {"receipt": what `verify` answers on the job's
// {"request", "result"}, "account": what `history` check_job answers on the
// job (its value or {"error"}), given only when the request carries a
// history's account and the application holds a history with the version it
// names}; or the failure answer ({"error":"cancelled"} after a `cancel`).
Prepared run_job(std::string_view request, const FindExecutable& find_executable);

}  // namespace kiv_zuverur_desktop
