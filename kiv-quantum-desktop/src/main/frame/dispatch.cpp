#include "main/frame/dispatch.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include <algorithm>
#include <vector>

#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/refusal.hpp"
#include "ijson.hpp"
#include "json.hpp"
#include "main/frame/background.hpp"
#include "main/frame/json_shape.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

constexpr std::uint64_t kCount32Max = 0xFFFFFFFFull;
// A count past 2^53 − 1 is not read alike by every JSON reader.
constexpr std::uint64_t kCount64Max = kiv_zuverur::json::kMostExactWhole;

std::string_view kind_wanted(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
      return "a string";
    case ArgKind::OptionalText:
      return "a string or null";
    case ArgKind::Flag:
      return "a boolean";
    case ArgKind::Count32:
      return "a whole number from 0 to 4294967295";
    case ArgKind::Count64:
      return "a whole number from 0 to 9007199254740991";
  }
  return "";
}

std::string wrong_argument(std::string_view command, std::string_view key, ArgKind kind) {
  return kiv_zuverur::engine::refusal::tag("command " + std::string(command) + ": argument \"" + std::string(key) +
                                               "\" must be " + std::string(kind_wanted(kind)),
                                           "J003")
      .message;
}

// A member of the call's object that names none of the command's arguments:
// refused naming it, so that a misspelt argument never runs as if absent.
std::optional<std::string> unknown_argument(const Command& command, const kiv_zuverur::ijson::Json& object) {
  for (const kiv_zuverur::ijson::Member& member : object.members) {
    const bool known = std::any_of(command.arguments.begin(), command.arguments.end(),
                                   [&](const ArgSpec& spec) { return spec.key == member.name; });
    if (known) continue;
    std::vector<std::string_view> keys;
    for (const ArgSpec& spec : command.arguments) keys.push_back(spec.key);
    const std::string listed = keys.empty() ? "it takes none" : "they are " + kiv_zuverur::text::joined(keys);
    return kiv_zuverur::engine::refusal::tag("command " + std::string(command.name) + ": " +
                                                 kiv_zuverur::engine::members::shown_path(member.name) +
                                                 " is not one of its arguments; " + listed,
                                             "J003")
        .message;
  }
  return std::nullopt;
}

// One argument of `kind` from its value, or none when the value is not of that kind.
std::optional<ArgValue> argument_of_kind(const kiv_zuverur::ijson::Json& value, ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
      if (value.is_string()) return ArgValue(value.text);
      return std::nullopt;
    case ArgKind::OptionalText:
      if (value.is_string()) return ArgValue(value.text);
      if (value.is_null()) return ArgValue(std::monostate{});
      return std::nullopt;
    case ArgKind::Flag:
      if (value.is_boolean()) return ArgValue(value.boolean);
      return std::nullopt;
    case ArgKind::Count32:
    case ArgKind::Count64: {
      if (!value.is_number()) return std::nullopt;
      auto count = kiv_zuverur::json::whole_literal(value.text, kind == ArgKind::Count32 ? kCount32Max : kCount64Max);
      if (!count) return std::nullopt;
      return ArgValue(*count);
    }
  }
  return std::nullopt;
}

// What `command` answers to a call whose arguments are read: each text its
// row gives a reader is read first, in order, the first that does not read
// answering with its refusal; else the body's answer to the values read.
std::string answer_call(const Command& command, const Velmora& state, Arguments arguments) {
  for (std::size_t i = 0; i < command.arguments.size(); ++i) {
    const ArgReader& read = command.arguments[i].read;
    if (!read) continue;
    auto value = read(arguments, i);
    if (!value.ok()) return std::move(value).error().answer;
    arguments.values.at(i) = std::move(value).value();
  }
  return command.body(state, arguments);
}

// Whether a quick call's arguments hold a document too dear to read on the
// calling thread: every text that opens as a JSON object or array is
// measured, whichever row reads it, since a route and a body alike would
// read it there.
bool document_argument_over(const Arguments& arguments) {
  for (const ArgValue& value : arguments.values) {
    const auto* text = std::get_if<std::string>(&value);
    if (text && looks_like_document(*text) && document_over(*text)) return true;
  }
  return false;
}

// The row as a task on the pool runs it: its documents read in the task,
// where the body runs, so that a long text is never read on the calling
// thread.
Command reading_in_its_task(const Command& command) {
  Command row = command;
  row.body = [command](const Velmora& state, const Arguments& arguments) {
    return answer_call(command, state, arguments);
  };
  return row;
}

}  // namespace

std::string error_json(std::string_view message) {
  kiv_zuverur::json::Json answer = kiv_zuverur::json::Json::object();
  answer["error"] = std::string(message);
  return kiv_zuverur::json::dump(answer);
}

kiv_zuverur::Result<Arguments> read_arguments(const Command& command, const kiv_zuverur::ijson::Json& object) {
  if (auto unknown = unknown_argument(command, object)) return kiv_zuverur::Error{std::move(*unknown)};
  Arguments read;
  read.values.reserve(command.arguments.size());
  for (const ArgSpec& spec : command.arguments) {
    const kiv_zuverur::ijson::Json* value = object.member(spec.key);
    if (!value || (value->is_null() && spec.kind != ArgKind::OptionalText)) {
      if (spec.kind == ArgKind::OptionalText) {
        read.values.emplace_back(std::monostate{});
        continue;
      }
      return kiv_zuverur::engine::members::missing("command " + std::string(command.name) + ": missing argument \"" +
                                                   std::string(spec.key) + "\"");
    }
    auto argument = argument_of_kind(*value, spec.kind);
    if (!argument) return kiv_zuverur::Error{wrong_argument(command.name, spec.key, spec.kind)};
    read.values.push_back(std::move(*argument));
  }
  return read;
}

bool dispatch(std::span<const Command> table, const Velmora& state, std::string_view name,
              const kiv_zuverur::ijson::Json& arguments, Reply reply, const Starts& start) {
  const Command* command = find_command(table, name);
  if (!command) return false;
  auto read = read_arguments(*command, arguments);
  if (!read.ok()) {
    reply.reject(read.error().message);
    return true;
  }
  if (command->runs == Runs::Background) {
    start_background(reading_in_its_task(*command), state, std::move(read).value(), std::move(reply),
                     start.background);
    return true;
  }
  // A quick call answers on this thread unless its measure finds it above
  // what the command answers at once; then it is refused, or its body goes
  // to the pool as a background command's does.
  std::optional<std::string> answer;
  std::size_t task_price = 0;
  // The room of an answer made here, held until it is handed over (and
  // counted as made).
  std::shared_ptr<const void> room;
  try {
    const Routing routing = document_argument_over(read.value()) ? Routing(AsBlockingTask{})
                            : command->route                     ? command->route(read.value())
                                                                 : Routing(AtOnce{});
    if (const auto* refused = std::get_if<Refused>(&routing)) {
      answer = refused->answer;
    } else if (const auto* now = std::get_if<AtOnce>(&routing)) {
      if (now->answer_bytes != 0 && start.room) room = start.room(now->answer_bytes);
      answer = answer_call(*command, state, std::move(read).value());
    } else {
      task_price = std::get<AsBlockingTask>(routing).answer_bytes;
    }
  } catch (...) {
    // A fault of a quick body must not unwind into the thread that made the call.
    reply.reject(stopped_on_fault(command->name));
    return true;
  }
  if (!answer) {
    start_background(reading_in_its_task(*command), state, std::move(read).value(), std::move(reply),
                     start.for_dear(task_price));
    return true;
  }
  reply.resolve(std::move(*answer));
  return true;
}

namespace {

// The reply of a call handed to the pool before its arguments were read:
// answered once by whatever the call comes to, or, should its task be
// dropped unrun, failed all the same.
class PendingReply {
 public:
  PendingReply(std::string name, Reply reply) : name_(std::move(name)), reply_(std::move(reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!taken_) reply_.reject("internal: the " + name_ + " command's call was dropped before it ran");
  }
  Reply take() {
    taken_ = true;
    return std::move(reply_);
  }

 private:
  std::string name_;
  Reply reply_;
  bool taken_ = false;
};

// Why a call's arguments are refused when they do not read as one object: a
// member written twice is named as one deeper down is, with its code, and a
// value that reads but is no object (a list, a text, a number, null) is coded
// as any value of the wrong kind is.
std::string unread_arguments(std::string_view name, std::string_view arguments_json,
                             const kiv_zuverur::ijson::Parsed<kiv_zuverur::ijson::Json>& arguments) {
  const std::string call = "command " + std::string(name) + ": ";
  if (!arguments.ok() && arguments.refusal().code == kiv_zuverur::ijson::code::duplicate_member) {
    if (const auto doubled = kiv_zuverur::json::doubled_member(arguments_json)) {
      return kiv_zuverur::engine::refusal::tag(call + kiv_zuverur::json::written_twice(*doubled), "J003").message;
    }
  }
  std::string words = call + "the arguments are not one JSON object";
  if (arguments.ok()) return kiv_zuverur::engine::named_call::not_an_object(std::move(words)).message;
  return words;
}

void read_and_dispatch(std::span<const Command> table, const Velmora& state, std::string_view name,
                       std::string_view arguments_json, Reply reply, const Starts& start) {
  auto arguments = kiv_zuverur::ijson::read(arguments_json, false);
  if (!arguments.ok() || !arguments->is_object()) {
    reply.reject(unread_arguments(name, arguments_json, arguments));
    return;
  }
  const std::string not_found = "command " + std::string(name) + " not found";
  auto reject = reply.reject;
  if (!dispatch(table, state, name, arguments.value(), std::move(reply), start)) reject(not_found);
}

}  // namespace

void call_command(std::span<const Command> table, const Velmora& state, std::string_view name,
                  std::string arguments_json, Reply reply, const Starts& start) {
  if (name.starts_with("plugin:")) {
    reply.reject("command " + std::string(name) + " not allowed");
    return;
  }
  if (!document_over(arguments_json)) {
    read_and_dispatch(table, state, name, arguments_json, std::move(reply), start);
    return;
  }
  // Arguments too dear to read here are read in a dear task, and the call
  // is made there: a quick body answers from that thread, a background one
  // goes on to the pool as any other (it may run for hours, and must not
  // keep a dear call's place that long).
  auto pending = std::make_shared<PendingReply>(std::string(name), std::move(reply));
  start.for_dear()([table, &state, name = std::string(name), text = std::move(arguments_json), pending, start] {
    read_and_dispatch(table, state, name, text, pending->take(), start);
  });
}

}  // namespace kiv_zuverur_desktop
