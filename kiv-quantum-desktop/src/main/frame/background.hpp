// The frame of every background command: the call's task prepares the body's
// inputs on the calling thread (a copy of what the command takes of the
// application state, and whatever its own preparation reads), hands the body
// to the pool of blocking threads, and answers the call exactly once when the
// body ends. A body that stops on an internal fault (throws), or is dropped
// before it runs, never ends the application: its call fails, or answers
// {"error": …} for the commands whose row says so.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "main/frame/command_row.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/state.hpp"

namespace kiv_zuverur_desktop {

// Hands one call of a background command over through `start`, its arguments
// already read. The state belongs to the shell and outlives every call.
void start_background(const Command& command, const Velmora& state, Arguments arguments, Reply reply,
                      const StartBackground& start);

// What is said of a command whose body stopped on the fault now being
// handled; called only inside a catch block.
std::string stopped_on_fault(std::string_view command);

// The stop flag of the background body running on this thread: set by
// `cancel` while the body runs, for a long body to check between its units
// of work and end early. Null on a thread that runs no background body.
const std::atomic<bool>* body_stop();

// Whether `cancel` has reached the background body running on this thread.
bool body_cancelled();

// The answer of a body that `cancel` ended: {"error":"cancelled"}, as a
// cancelled job answers.
std::string cancelled_answer();

}  // namespace kiv_zuverur_desktop
