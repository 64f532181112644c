#include "main/frame/quick_lane.hpp"

#include <utility>

namespace kiv_zuverur_desktop {

void QuickLane::call(std::span<const Command> table, const Velmora& state, std::string name, ArgumentsText arguments,
                     Reply reply, StartBackground start) {
  // Should the lane's thread fail to start, the task is dropped with its
  // reply unanswered, which the caller's holder of the call notices.
  thread_.submit([table, &state, name = std::move(name), arguments = std::move(arguments), reply = std::move(reply),
                  start = std::move(start)]() mutable {
    kiv_zuverur::Result<std::string> text = arguments();
    if (!text.ok()) {
      reply.reject(text.error().message);
      return;
    }
    call_command(table, state, name, std::move(text).value(), std::move(reply), start);
  });
}

QuickLane& quick_lane() {
  static QuickLane* const lane = new QuickLane();
  return *lane;
}

}  // namespace kiv_zuverur_desktop
