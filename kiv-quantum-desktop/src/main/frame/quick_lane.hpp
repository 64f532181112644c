// The thread that runs the quick commands. The window's own thread only
// receives calls and hands their answers back: a quick body that ran there,
// however short its bound meant it to be, held the whole window while it ran.
// Quick calls still run one at a time and in the order they were made, as the
// page expects of them; a background body started from one goes to the pool
// as before.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "main/frame/blocking_pool.hpp"
#include "main/frame/dispatch.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

// The JSON text of a call's arguments, made on the lane: reading a long body
// is work the window's thread does not do. A body that could not be read
// fails its call with the reason.
using ArgumentsText = std::function<kiv_zuverur::Result<std::string>()>;

// A lane of one thread: its calls run one after another, in the order given.
class QuickLane {
 public:
  QuickLane() : thread_(1) {}

  // Makes one call through the shell's front (`call_command`) on the lane's
  // thread and returns at once; the call is answered through `reply` from
  // there, or from the pool for a body that runs as a task. Making and
  // reading the arguments' text is part of the call, so it happens on the
  // lane too. The table and the state outlive the lane.
  void call(std::span<const Command> table, const Velmora& state, std::string name, ArgumentsText arguments,
            Reply reply, StartBackground start);

 private:
  BlockingPool thread_;
};

// The application's lane: made on first use, never freed, like the pool.
QuickLane& quick_lane();

}  // namespace kiv_zuverur_desktop
