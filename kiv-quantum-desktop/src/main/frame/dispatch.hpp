// The command dispatcher: a call from the page names a command and carries one
// object of named arguments; the dispatcher finds the command by its exact
// name, reads the arguments the command's row lists, and runs its body at once
// (quick) or off the calling thread (background). Every command answers one
// JSON text; a call whose name is unknown or whose arguments are missing or of
// the wrong kind fails as a call, and its body never runs. A text that carries
// a document is read by its row's reader just before the body would run, on
// the body's thread: one that does not read answers the call with the
// command's refusal in the body's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "main/frame/command_row.hpp"
#include "main/frame/state.hpp"
#include "result.hpp"

namespace kiv_zuverur::ijson {
struct Json;
}

namespace kiv_zuverur_desktop {

class CallStop;

// The failure answer {"error": message}, written compactly.
std::string error_json(std::string_view message);

// How one call is answered: exactly one of the two, exactly once. `resolve`
// carries the command's answer text (a command's own failure included);
// `reject` fails the call with the shell's message and no JSON answer.
// `stop`, when the call brought one from where it arrived, is the flag its
// background body runs under; without it the body makes its own as it starts.
struct Reply {
  std::function<void(std::string answer)> resolve;
  std::function<void(std::string message)> reject;
  std::shared_ptr<const CallStop> stop = nullptr;
};

// Starts a background task off the calling thread; the task answers its call
// through its Reply when its body ends.
using StartBackground = std::function<void(std::function<void()> task)>;
// Starts a dear call's task once an answer priced at `price` bytes (none:
// not priced) has room among the answers in flight.
using StartDear = std::function<void(std::function<void()> task, std::size_t price)>;
// Waits until an answer priced at `price` bytes has room among the answers
// in flight, and holds that room until the token goes.
using HoldRoom = std::function<std::shared_ptr<const void>(std::size_t price)>;

// How the calls are started off the calling thread: a background command's
// body on the pool, and a quick call too dear to make where it was received
// (its arguments too long to read there, or its body above what its command
// answers at once), which the window holds to a few at once (`InFlight`).
// Given one way, it starts both. `room`, where given, is what a quick body
// made at once waits on for the room of its priced answer: the lane of big
// calls gives it; the lane of small calls, which must never wait, does not.
struct Starts {
  template <typename Start>
    requires std::is_invocable_v<Start&, std::function<void()>>
  Starts(Start both)
      : background(both), dear([both](std::function<void()> task, std::size_t) mutable { both(std::move(task)); }) {}
  Starts(StartBackground background_tasks, StartDear dear_tasks)
      : background(std::move(background_tasks)), dear(std::move(dear_tasks)) {}
  // Dear calls started however their answers are priced.
  Starts(StartBackground background_tasks, StartBackground dear_tasks)
      : background(std::move(background_tasks)),
        dear([dear_tasks = std::move(dear_tasks)](std::function<void()> task, std::size_t) {
          dear_tasks(std::move(task));
        }) {}

  // The start of a dear call whose answer is priced at `price` bytes.
  StartBackground for_dear(std::size_t price = 0) const {
    return [dear = dear, price](std::function<void()> task) { dear(std::move(task), price); };
  }

  StartBackground background;
  StartDear dear;
  HoldRoom room = nullptr;
};

// Reads the arguments `command` lists, in its order, from an argument object.
// A key it does not list is refused naming it (J003); else the message of the
// first argument missing ("missing argument \"qasm\"", J001, as a job without
// its program) or of the wrong kind (J003).
kiv_zuverur::Result<Arguments> read_arguments(const Command& command, const kiv_zuverur::ijson::Json& object);

// Dispatches one call by exact name over `table`: false when no row bears the
// name (nothing is answered then); else the call is answered through `reply`,
// a quick one before this returns (or from the dear task it starts), a
// background one from the task it starts.
bool dispatch(std::span<const Command> table, const Velmora& state, std::string_view name,
              const kiv_zuverur::ijson::Json& arguments, Reply reply, const Starts& start);

// What the shell does with a call from its own page: the arguments arrive as
// one JSON text, read strictly. Shell commands ("plugin:" names) are refused as
// not allowed, a name no row bears as not found, arguments that are not an
// object as such, and a member written twice in them naming it ("`qasm` is
// written twice: ...", J003, as one deeper down is); everything else goes to
// `dispatch`.
// The text is taken, not copied: a call may carry hundreds of megabytes;
// arguments too long to read on the calling thread are read in a dear task.
void call_command(std::span<const Command> table, const Velmora& state, std::string_view name,
                  std::string arguments_json, Reply reply, const Starts& start);

}  // namespace kiv_zuverur_desktop
