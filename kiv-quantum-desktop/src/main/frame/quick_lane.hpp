// The threads that make the window's calls. The window's own thread only
// receives calls and hands their answers back: a quick body that ran there,
// however short its bound meant it to be, held the whole window while it ran.
// Two lanes of one thread each make them: small calls (a few kilobytes of
// arguments whose programs read within a couple of thousand steps: `signer`,
// `cancel`, a lint of the program typed) on one, every other call on the
// other, so that a small call is answered at once even behind a burst of a
// hundred drawings of megabytes. Each lane makes its calls one at a time and
// in the order they were made; the lane of big calls starts none while the
// answers in flight are over their budget, and makes one whose route priced
// its answer once that answer has room (the lane of small calls never
// waits). A background body started from either goes to the pool as before,
// a quick call priced above what its command answers at once to the dear
// calls of `InFlight`. The lanes' threads stand below the window's
// (`helper_threads`), the small calls' closer to it than the big ones'.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"
#include "main/frame/blocking_pool.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/helper_threads.hpp"
#include "main/frame/in_flight.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

// A call's arguments as they arrive, read on the lane that makes the call:
// reading a long body is work the window's thread does not do.
class ArgumentsSource {
 public:
  virtual ~ArgumentsSource() = default;
  // Reads on until at least `most` bytes are in, or to the end: whether the
  // end was reached, or why the arguments could not be read.
  virtual kiv_zuverur::Result<bool> read_up_to(std::size_t most) = 0;
  // Everything read so far, given up.
  virtual std::string take() = 0;
};

// The largest call the lane of small calls makes: the JSON text of its
// arguments, and every program in it as `arguments_over` measures one.
inline constexpr ProgramBound kSmallCall{16'384, 128, 2'000, 20'000};

// Whether arguments, read whole, make a small call.
bool small_call(std::string_view arguments_json);

class QuickLane {
 public:
  // The lane of big calls waits for room among the answers of `in_flight`.
  explicit QuickLane(InFlight& in_flight)
      : in_flight_(in_flight),
        small_(1, BlockingPool::kKeepIdle, kSmallCallThread),
        big_(1, BlockingPool::kKeepIdle, kBigCallThread) {}

  // Makes one call through the shell's front (`call_command`) on a lane and
  // returns at once; the call is answered through `reply` from there, or
  // from the task it starts. Its arguments are read on the lane of small
  // calls as far as a small call's, the rest on the lane of big ones. The
  // table and the state outlive the lane.
  void call(std::span<const Command> table, const Velmora& state, std::string name,
            std::shared_ptr<ArgumentsSource> arguments, Reply reply, Starts start);

 private:
  InFlight& in_flight_;
  BlockingPool small_;
  BlockingPool big_;
};

// The application's lanes, over `in_flight()`: made on first use, never
// freed, like the pool.
QuickLane& quick_lane();

}  // namespace kiv_zuverur_desktop
