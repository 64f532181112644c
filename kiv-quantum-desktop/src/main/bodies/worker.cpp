#include "main/bodies/worker.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "engine/catalog/catalog.hpp"
#include "engine/job/job.hpp"
#include "engine/planner/plan.hpp"
#include "engine/planner/planner.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "main/frame/background.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/json_argument.hpp"
#include "os.hpp"
#include "target_store.hpp"
#include "text.hpp"

extern char** environ;

namespace kiv_zuverur_desktop {

using kiv_zuverur::Error;
using kiv_zuverur::Result;
namespace os = kiv_zuverur_cli::os;

namespace {

constexpr std::uint64_t kDefaultJobBytes = 1ull << 30;
constexpr std::string_view kUnmetered = "the desktop app does not meter a run's energy";

// The job process reads the request inside its envelope {"request", …}, one
// level deeper than the request reader reads it.
constexpr std::size_t kMessageNesting = kiv_zuverur::json::kMostNesting + 1;
// An answer holds the result, which may carry parts of the request below its
// own few levels.
constexpr std::size_t kAnswerNesting = 2 * kiv_zuverur::json::kMostNesting;

// A job text that does not read as JSON is no job.
// The job process's answer for a job that failed: its message, as the person
// reads it, and its codes for the error the desktop's side makes of it again.
std::string failed_job(const Error& error) {
  Json answer = Json::object();
  answer["error"] = error.message;
  if (!error.codes.empty()) answer["codes"] = error.codes;
  return kiv_zuverur::json::dump(answer);
}

// The error the job process's answer names, with its codes.
Error job_failure(std::string_view message, const Json& answer) {
  Error error{std::string(message)};
  if (const Json* codes = kiv_zuverur::json::member(answer, "codes"); codes && codes->is_array()) {
    for (const Json& code : *codes) {
      if (code.is_string()) error.codes.push_back(code.get<std::string>());
    }
  }
  return error;
}

Error not_a_job(std::string message) { return kiv_zuverur::engine::refusal::tag(std::move(message), "J001"); }
Error not_a_job(Error inner) { return kiv_zuverur::engine::refusal::tag(std::move(inner), "J001"); }

os::Result<kiv_zuverur::Unit> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return os::Error::from_errno(errno);
    }
    if (wrote == 0) return os::Error{0, "failed to write whole buffer"};
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return kiv_zuverur::Unit{};
}

// How a process ended, as "exit status: 3" or "signal: 9 (SIGKILL)", with
// " (core dumped)" when it left a core.
std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int number = WTERMSIG(status);
    std::string out = "signal: " + std::to_string(number);
    if (const char* name = sigabbrev_np(number)) out += std::string(" (SIG") + name + ")";
    if (WCOREDUMP(status)) out += " (core dumped)";
    return out;
  }
  return "wait status: " + std::to_string(status);
}

// Descriptors closed when this value is dropped.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Starts `executable worker` with its standard input and output on new pipes
// and its standard error on the null device.
os::Result<pid_t> start_worker(const std::filesystem::path& executable, Fd& to_child, Fd& from_child) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return os::Error::from_errno(errno);
  Fd in_read(in[0]);
  to_child.fd = in[1];
  if (::pipe2(out, O_CLOEXEC) != 0) return os::Error::from_errno(errno);
  from_child.fd = out[0];
  Fd out_write(out[1]);

  posix_spawn_file_actions_t actions;
  if (const int e = posix_spawn_file_actions_init(&actions); e != 0) return os::Error::from_errno(e);
  int e = posix_spawn_file_actions_adddup2(&actions, in_read.fd, STDIN_FILENO);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&actions, out_write.fd, STDOUT_FILENO);
  if (e == 0) e = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (e == 0) {
    std::string program = executable.native();
    std::string role = "worker";
    char* argv[] = {program.data(), role.data(), nullptr};
    e = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return os::Error::from_errno(e);
  return pid;
}

// A job process of ours. Waited for exactly once: by `wait`, or, when the
// job is left early, ended and waited for as this is dropped, so that no
// process is ever left behind unwaited.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (waited_) return;
    kill();
    (void)wait();
  }

  pid_t pid() const { return pid_; }
  // Killing a process that has already ended does nothing: it has not been
  // waited for, so its number is still its own.
  void kill() const { ::kill(pid_, SIGKILL); }

  // Its exit status; none when it cannot be waited for.
  std::optional<int> wait() {
    waited_ = true;
    for (;;) {
      int status = 0;
      const pid_t waited = ::waitpid(pid_, &status, 0);
      if (waited == pid_) return status;
      if (waited < 0 && errno == EINTR) continue;
      return std::nullopt;
    }
  }

 private:
  pid_t pid_;
  bool waited_ = false;
};

// A job's process in the slot for as long as this lives, so that `cancel`
// can reach it. It must be out of the slot before it is waited for: once
// waited for, its number may go to another process.
class InSlot {
 public:
  InSlot(WorkerSlot& slot, std::uint64_t job, pid_t pid) : slot_(slot), job_(job) {
    std::lock_guard lock(slot_.mutex);
    slot_.processes[job_] = pid;
  }
  InSlot(const InSlot&) = delete;
  InSlot& operator=(const InSlot&) = delete;
  ~InSlot() {
    std::lock_guard lock(slot_.mutex);
    slot_.processes.erase(job_);
  }

 private:
  WorkerSlot& slot_;
  std::uint64_t job_;
};

// A job's own entry in the cancelled flag while its process runs: not set
// when the job starts, whatever other jobs' entries hold, and closed once the
// process's output has ended, so that a later `cancel` reaches only the jobs
// then running and never fails one whose answer has arrived.
class CancelMark {
 public:
  explicit CancelMark(CancelFlag& flag) : flag_(flag) {
    std::lock_guard lock(flag_.mutex);
    job_ = flag_.next_job++;
    flag_.jobs[job_] = false;
  }
  CancelMark(const CancelMark&) = delete;
  CancelMark& operator=(const CancelMark&) = delete;
  ~CancelMark() { (void)close(); }

  std::uint64_t job() const { return job_; }

  // Whether a `cancel` has reached the job so far.
  bool set() const {
    std::lock_guard lock(flag_.mutex);
    const auto entry = flag_.jobs.find(job_);
    return entry != flag_.jobs.end() && entry->second;
  }

  // Takes the entry out; whether a `cancel` had reached the job.
  bool close() {
    std::lock_guard lock(flag_.mutex);
    const auto entry = flag_.jobs.find(job_);
    if (entry == flag_.jobs.end()) return false;
    const bool reached = entry->second;
    flag_.jobs.erase(entry);
    return reached;
  }

 private:
  CancelFlag& flag_;
  std::uint64_t job_ = 0;
};

// A job process that has died makes writing to it fail with an error rather
// than end the application with SIGPIPE.
void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

Result<std::filesystem::path> running_executable() {
  std::error_code ec;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{os::Error::from_code(ec).text};
  return executable;
}

namespace {

// A job request's text read into its value, its numbers checked as written;
// its target not yet resolved.
Result<Json> read_request_value(std::string_view text) {
  auto read = kiv_zuverur::json::read_as_written(text);
  if (!read.ok() && written_twice(read.error())) return read.error();
  if (!read.ok()) return not_a_job(Error::wrapped("the job is not JSON: ", read.error()));
  const auto& written = read->past_bound;
  KIV_CHECK(kiv_zuverur::engine::job::exact_request(read->value, written ? &*written : nullptr));
  return std::move(read).value().value;
}

}  // namespace

Result<Json> read_request(std::string_view text) {
  KIV_TRY(Json request, read_request_value(text));
  return resolved_request(std::move(request));
}

Result<Json> resolved_request(Json request) {
  KIV_CHECK(kiv_zuverur_cli::target_store::resolve_in(request));
  return request;
}

Result<Json> run_in_worker(const std::filesystem::path& executable, const Json& request, std::uint64_t job_bytes,
                           const kiv_zuverur::sig::SigningKey& key, const std::shared_ptr<WorkerSlot>& slot,
                           const std::shared_ptr<CancelFlag>& cancelled) {
  ignore_broken_pipes();
  CancelMark mark(*cancelled);
  // A cancel made since the call arrived (while its arguments were read or
  // its body waited for a thread) was meant for this job, which then starts
  // no process. One made before the call arrived reaches neither.
  if (body_cancelled()) return Error{"cancelled"};

  // A value not read by the request reader may nest past what writing it
  // out (a recursion per level) can take.
  if (auto deep = kiv_zuverur::json::nesting_within(request); !deep.ok()) {
    return not_a_job(Error::wrapped("the job did not reach its process: ", deep.error()));
  }

  Fd to_child, from_child;
  auto started = start_worker(executable, to_child, from_child);
  if (!started.ok()) return Error{"the job's process did not start: " + started.error().text};
  Child child(started.value());

  // The envelope is written around the request's own text, as writing the
  // object {"request", "job_bytes"} would write it, without copying the
  // request into such an object first.
  // A budget past 2^53 − 1 bytes (8 PiB) is one no job reaches, and the job
  // process takes no number past that bound: it is sent as the bound.
  const std::uint64_t sent_bytes = std::min(job_bytes, kiv_zuverur::json::kMostExactWhole);
  const std::string message =
      "{\"request\":" + kiv_zuverur::json::dump(request) + ",\"job_bytes\":" + std::to_string(sent_bytes) + "}";
  if (auto wrote = write_all(to_child.fd, message); !wrote.ok()) {
    // Its answer is no longer wanted: `child` ends it and waits for it.
    return Error{"the job did not reach its process: " + wrote.error().text};
  }
  to_child.close();

  // The whole answer is read before the exit status is waited for, so the
  // job process never blocks on a full pipe.
  bool was_cancelled = false;
  auto output = [&] {
    const InSlot in_slot(*slot, mark.job(), child.pid());
    // A cancel that came while the request was being written found no
    // process to end; this job's own mark says so.
    if (mark.set()) child.kill();
    auto read = os::read_to_end(from_child.fd);
    // Closed before the process leaves the slot: a cancel after this may
    // still kill the process, but its answer has already arrived whole.
    was_cancelled = mark.close();
    return read;
  }();
  from_child.close();
  const std::optional<int> status = child.wait();

  if (was_cancelled) return Error{"cancelled"};
  if (!output.ok()) return Error{"the job's answer did not arrive: " + output.error().text};

  const std::string_view answer_text = os::trim_white(output.value());
  if (auto deep = kiv_zuverur::json::text_nesting_within(answer_text, kAnswerNesting); !deep.ok()) {
    return Error{kiv_zuverur::engine::refusal::tag(
        kiv_zuverur::Error::wrapped("the job's answer did not read: ", deep.error()), "J064")};
  }
  auto answer = kiv_zuverur::json::read(answer_text, kAnswerNesting);
  if (!answer.ok()) {
    if (status) {
      return Error{"the job's process ended without an answer (" + describe_status(*status) +
                   "); a job too large for this computer's memory ends this way"};
    }
    return Error{"the job's process ended without an answer"};
  }
  if (const auto error = kiv_zuverur::json::string_member(answer.value(), "error")) {
    return job_failure(*error, answer.value());
  }

  const Json* plan_value = kiv_zuverur::json::member(answer.value(), "plan");
  auto plan = kiv_zuverur::engine::catalog::Plan::read(plan_value ? *plan_value : Json());
  if (!plan.ok()) return Error::wrapped("the job's plan did not read: ", plan.error());

  const Json* result_value = kiv_zuverur::json::member(answer.value(), "result");
  Json result = result_value && !result_value->is_null() ? *result_value : Json::object();
  if (!result.is_object()) {
    return Error{"the job's result did not read: it is " + std::string(kiv_zuverur::json::type_name(result)) +
                 ", not an object"};
  }

  // In this order: the receipt covers the energy note, the finished planner
  // statement and the rounded numbers.
  result["energy"] = Json::object({{"unmetered", kUnmetered}});
  kiv_zuverur::engine::planner::finish(request, result, false, 0);
  kiv_zuverur::engine::receipt::seal_into(key, request, result);

  Json done = Json::object();
  done["status"] = "done";
  done["method"] = plan.value().method;
  done["why"] = plan.value().why;
  done["estimate"] = Json::object();
  done["estimate"]["memory_bytes"] = plan.value().memory_bytes;
  done["estimate"]["work"] = plan.value().work;
  done["request"] = request;
  done["result"] = std::move(result);
  return done;
}

Result<JobBytes> job_bytes_in(std::string_view text) {
  const auto written = kiv_zuverur::json::top_member_text(text, "job_bytes");
  if (!written || *written == "null") return JobBytes{kDefaultJobBytes, std::nullopt};
  if (const auto bytes = kiv_zuverur::json::whole_literal(*written, kiv_zuverur::json::kMostExactWhole)) {
    return JobBytes{*bytes, std::nullopt};
  }
  // The literal read as a number: one of this size is a whole number however
  // it is written, and no other number is passed over as a budget.
  const auto number = kiv_zuverur::json::read(*written);
  const bool is_number = number.ok() && number->is_number();
  // A literal too large for a double (1e999) is past every bound too.
  const bool overflows = !number.ok() && written->find_first_of("-0123456789") == 0;
  if (overflows ||
      (is_number && !(std::fabs(number->get<double>()) <= static_cast<double>(kiv_zuverur::json::kMostExactWhole)))) {
    return kiv_zuverur::engine::refusal::tag(
        "`job_bytes`: a whole number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader "
        "reads it alike; it is written " + kiv_zuverur::text::excerpt(*written),
        "J005");
  }
  const std::string why = !is_number                    ? "is not a number"
                          : number->get<double>() < 0.0 ? "is below 0"
                                                        : "is not a whole number";
  return JobBytes{kDefaultJobBytes, "job_bytes " + kiv_zuverur::text::excerpt(*written) + " " + why + ": " +
                                        std::to_string(kDefaultJobBytes) + " used"};
}

Result<kiv_zuverur::json::Reading> read_message(std::string text) {
  using kiv_zuverur::json::read_as_written;
  // Where the program's literal lies: "request"'s "qasm", each the last of
  // its name as the reader takes it.
  std::optional<std::pair<std::size_t, std::size_t>> literal;
  if (const auto request = kiv_zuverur::json::top_member_text(text, "request"); request && request->starts_with('{')) {
    if (const auto qasm = kiv_zuverur::json::top_member_text(*request, "qasm"); qasm && qasm->starts_with('"')) {
      const auto begin = static_cast<std::size_t>(qasm->data() - text.data());
      literal = std::pair{begin, begin + qasm->size()};
    }
  }
  // A member written twice is named as the request names it.
  constexpr std::string_view kInside = "request";
  if (!literal) return read_as_written(text, kMessageNesting, nullptr, kInside);
  // The rest of the message is read with the program left out, and the
  // program decoded over the text it came in, which then becomes the
  // member's value: a long program is held once while it is read.
  std::string rest = text.substr(0, literal->first);
  rest += "\"\"";
  rest.append(text, literal->second);
  auto message = read_as_written(rest, kMessageNesting, nullptr, kInside);
  rest = std::string();
  // A message that does not read is read whole again, so that the reader's
  // words place the fault in the text as it came.
  if (!message.ok() || !kiv_zuverur::json::take_string_literal(text, literal->first, literal->second)) {
    return read_as_written(text, kMessageNesting, nullptr, kInside);
  }
  Json* request = &message.value().value["request"];
  (*request)["qasm"] = std::move(text);
  return message;
}

namespace {

// A message with no "request" is most often a job request written straight to
// the job process: read as an absent request it would be told it lacks the
// "qasm" it holds, one level too high.
Error without_envelope(const Json& message) {
  std::string why =
      "the job did not arrive: the job process reads {\"request\": the job request, \"job_bytes\": its memory "
      "budget}, and this message has no \"request\"";
  if (kiv_zuverur::json::member(message, "qasm")) {
    why += "; its \"qasm\" belongs inside \"request\"";
  } else if (message.is_object()) {
    // A misspelt envelope ("Request", "requests") is named, as every member
    // the envelope does not hold is.
    for (auto it = message.begin(); it != message.end(); ++it) {
      if (it.key() == "job_bytes") continue;
      why += ", and it holds " + kiv_zuverur::text::quoted_name(it.key());
      break;
    }
  }
  return not_a_job(std::move(why));
}

// The envelope holds the request and its budget; any other member is a
// message of another kind, or a budget misspelt, which would run on 1 GiB.
kiv_zuverur::Status envelope_members(const Json& message) {
  if (!message.is_object()) return kiv_zuverur::success();
  for (auto it = message.begin(); it != message.end(); ++it) {
    if (it.key() != "request" && it.key() != "job_bytes") {
      return not_a_job("the job did not arrive: the job process reads {\"request\": the job request, \"job_bytes\": "
                       "its memory budget}, and this message also holds " +
                       kiv_zuverur::text::quoted_name(it.key()));
    }
  }
  return kiv_zuverur::success();
}

// The envelope's note of a number past the bound, placed within the request
// it holds; none when the number stands elsewhere.
std::optional<kiv_zuverur::json::WrittenNumber> within_request(
    const std::optional<kiv_zuverur::json::WrittenNumber>& noted) {
  constexpr std::string_view kRequest = "request";
  if (!noted || !noted->location.starts_with(kRequest)) return std::nullopt;
  std::string rest = noted->location.substr(kRequest.size());
  if (!rest.empty() && rest[0] != '.' && rest[0] != '[') return std::nullopt;
  rest.erase(0, std::min(rest.find_first_not_of('.'), rest.size()));
  return kiv_zuverur::json::WrittenNumber{std::move(rest), noted->written};
}

// The budget's note beside the result's own.
void note_budget(Json& result, const std::optional<std::string>& note) {
  if (!note || !result.is_object()) return;
  Json& notes = result["notes"];
  if (!notes.is_array()) notes = Json::array();
  notes.push_back(*note);
}

}  // namespace

Result<Envelope> read_envelope(std::string input) {
  if (auto deep = kiv_zuverur::json::text_nesting_within(input, kMessageNesting); !deep.ok()) {
    return not_a_job(kiv_zuverur::Error::wrapped("the job did not arrive: ", deep.error()));
  }
  // Weighed before anything is read from it: a text longer than the job's
  // memory is refused while it is held once, as it arrived.
  KIV_TRY(JobBytes budget, job_bytes_in(input));
  KIV_CHECK(kiv_zuverur::engine::job::text_within(input.size(), budget.bytes));
  auto message = read_message(std::move(input));
  if (!message.ok() && written_twice(message.error())) return message.error();
  if (!message.ok()) return not_a_job(kiv_zuverur::Error::wrapped("the job did not arrive: ", message.error()));
  Json& value = message->value;
  const auto found = value.is_object() ? value.find("request") : value.end();
  if (found == value.end()) return without_envelope(value);
  Json* request = &*found;
  KIV_CHECK(envelope_members(message->value));
  // A number past the bound is named where the request holds it, as written.
  const auto written = within_request(message->past_bound);
  KIV_CHECK(kiv_zuverur::engine::job::exact_request(*request, written ? &*written : nullptr));
  return Envelope{std::move(*request), std::move(budget)};
}

void answer_job_in_pieces(std::string input, const std::function<void(std::string_view)>& out) {
  auto envelope = read_envelope(std::move(input));
  if (!envelope.ok()) return out(failed_job(envelope.error()));
  const JobBytes& budget = envelope->budget;
  // The request is handed over whole: the job reads it once, into its own
  // typed value, and nothing after reads the message again.
  auto ran = kiv_zuverur::engine::job::plan_and_run_with(std::move(envelope->request), budget.bytes);
  if (!ran.ok()) return out(failed_job(ran.error()));
  note_budget(ran.value().second, budget.note);
  Json answer = Json::object();
  answer["plan"] = ran.value().first.json();
  answer["result"] = std::move(ran.value().second);
  // A result's text can be as long as the result itself (a long counts
  // list): it goes out as it is written, never held whole beside it.
  kiv_zuverur::json::dump_in_pieces(answer, out);
}

std::string answer_job(std::string input) {
  std::string line;
  answer_job_in_pieces(std::move(input), [&](std::string_view piece) { line += piece; });
  return line;
}

namespace {

// A job process answers only its parent. Once the parent has gone (the window
// was closed, or the application ended any other way) nobody will read the
// answer, so the process ends instead of computing on, perhaps for hours.
void end_when_the_parent_goes() {
  const pid_t parent = ::getppid();
  std::thread([parent] {
    while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::_Exit(0);
  }).detach();
}

}  // namespace

int worker_main() {
  end_when_the_parent_goes();
  // The message is read first, under the allocator's own rules: each time
  // the text outgrows its buffer the old one is handed back, so reading a
  // long text holds it about once, not its last two buffers.
  auto input = os::read_to_end(STDIN_FILENO);
  // A job process lives for one job, reading and building a few large texts
  // and tables: memory it frees is kept for its next allocation instead of
  // being handed back and faulted in afresh, which on a virtual machine costs
  // more than the copying itself (about half of a small job's time).
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  ::mallopt(M_TOP_PAD, 64 << 20);
  // Nobody is left to tell when the parent has gone; the line is all there is.
  const auto out = [](std::string_view piece) { (void)write_all(STDOUT_FILENO, piece); };
  if (input.ok()) {
    answer_job_in_pieces(std::move(input).value(), out);
  } else {
    out(failed_job(not_a_job("the job did not arrive: " + input.error().text)));
  }
  out("\n");
  return 0;
}

ArgumentReading<Json> plan_request(std::string_view request) {
  auto value = read_request_value(request);
  if (!value.ok()) return Refused{error_json(value.error().message)};
  return std::move(value).value();
}

std::string plan_job(const Velmora& state, std::string_view request) {
  return answer_of_reading(plan_request(request), [&](JsonDocument read) { return plan_job(state, read); });
}

std::string plan_job(const Velmora& state, JsonDocument request) {
  auto value = resolved_request(request.value);
  if (!value.ok()) return error_json(value.error().message);
  auto plan = kiv_zuverur::engine::catalog::plan(value.value(), state.job_bytes);
  if (!plan.ok()) return error_json(plan.error().message);
  return kiv_zuverur::json::dump(plan.value().json());
}

namespace {

// Whether the plan prices a matrix product state whatever the program's
// width: the request names mps, or carries a contract, whose planner prices
// every route.
bool plan_prices_mps(std::string_view request) {
  const auto read = json_argument(request);
  if (!read || !read->is_object()) return false;
  const auto method = read->find("method");
  if (method != read->end() && method->is_string() && method->get_ref<const std::string&>() == "mps") return true;
  return read->contains("contract");
}

}  // namespace

Routing plan_job_route(std::string_view request) {
  return blocking_if(arguments_over(request, kPlanAtOnce).has_value() || plan_prices_mps(request));
}

std::string cancel(const Velmora& state) {
  {
    std::lock_guard lock(state.cancelled->mutex);
    for (auto& [job, set] : state.cancelled->jobs) set = true;
    for (auto& [body, stop] : state.cancelled->bodies) stop->store(true, std::memory_order_relaxed);
  }
  {
    std::lock_guard lock(state.worker->mutex);
    // A process that has already ended cannot be killed; that is fine. None
    // in the slot has been waited for yet, so each number is still its own.
    for (const auto& [job, pid] : state.worker->processes) ::kill(pid, SIGKILL);
  }
  return R"({"ok":true})";
}

}  // namespace kiv_zuverur_desktop
