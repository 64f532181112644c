// Whether the window shows its page again after the web process behind it
// died. A page that dies again and again soon after each new start would only
// spin: three new starts within a minute are allowed, and the next death in
// that minute ends the reloading for good.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace kiv_zuverur_desktop {

class PageRevival {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kMostStarts = 3;
  static constexpr Clock::duration kWithin = std::chrono::minutes(1);

  // Called when the page's web process died at `now`: true when the page is
  // to be loaded again (the start is counted), false once the window has
  // given up, which it then does for every later death too.
  bool may_reload(Clock::time_point now);

  bool given_up() const { return given_up_; }

 private:
  std::array<Clock::time_point, kMostStarts> starts_{};
  std::size_t count_ = 0;
  bool given_up_ = false;
};

}  // namespace kiv_zuverur_desktop
