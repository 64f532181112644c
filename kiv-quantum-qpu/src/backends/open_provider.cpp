#include "open_provider.hpp"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>
#include <variant>

#include "base/child.hpp"
#include "base/credential_endpoint.hpp"
#include "json.hpp"
#include "os.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur_qpu::open_provider {

namespace os = kiv_zuverur_cli::os;

namespace {

QpuError transport_error(std::string text) { return QpuError{QpuError::Transport{std::move(text)}}; }

}  // namespace

// The lines a provider's process writes, or the error that ended reading
// them, passed from its reader thread to the exchanges. The reader holds one
// reference and the running child the other; the reader stops once the
// child's side has let go. It has a name outside this file because the
// running child, a class of the header, holds one.
class AnswerQueue {
 public:
  using Item = std::variant<std::string, os::Error>;

  void push(Item item) {
    std::lock_guard lock(mutex_);
    if (const auto* line = std::get_if<std::string>(&item)) held_ += line->size();
    items_.push_back(std::move(item));
    ready_.notify_all();
  }
  // The bytes of the lines waiting to be taken.
  std::size_t held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }
  void abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  bool abandoned() const {
    std::lock_guard lock(mutex_);
    return abandoned_;
  }

  struct TimedOut {};
  struct Disconnected {};
  using Taken = std::variant<Item, TimedOut, Disconnected>;

  Taken take(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return !items_.empty() || closed_; })) return TimedOut{};
    if (items_.empty()) return Disconnected{};
    Item item = std::move(items_.front());
    items_.pop_front();
    if (const auto* line = std::get_if<std::string>(&item)) held_ -= line->size();
    return item;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Item> items_;
  std::size_t held_ = 0;
  bool closed_ = false;
  bool abandoned_ = false;
};

namespace {

// Reads the child's output one line at a time (up to and including each
// line feed; the last may lack one) into the queue. A line that grows past
// `most` bytes, or lines waiting together past them, end the reading with
// an error before more is held.
void read_lines(int fd, const std::shared_ptr<AnswerQueue>& queue, std::size_t most) {
  std::string pending;
  // The bytes at the start of `pending` already searched for a line feed.
  std::size_t searched = 0;
  char buffer[8192];
  // Whether `bytes` more, of a line, may be held beside the lines waiting;
  // if not, the reading ends with the refusal.
  const auto may_hold = [&](std::size_t bytes) {
    const std::size_t waiting = queue->held();
    if (bytes <= most && waiting <= most - bytes) return true;
    queue->push(os::Error{0, bytes > most ? "a line " + transport::larger_than_most(most)
                                          : "lines not yet asked for, larger than " + std::to_string(most) +
                                                " bytes together, the most one answer may hold"});
    return false;
  };
  const auto send_line = [&](std::string line) {
    if (!os::valid_utf8(line)) {
      queue->push(os::Error{0, "stream did not contain valid UTF-8"});
      return false;
    }
    queue->push(std::move(line));
    return true;
  };
  bool reading = true;
  while (reading && !queue->abandoned()) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      queue->push(os::Error::from_errno(errno));
      break;
    }
    if (got == 0) {
      if (!pending.empty()) send_line(std::move(pending));
      break;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; reading && (end = pending.find('\n', searched)) != std::string::npos;) {
      std::string line = pending.substr(0, end + 1);
      pending.erase(0, end + 1);
      searched = 0;
      // A line's bytes are counted without its line feed.
      reading = may_hold(line.size() - 1) && send_line(std::move(line));
    }
    searched = pending.size();
    if (reading) reading = may_hold(pending.size());
  }
  ::close(fd);
  queue->close();
}

std::string seconds_text(std::chrono::nanoseconds timeout) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
}

}  // namespace

std::optional<std::uint8_t> basis_named(std::string_view text) {
  return kiv_zuverur::zuverur_toolchain::native::family_of(text);
}

QpuError redact(QpuError error, const std::optional<Secret>& credential) {
  if (!credential) return error;
  return redact_error(std::move(error), std::vector<Secret>{*credential});
}

std::string Http::label() const { return registry::shown_endpoint(endpoint_); }

QpuResult<Json> Http::exchange(const Json& request) {
  transport::Request post{transport::Method::Post, endpoint_, {},
                          request.dump(-1, ' ', false, Json::error_handler_t::replace), credential_.has_value()};
  post = std::move(post).header("Content-Type", "application/json").header("Accept", "application/json");
  if (credential_) post = std::move(post).header("Authorization", "Bearer " + credential_->text);
  auto response = transport_->send(post);
  if (!response.ok()) return redact(std::move(response).error(), credential_);
  auto answer = json_ok(response.value());
  if (!answer.ok()) return redact(std::move(answer).error(), credential_);
  return answer;
}

// One started provider program: its child (standard input kept here) and
// the queue its reader thread fills.
struct Process::Running {
  child::Running child;
  std::shared_ptr<AnswerQueue> answers;

  // Ends the child for good: its input closed, killed and reaped; the
  // reader then sees the end of its output and stops.
  void end() {
    answers->abandon();
    child.close_input();
    child.kill_and_reap();
  }
};

Process::Process(std::vector<std::string> command, std::optional<Secret> credential, std::chrono::nanoseconds timeout,
                 std::size_t most_line, std::vector<std::string> withheld)
    : command_(std::move(command)),
      credential_(std::move(credential)),
      timeout_(timeout),
      most_line_(most_line),
      withheld_(std::move(withheld)) {}

Process::~Process() {
  std::lock_guard lock(mutex_);
  if (running_) running_->end();
}

std::string Process::label() const {
  std::string out;
  for (const Json& word : registry::shown_value(Json(command_))) {
    if (!out.empty()) out += ' ';
    out += word.get<std::string>();
  }
  return out;
}

QpuResult<std::unique_ptr<Process::Running>> Process::start() const {
  const std::string program = command_.empty() ? std::string() : command_.front();
  const std::vector<std::string> arguments(command_.empty() ? command_.end() : command_.begin() + 1, command_.end());
  child::Options options;
  options.environment = child::environment_without({"KIV_QPU_", "KIV_PROVIDER_", "AWS_"}, withheld_);
  if (credential_) options.environment->push_back("KIV_PROVIDER_CREDENTIAL=" + credential_->text);
  options.pipe_error = false;

  auto found = child::find_program(program);
  if (!found.ok()) return transport_error(program + ": " + found.error().text);
  auto started = child::start(found.value(), arguments, options);
  if (!started.ok()) return transport_error(program + ": " + started.error().text);
  if (started.value().input() < 0) return transport_error("the provider's process has no standard input");
  if (started.value().output() < 0) return transport_error("the provider's process has no standard output");

  auto running = std::make_unique<Running>(Running{std::move(started).value(), std::make_shared<AnswerQueue>()});
  const int output = running->child.take_output();
  try {
    std::thread(read_lines, output, running->answers, most_line_).detach();
  } catch (const std::system_error& e) {
    ::close(output);
    running->end();
    return transport_error("reading the provider's answer: " + os::Error::from_code(e.code()).text);
  }
  return running;
}

QpuResult<Json> Process::exchange(const Json& request) {
  std::lock_guard lock(mutex_);
  if (!running_) {
    auto started = start();
    if (!started.ok()) return std::move(started).error();
    running_ = std::move(started).value();
  }
  const auto ended = [&](std::string text) {
    running_->end();
    running_.reset();
    return transport_error(std::move(text));
  };
  const std::string line = request.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  auto wrote = os::write_all(running_->child.input(), line);
  if (!wrote.ok()) return ended("the provider's process did not take the message: " + wrote.error().text);

  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  AnswerQueue::Taken taken = running_->answers->take(deadline);
  if (std::holds_alternative<AnswerQueue::TimedOut>(taken)) {
    return ended("the provider's process gave no answer within " + seconds_text(timeout_) + " s, and was ended");
  }
  if (std::holds_alternative<AnswerQueue::Disconnected>(taken)) {
    std::unique_ptr<Running> gone = std::move(running_);
    gone->child.close_input();
    auto status = gone->child.wait();
    const std::string how = status.ok() ? child::status_text(status.value()) : std::string();
    return transport_error("the provider's process ended without an answer (" + how + ")");
  }
  auto& item = std::get<AnswerQueue::Item>(taken);
  if (auto* error = std::get_if<os::Error>(&item)) return ended("reading the provider's answer: " + error->text);
  const std::string& text = std::get<std::string>(item);
  auto value = kiv_zuverur::json::read(os::trim_white(text));
  if (!value.ok()) {
    return redact(QpuError{QpuError::Unexpected{"the provider's answer is not one line of JSON: " + value.error().message}},
                  credential_);
  }
  return std::move(value).value();
}

}  // namespace kiv_zuverur_qpu::open_provider
