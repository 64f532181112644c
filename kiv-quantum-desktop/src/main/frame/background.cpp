#include "main/frame/background.hpp"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "main/frame/call_stop.hpp"
#include "main/frame/task_state.hpp"

namespace kiv_zuverur_desktop {

namespace {

thread_local const std::atomic<bool>* running_body_stop = nullptr;

// The stop flag of the body running on this thread, for as long as this
// lives: the one its call arrived with, or one of its own.
class BodyStop {
 public:
  BodyStop(const std::shared_ptr<CancelFlag>& flag, std::shared_ptr<const CallStop> arrived)
      : stop_(arrived ? std::move(arrived) : std::make_shared<const CallStop>(flag)) {
    running_body_stop = &stop_->flag();
  }
  BodyStop(const BodyStop&) = delete;
  BodyStop& operator=(const BodyStop&) = delete;
  ~BodyStop() { running_body_stop = nullptr; }

 private:
  std::shared_ptr<const CallStop> stop_;
};

// Answers as the row says for a body that ended without returning.
void answer_unfinished(Unfinished unfinished, const Reply& reply, const std::string& description) {
  if (unfinished == Unfinished::AnswersError) {
    reply.resolve(error_json(description));
  } else {
    reply.reject(description);
  }
}

// One background call from its hand-over to its answer, shared by the copies
// of its task. Should the last copy go without the body having run, the call
// is answered all the same.
class Call {
 public:
  Call(const Command& command, const Velmora& shell_state, Reply reply, TaskBody body)
      : name_(command.name),
        unfinished_(command.unfinished),
        reply_(std::move(reply)),
        body_(std::move(body)),
        shell_state_(shell_state),
        task_state_(command.takes_state ? std::make_unique<TaskState>(shell_state) : nullptr) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() {
    if (answered_) return;
    answer(std::nullopt, "internal: the " + std::string(name_) + " command's body was dropped before it ran");
  }

  void run() {
    std::optional<std::string> text;
    std::string fault;
    try {
      const BodyStop stop(shell_state_.cancelled, reply_.stop);
      // A body that does not take the state leaves the shell's alone.
      text = body_(task_state_ ? task_state_->state() : shell_state_);
    } catch (...) {
      fault = stopped_on_fault(name_);
    }
    // Everything the body held goes before its answer does; the key copy is
    // wiped with it.
    body_ = nullptr;
    task_state_.reset();
    answer(std::move(text), fault);
  }

 private:
  void answer(std::optional<std::string> text, const std::string& fault) {
    answered_ = true;
    try {
      if (text) {
        reply_.resolve(std::move(*text));
      } else {
        answer_unfinished(unfinished_, reply_, fault);
      }
    } catch (...) {
      // The shell could not take the answer; it is told once more, as a
      // failed call, if it can be told at all.
      try {
        reply_.reject(stopped_on_fault(name_));
      } catch (...) {
      }
    }
  }

  std::string_view name_;
  Unfinished unfinished_;
  Reply reply_;
  TaskBody body_;
  const Velmora& shell_state_;
  std::unique_ptr<TaskState> task_state_;
  bool answered_ = false;
};

}  // namespace

std::string stopped_on_fault(std::string_view command) {
  const std::string head = "internal: the " + std::string(command) + " command stopped";
  try {
    throw;
  } catch (const std::exception& fault) {
    return head + ": " + fault.what();
  } catch (...) {
    return head + " on a fault that does not say what it is";
  }
}

const std::atomic<bool>* body_stop() { return running_body_stop; }

bool body_cancelled() {
  const std::atomic<bool>* stop = body_stop();
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

std::string cancelled_answer() { return error_json("cancelled"); }

void start_background(const Command& command, const Velmora& state, Arguments arguments, Reply reply,
                      const StartBackground& start) {
  Prepared prepared;
  if (command.prepare) {
    try {
      prepared = command.prepare(arguments);
    } catch (...) {
      answer_unfinished(command.unfinished, reply, stopped_on_fault(command.name));
      return;
    }
  } else {
    prepared = TaskBody([body = command.body, arguments = std::move(arguments)](const Velmora& task_state) {
      return body(task_state, arguments);
    });
  }
  if (auto* now = std::get_if<AnswerNow>(&prepared)) {
    reply.resolve(std::move(now->text));
    return;
  }
  if (auto* fail = std::get_if<FailCall>(&prepared)) {
    reply.reject(std::move(fail->message));
    return;
  }
  auto call = std::make_shared<Call>(command, state, std::move(reply), std::move(std::get<TaskBody>(prepared)));
  try {
    start([call] { call->run(); });
  } catch (...) {
    // A task that never reached the pool is answered as the call goes.
  }
}

}  // namespace kiv_zuverur_desktop
