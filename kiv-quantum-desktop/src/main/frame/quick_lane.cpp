#include "main/frame/quick_lane.hpp"

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "main/frame/call_stop.hpp"

namespace kiv_zuverur_desktop {

bool small_call(std::string_view arguments_json) {
  return arguments_json.size() <= kSmallCall.bytes && !arguments_over(arguments_json, kSmallCall);
}

void QuickLane::call(std::span<const Command> table, const Velmora& state, std::string name,
                     std::shared_ptr<ArgumentsSource> arguments, Reply reply, Starts start) {
  // The call counts as running from here: a `cancel` made after it, while
  // its arguments are read or its work priced, reaches its body.
  if (!reply.stop) reply.stop = std::make_shared<const CallStop>(state.cancelled);
  // Should a lane's thread fail to start, its task is dropped with its reply
  // unanswered, which the caller's holder of the call notices.
  small_.submit([this, table, &state, name = std::move(name), arguments = std::move(arguments),
                 reply = std::move(reply), start = std::move(start)]() mutable {
    // Nothing made on this lane waits for room, however its answer is priced.
    start.room = nullptr;
    auto ended = arguments->read_up_to(kSmallCall.bytes + 1);
    if (!ended.ok()) {
      reply.reject(ended.error().message);
      return;
    }
    // Arguments read whole on this lane are handed on as they are; the
    // rest of longer ones is read on the other.
    std::optional<std::string> whole;
    if (ended.value()) {
      whole = arguments->take();
      if (small_call(*whole)) {
        call_command(table, state, name, std::move(*whole), std::move(reply), start);
        return;
      }
    }
    start.room = [this](std::size_t price) -> std::shared_ptr<const void> {
      return std::make_shared<InFlight::Held>(in_flight_.room_for(price));
    };
    big_.submit([this, table, &state, name = std::move(name), arguments = std::move(arguments),
                 whole = std::move(whole), reply = std::move(reply), start = std::move(start)]() mutable {
      in_flight_.wait_for_room();
      if (!whole) {
        auto read = arguments->read_up_to(std::numeric_limits<std::size_t>::max());
        if (!read.ok()) {
          reply.reject(read.error().message);
          return;
        }
        whole = arguments->take();
      }
      call_command(table, state, name, std::move(*whole), std::move(reply), start);
    });
  });
}

QuickLane& quick_lane() {
  static QuickLane* const lanes = new QuickLane(in_flight());
  return *lanes;
}

}  // namespace kiv_zuverur_desktop
