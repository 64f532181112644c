// One row of the command table: a command's name, the arguments it reads in
// order with their kinds (and, for a text that carries a document, how it is
// read), whether it takes the application state, whether it answers at once
// on the calling thread or in the background, and its body. The table itself
// (`main/commands/commands.hpp`) lies above the bodies it names; the frame
// that reads and runs a call needs only the rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.hpp"
#include "main/frame/at_once.hpp"
#include "main/frame/state.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

// How one argument is read from the call's argument object.
enum class ArgKind {
  Text,          // a JSON string
  OptionalText,  // a JSON string, or absent (missing or null)
  Flag,          // true or false
  Count32,       // a whole number from 0 to 2^32 - 1
  Count64,       // a whole number from 0 to 2^53 - 1, which every JSON reader reads alike
};

// One argument as read: absent (only an optional text), a text, a flag or a
// count; or, for a text whose row gives it a reader, the value read from it:
// a JSON document (shared, so that copies of the arguments stay cheap) or a
// template's inputs.
using ArgValue = std::variant<std::monostate, std::string, bool, std::uint64_t,
                              std::shared_ptr<const kiv_zuverur::json::Json>, kiv_zuverur::qasm::Inputs>;

// The arguments of one call, in the table's reading order.
struct Arguments {
  std::vector<ArgValue> values;

  const std::string& text(std::size_t i) const { return std::get<std::string>(values.at(i)); }
  const std::string* optional_text(std::size_t i) const { return std::get_if<std::string>(&values.at(i)); }
  bool flag(std::size_t i) const { return std::get<bool>(values.at(i)); }
  std::uint64_t count(std::size_t i) const { return std::get<std::uint64_t>(values.at(i)); }
  const kiv_zuverur::json::Json& json(std::size_t i) const {
    return *std::get<std::shared_ptr<const kiv_zuverur::json::Json>>(values.at(i));
  }
  // Null where the reader found no document (an optional one left blank).
  const kiv_zuverur::json::Json* optional_json(std::size_t i) const {
    const auto* read = std::get_if<std::shared_ptr<const kiv_zuverur::json::Json>>(&values.at(i));
    return read ? read->get() : nullptr;
  }
  const kiv_zuverur::qasm::Inputs& inputs(std::size_t i) const {
    return std::get<kiv_zuverur::qasm::Inputs>(values.at(i));
  }
};

// Reads the text of the argument at `at` (the call's other arguments there
// for the words of a refusal) into the value the body takes, or refuses the
// call with the command's own answer: the dispatcher reads a document once,
// before the body runs, and never hands a body the text.
using ArgReader = std::function<kiv_zuverur::Result<ArgValue, Refused>(const Arguments& call, std::size_t at)>;

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  ArgReader read = nullptr;
};

enum class Runs { Quick, Background };

// A command's body: its answer, one JSON text, success or failure alike. The
// state is there for every body; those that do not take it leave it alone.
using CommandBody = std::function<std::string(const Velmora& state, const Arguments& arguments)>;

// How a background call is answered when its body ends without returning (it
// stopped on an internal fault, or was dropped before it ran): most fail the
// call; a few answer {"error": …} so that the call still succeeds.
enum class Unfinished { FailsCall, AnswersError };

// What a background command's task does on the calling thread before the
// hand-over, where a command needs to: answer at once (no body starts), fail
// the call, or give the body to run on the pool with what it read moved in.
struct AnswerNow {
  std::string text;
};
struct FailCall {
  std::string message;
};
using TaskBody = std::function<std::string(const Velmora& task_state)>;
using Prepared = std::variant<TaskBody, AnswerNow, FailCall>;
using Prepare = std::function<Prepared(const Arguments& arguments)>;

// A quick command's measure of one call against the largest input its module
// says it answers at once, taken on the calling thread before the body runs.
using Route = std::function<Routing(const Arguments& arguments)>;

struct Command {
  std::string_view name;
  std::vector<ArgSpec> arguments;
  bool takes_state;
  Runs runs;
  // Runs on the argument values as read; unused when `prepare` is given.
  CommandBody body;
  Unfinished unfinished = Unfinished::FailsCall;
  // Background only; without it the task hands `body` over as it is.
  Prepare prepare = nullptr;
  // Quick only; without it every call runs at once. A call it finds above
  // the bound runs as a blocking task (`body` handed over as a background
  // command's is) or is answered with its refusal.
  Route route = nullptr;
};

// The row whose name equals `name` exactly (byte for byte), or null.
const Command* find_command(std::span<const Command> table, std::string_view name);

}  // namespace kiv_zuverur_desktop
