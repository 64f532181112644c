// The big answers on their way to the page. The web engine streams an
// answer to the page's process in pieces of 8 KiB, each a message the
// page's one thread handles in order, behind every piece sent before it:
// on three cores a burst of pictures once had some forty megabytes queued
// there, and a `signer` called meanwhile waited most of a second for its
// turn, its request and its answer both. So only so many bytes of big
// answers are out at once: an answer is handed to the web engine while
// those sent but not yet taken by the page are within the feed's bound (or
// none are), the others wait in the order made; an answer counts from when
// it is handed over until the page has taken it (a mark sent after its last
// piece has come back). Small answers never wait here. The window's thread
// alone uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace kiv_zuverur_desktop {

class PageFeed {
 public:
  // Answers from this size up go through the feed.
  static constexpr std::size_t kFedBytes = std::size_t{1} << 16;
  // The bytes out at once.
  static constexpr std::size_t kMostBytes = std::size_t{8} << 20;

  explicit PageFeed(std::size_t most_bytes = kMostBytes) : most_bytes_(most_bytes) {}

  // Hands an answer of `bytes` over through `hand` now when it is small or
  // the feed has room, else once it has, after those offered before it.
  // `hand` is told whether the answer counts among those out, to be told
  // taken once the page has it (not a small one, nor one handed on as its
  // page went away).
  using Hand = std::function<void(bool counted)>;
  void offer(std::size_t bytes, Hand hand);

  // Which page the answers are fed to; a mark made for another is stale.
  using Page = std::uint64_t;
  Page page() const { return page_; }

  // The page has taken an answer of `bytes` handed over while `page` was
  // shown: its bytes leave the feed and the answers waiting are handed on
  // while there is room.
  void taken(Page page, std::size_t bytes);

  // The page went away (a reload, its process died): what was out leaves,
  // and every answer waiting is handed on at once (the web engine drops
  // what a page gone asked for).
  void page_gone();

  std::size_t out() const { return out_; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  struct Waiting {
    std::size_t bytes;
    Hand hand;
  };
  void hand_on();

  const std::size_t most_bytes_;
  std::size_t out_ = 0;
  Page page_ = 0;
  std::deque<Waiting> waiting_;
};

}  // namespace kiv_zuverur_desktop
