// The sliding-window matching decoder of a memory experiment whose detectors
// arrive round by round. The rounds are cut into overlapping windows; each is
// matched on its own graph as soon as its last round is in, and only the
// edges that start in its first `commit` rounds are applied. Applying an edge
// flips its detectors, so an edge reaching past the committed rounds hands
// its far detector over to the next window.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "result.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_match/matching_graph.hpp"

namespace kiv_zuverur::zuverur_window {

struct Window {
  zuverur_match::MatchingGraph graph;  // boundary node = detectors.size()
  // Global detector numbers, ascending; a detector's position here is its
  // number in the window's graph.
  std::vector<std::uint32_t> detectors;
  // The rounds [start, end), of which the first `commit` have their edges
  // applied.
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t commit = 0;
};

// A window's model and its detectors (global numbers, ascending).
struct WindowModel {
  zuverur_frame::ErrorModel model;
  std::vector<std::uint32_t> detectors;
};

// The restriction of `model` to the rounds [start, end): the mechanisms whose
// earliest round lies there, renumbered to the window's detectors, with those
// outside dropped (a part survives while it keeps a detector or an
// observable; a mechanism while it keeps a detector).
WindowModel window_model(const zuverur_frame::ErrorModel& model, std::span<const std::uint32_t> rounds,
                         std::uint32_t start, std::uint64_t end);

struct StreamDecoder {
  zuverur_frame::ErrorModel model;
  std::vector<std::uint32_t> rounds;  // per detector: its round
  std::vector<Window> windows;
  std::uint64_t budget_ns = 0;  // kept for the caller's timing report
  std::uint32_t commit = 0;
  std::uint32_t buffer = 0;
  std::uint32_t total_rounds = 0;  // the largest round + 1; 0 without detectors
  std::uint32_t span = 0;         // the most rounds one mechanism spans

  // Every detector's round is its last coordinate, a whole number from 0 to
  // 4294967294. Fails when a coordinate is not a round, when `commit` is 0,
  // when a mechanism spans more rounds than `buffer`, when a window's model
  // has a part of three or more detectors, or when the windows would hold
  // more than `memory_bytes` (what the job's memory leaves them, beside the
  // detectors' rounds): their count is weighed before the first is built,
  // and what each holds as it is built.
  static Result<StreamDecoder> create(zuverur_frame::ErrorModel model, std::uint32_t commit, std::uint32_t buffer,
                                      std::uint64_t budget_ns, std::uint64_t memory_bytes);
};

// How many windows `commit` and `buffer` cut `round_count` rounds into.
std::uint64_t window_count(std::uint64_t round_count, std::uint32_t commit, std::uint32_t buffer);

// The bytes a built window holds: its own, its detectors' and its graph's.
std::uint64_t held_bytes(const Window& window);
// The bytes a built decoder holds: its copy of the model, the detectors'
// rounds and its windows (of which the rounds and the windows are held
// within `create`'s memory).
std::uint64_t held_bytes(const StreamDecoder& decoder);

// The latest round of the detectors minus the earliest (detectors not empty).
std::uint32_t span_of(std::span<const std::uint32_t> rounds, std::span<const std::uint32_t> detectors);

struct WindowReport {
  std::uint64_t fired = 0;    // the window's detectors flagged when it was decoded
  std::uint64_t applied = 0;  // the edges it applied
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t commit = 0;
  bool operator==(const WindowReport&) const = default;
};

// One shot on its way through the windows. A stream keeps all of its shot's
// state; the decoder it runs on is only read, so streams on several threads
// may share one.
class Stream {
 public:
  explicit Stream(std::shared_ptr<const StreamDecoder> decoder);

  // Flips the fired state of a detector of the model.
  void flip(std::uint32_t detector);
  // Decodes the next window; on failure the stream is left as it was. Must
  // not be called once every window is decoded.
  zuverur_match::MatchResult<WindowReport> window();
  bool finished() const { return next_ == decoder_->windows.size(); }

  const std::vector<bool>& syndrome() const { return syndrome_; }
  const std::vector<WindowReport>& reports() const { return reports_; }
  std::uint64_t observables() const { return observables_; }
  const StreamDecoder& decoder() const { return *decoder_; }

 private:
  std::vector<bool> syndrome_;
  std::vector<WindowReport> reports_;
  std::shared_ptr<const StreamDecoder> decoder_;
  std::size_t next_ = 0;
  std::uint64_t observables_ = 0;
};

// Feeds one shot's fired detectors (global numbers, each once) to a fresh
// stream round by round, decoding each window as soon as its last round is
// in, and the window that ends with the model's last round after the shot.
// When `decoded_after` is given, it receives for each window the number of
// rounds that had arrived when it was decoded. A failing window fails the
// shot.
zuverur_match::MatchResult<std::uint64_t> decode_shot(Stream& stream, std::span<const std::uint32_t> fired,
                                                      std::vector<std::uint64_t>* decoded_after = nullptr);

}  // namespace kiv_zuverur::zuverur_window
