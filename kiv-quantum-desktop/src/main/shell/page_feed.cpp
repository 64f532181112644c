/*
 * Limits the bytes of big answers out at once; offer and taken both end in hand_on, which keeps
 * the queue's order.
 */
#include "main/shell/page_feed.hpp"

#include <algorithm>
#include <utility>

namespace kiv_zuverur_desktop {

void PageFeed::offer(std::size_t bytes, Hand hand) {
  if (bytes < kFedBytes) {
    hand(false);
    return;
  }
  waiting_.push_back(Waiting{bytes, std::move(hand)});
  hand_on();
}

void PageFeed::taken(Page page, std::size_t bytes) {
  if (page != page_) return;
  out_ -= std::min(bytes, out_);
  hand_on();
}

void PageFeed::page_gone() {
  ++page_;
  out_ = 0;
  std::deque<Waiting> all = std::exchange(waiting_, {});
  for (Waiting& answer : all) answer.hand(false);
}

void PageFeed::hand_on() {
  // With nothing out, even an answer above the bound goes, or it would block the queue for good.
  while (!waiting_.empty() && (out_ == 0 || out_ + waiting_.front().bytes <= most_bytes_)) {
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    out_ += next.bytes;
    next.hand(true);
  }
}

}  // namespace kiv_zuverur_desktop
