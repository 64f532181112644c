// Jobs run in a process of their own: the executable started again with the
// single argument `worker`, so that a job too large for the computer's memory
// ends that process and not the application. The application keeps the
// signing key; the job process never sees it. The parent writes one compact
// object {"request", "job_bytes"} to the child's standard input and closes
// it; the child answers one line, {"plan", "result"} or {"error"}, and the
// parent finishes the result and seals it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json.hpp"
#include "main/frame/at_once.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/state.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

using Json = nlohmann::ordered_json;

// The path of this running executable, from which job processes start.
kiv_zuverur::Result<std::filesystem::path> running_executable();

// Reads a job request text (any JSON value) and resolves its "target" through
// the device-target store. "the job is not JSON: {}" when it does not read;
// a number past 2^53 − 1 in any spelling is refused (J005) where it stands,
// as written.
kiv_zuverur::Result<Json> read_request(std::string_view text);

// A request already read, its "target" resolved through the device-target
// store.
kiv_zuverur::Result<Json> resolved_request(Json request);

// Runs `request` in a job process started from `executable` and gives the
// answer object {"status": "done", "method", "why", "estimate", "request",
// "result"}, the result carrying the energy note and its receipt. Blocks
// until the job process has ended. The process sits in `slot` under this job
// while it runs, so that `cancel` can end it, and the job waits only for its
// own process; a cancel that reaches the job while it runs makes it fail with
// "cancelled". Any number of jobs may run at once over one slot and flag.
kiv_zuverur::Result<Json> run_in_worker(const std::filesystem::path& executable, const Json& request,
                                        std::uint64_t job_bytes, const kiv_zuverur::sig::SigningKey& key,
                                        const std::shared_ptr<WorkerSlot>& slot,
                                        const std::shared_ptr<CancelFlag>& cancelled);

// The job process's budget, and the note the result carries when the
// message's budget was passed over.
struct JobBytes {
  std::uint64_t bytes = 0;
  std::optional<std::string> note;
};

// The budget read from the message's text, without reading the text into a
// value: "job_bytes" when it is a whole number from 0 to 2^53 − 1 however
// it is written (536870912, 536870912.0 and 5.36870912e8 alike); 1 GiB when
// it is missing or null, and also, with a note, when it is no whole number
// of 0 or more ("job_bytes 2.5 is not a whole number: 1073741824 used"); a
// number past 2^53 − 1 is refused (J005), as it is in a request.
kiv_zuverur::Result<JobBytes> job_bytes_in(std::string_view text);

// The job message read from its text, the program text held once while it
// is read: the text it arrived in becomes the request's "qasm". The reading
// notes the first number past 2^53 − 1 as written, which the job refuses.
kiv_zuverur::Result<kiv_zuverur::json::Reading> read_message(std::string text);

// The job message read once into what the job process runs: the request,
// taken out of the message whole, and the budget. The message holds
// "request" and "job_bytes" and nothing else; a member written twice, a
// number past 2^53 − 1 in the request, and a message that does not read are
// refused with the job process's words.
struct Envelope {
  Json request;
  JobBytes budget;
};
kiv_zuverur::Result<Envelope> read_envelope(std::string input);

// The job process's answer line (without its newline) to the text that
// arrived on its standard input, taken over so that it is let go of once
// read.
std::string answer_job(std::string input);
// The same line handed to `out` in pieces as it is written.
void answer_job_in_pieces(std::string input, const std::function<void(std::string_view)>& out);

// The job-process role: reads standard input to its end, writes the answer
// line and gives the exit status (0 whenever a line was written).
int worker_main();

// The request text of `plan_job`: the failure answer "the job is not JSON:
// {cause} [J001]" when it does not read, and the exact-number refusal (J005)
// as the request reader gives it.
ArgumentReading<Json> plan_request(std::string_view request);

// The quick command plan_job: the plan of a request within the
// application's budget, nothing run; or the failure answer. The form that
// takes the text answers as a call with that text does.
std::string plan_job(const Velmora& state, JsonDocument request);
std::string plan_job(const Velmora& state, std::string_view request);

// The largest request `plan_job` plans at once on the quick lane: the
// plan reads the whole program, so a short loop that unrolls into millions
// of gates costs as much as writing them out; and a plan that may price a
// matrix product state, whose price runs the chain's first gates (up to
// about a second), is not made there: one of a program wider than 16 qubits
// (where `auto` may reach it), one that names mps, one with a contract
// (every route priced). Above it, a blocking task.
inline constexpr ProgramBound kPlanAtOnce{524'288, 16, 20'000, 200'000};
Routing plan_job_route(std::string_view request);

// The quick command cancel: marks every running job cancelled, kills every
// job process in the slot and sets the stop flag of every background body
// now running. Always answers {"ok":true}.
std::string cancel(const Velmora& state);

}  // namespace kiv_zuverur_desktop
