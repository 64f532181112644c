#include "main/shell/page_revival.hpp"

#include <algorithm>

namespace kiv_zuverur_desktop {

bool PageRevival::may_reload(Clock::time_point now) {
  if (given_up_) return false;
  // Starts older than the window no longer count against the page.
  const auto recent =
      std::remove_if(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(count_),
                     [now](Clock::time_point start) { return now - start >= kWithin; });
  count_ = static_cast<std::size_t>(recent - starts_.begin());
  if (count_ == kMostStarts) {
    given_up_ = true;
    return false;
  }
  starts_[count_++] = now;
  return true;
}

}  // namespace kiv_zuverur_desktop
