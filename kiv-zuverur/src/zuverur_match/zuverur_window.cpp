/*
 * Cuts a detector error model into overlapping windows of rounds, each with its own matching
 * graph, and decodes a shot window by window, carrying the result forward. StreamDecoder::create
 * checks the model, builds the windows and is then shared as const; a Stream holds one shot's
 * changing state: the syndrome, the observables so far and the next window. Each window looks at
 * its committed rounds plus a buffer, but applies just the corrections that begin in the committed
 * rounds. Those corrections flip syndrome bits, possibly in the buffer, which the next window then
 * reads, so windows must run in order. decode_shot drives this by flipping detectors in by round
 * and decoding each window once its rounds have arrived.
 */
#include "zuverur_window.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "text.hpp"
#include "zuverur_match/decode.hpp"

namespace kiv_zuverur::zuverur_window {

namespace {

// Serves both as the mark of a detector without a local number and as the starting value for a
// minimum over rounds. No accepted round equals it, since rounds stop one below.
constexpr std::uint32_t kOutsideWindow = 4294967295U;
// The latest round a detector may have: one past it, the count of rounds,
// still fits in 32 bits.
constexpr double kLastRound = 4294967294.0;

// Each detector's round, read from its last coordinate.
Result<std::vector<std::uint32_t>> detector_rounds(const zuverur_frame::ErrorModel& model) {
  if (model.coords.size() != model.detectors) {
    return Error{"every detector needs coordinates whose last is its round"};
  }
  std::vector<std::uint32_t> rounds(model.detectors);
  for (std::uint32_t d = 0; d < model.detectors; ++d) {
    const std::vector<double>& c = model.coords[d];
    if (c.empty()) return Error{"detector " + std::to_string(d) + " has no coordinates"};
    const double r = c.back();
    // Written so that NaN fails every comparison and lands in the refusal.
    if (!(r >= 0.0 && r <= kLastRound && std::floor(r) == r)) {
      return Error{"detector " + std::to_string(d) + "'s last coordinate " + text::display(r) + " is not a round"};
    }
    // The cast is exact: the check above leaves whole numbers from 0 to 4294967294, so 2.5, -1 and
    // infinity never get here.
    rounds[d] = static_cast<std::uint32_t>(r);
  }
  return rounds;
}

void check_stream_detector(std::uint32_t d, std::size_t count) {
  if (d >= count) internal_fault("a detector number past the model's detectors");
}

template <typename T>
std::uint64_t vector_bytes(const std::vector<T>& v) {
  // Capacity, not size, because spare room takes memory too.
  return static_cast<std::uint64_t>(v.capacity()) * sizeof(T);
}

// What the fewest windows take, however empty: the window and its graph's
// list for the boundary node.
constexpr std::uint64_t kLeastWindowBytes = sizeof(Window) + sizeof(std::vector<zuverur_match::Neighbour>);

Error over_memory(std::string what, std::uint64_t bytes, std::uint64_t memory_bytes) {
  return Error{std::move(what) + " hold at least " + text::bytes_text(static_cast<double>(bytes)) + ", more than the " +
               text::bytes_text(static_cast<double>(memory_bytes)) + " they may hold"};
}

}  // namespace

// Must agree with the loop in StreamDecoder::create, which reserves by this count. With 10 rounds,
// commit 3 and buffer 2, reach is 5 and the result is (10 - 5 + 3 - 1) / 3 + 1 = 3: windows over
// rounds 0-4, 3-7 and 6-9.
std::uint64_t window_count(std::uint64_t round_count, std::uint32_t commit, std::uint32_t buffer) {
  if (round_count == 0 || commit == 0) return 0;
  // Window i reaches round i·commit + commit + buffer; the first that
  // reaches the last round is the last window.
  const std::uint64_t reach = std::uint64_t{commit} + buffer;
  if (reach >= round_count) return 1;
  return (round_count - reach + commit - 1) / commit + 1;
}

std::uint64_t held_bytes(const Window& window) {
  const zuverur_match::MatchingGraph& g = window.graph;
  // The adjacency term covers the outer array of list headers; the loop below adds what each list
  // holds.
  std::uint64_t bytes = sizeof(Window) + vector_bytes(window.detectors) + vector_bytes(g.adjacency) +
                        vector_bytes(g.boundary_paths) + vector_bytes(g.boundary_pred);
  for (const auto& near : g.adjacency) bytes += vector_bytes(near);
  return bytes;
}

std::uint64_t held_bytes(const StreamDecoder& decoder) {
  std::uint64_t bytes = zuverur_frame::model_bytes(decoder.model) + vector_bytes(decoder.rounds);
  for (const Window& w : decoder.windows) bytes += held_bytes(w);
  return bytes;
}

// The distance from the earliest to the latest round among the detectors: rounds 4, 6 and 5 give
// 2. An empty list is a fault, so callers skip mechanisms without detectors first.
std::uint32_t span_of(std::span<const std::uint32_t> rounds, std::span<const std::uint32_t> detectors) {
  if (detectors.empty()) internal_fault("the span of a mechanism without detectors");
  std::uint32_t low = kOutsideWindow, high = 0;
  for (std::uint32_t d : detectors) {
    check_stream_detector(d, rounds.size());
    low = std::min(low, rounds[d]);
    high = std::max(high, rounds[d]);
  }
  return high - low;
}

// Builds the model of rounds start up to, but not including, end, with detectors renumbered from 0
// in their global order; out.detectors maps a local number back to the global one.
WindowModel window_model(const zuverur_frame::ErrorModel& model, std::span<const std::uint32_t> rounds,
                         std::uint32_t start, std::uint64_t end) {
  WindowModel out;
  std::vector<std::uint32_t> local(rounds.size(), kOutsideWindow);
  for (std::uint32_t d = 0; d < rounds.size(); ++d) {
    if (rounds[d] >= start && rounds[d] < end) {
      local[d] = static_cast<std::uint32_t>(out.detectors.size());
      out.detectors.push_back(d);
    }
  }
  const auto renumber = [&](const std::vector<std::uint32_t>& global) {
    std::vector<std::uint32_t> inside;
    for (std::uint32_t d : global) {
      check_stream_detector(d, local.size());
      if (local[d] != kOutsideWindow) inside.push_back(local[d]);
    }
    return inside;
  };
  for (const zuverur_frame::Mechanism& m : model.mechanisms) {
    if (m.detectors.empty()) continue;
    std::uint32_t earliest = kOutsideWindow;
    for (std::uint32_t d : m.detectors) {
      check_stream_detector(d, rounds.size());
      earliest = std::min(earliest, rounds[d]);
    }
    // A mechanism belongs to the window by its earliest round. One that begins before start was
    // for an earlier window to commit; one that begins at end or later waits for a later window.
    if (earliest < start || earliest >= end) continue;
    zuverur_frame::Mechanism copy = m;
    // Detectors at or past end are dropped, so a mechanism reaching beyond the window keeps just
    // its near side here.
    copy.detectors = renumber(m.detectors);
    if (copy.detectors.empty()) continue;
    copy.parts.clear();
    for (const zuverur_frame::Mechanism::Part& part : m.parts) {
      zuverur_frame::Mechanism::Part kept{renumber(part.detectors), part.observables};
      // A part that lost its detectors still stays if it flips an observable, so that effect is
      // not dropped from the list of parts.
      if (!kept.detectors.empty() || kept.observables != 0) copy.parts.push_back(std::move(kept));
    }
    out.model.mechanisms.push_back(std::move(copy));
  }
  out.model.detectors = static_cast<std::uint32_t>(out.detectors.size());
  out.model.observables = model.observables;
  return out;
}

Result<StreamDecoder> StreamDecoder::create(zuverur_frame::ErrorModel model, std::uint32_t commit,
                                            std::uint32_t buffer, std::uint64_t budget_ns,
                                            std::uint64_t memory_bytes) {
  auto rounds = detector_rounds(model);
  if (!rounds) return std::move(rounds).error();
  if (commit == 0) return Error{"a window must commit at least one round"};
  std::uint32_t span = 0;
  for (const zuverur_frame::Mechanism& m : model.mechanisms) {
    if (!m.detectors.empty()) span = std::max(span, span_of(*rounds, m.detectors));
  }
  // A committed mechanism must be wholly visible in its window. With start 0, commit 3 and buffer
  // 2, one beginning in round 2 with span 2 ends in round 4, inside the window's rounds 0-4; a
  // smaller buffer would cut it.
  if (buffer < span) {
    return Error{"a mechanism spans " + std::to_string(span) + " rounds; the buffer must be at least that (" +
                 std::to_string(buffer) + " given)"};
  }
  StreamDecoder decoder;
  decoder.rounds = std::move(rounds).value();
  decoder.budget_ns = budget_ns;
  decoder.commit = commit;
  decoder.buffer = buffer;
  decoder.span = span;
  // The last round is at most 4294967294, so the count fits in 32 bits.
  for (std::uint32_t r : decoder.rounds) decoder.total_rounds = std::max(decoder.total_rounds, r + 1);
  // Bounds in 64 bits: commit + buffer, and the round count, may pass the
  // 32-bit range.
  const std::uint64_t total = decoder.total_rounds;
  // A detector far out in the rounds with a short commit cuts billions of
  // windows: their count is weighed before any is built.
  const std::uint64_t count = window_count(total, commit, buffer);
  if (count > memory_bytes / kLeastWindowBytes) {
    // At most 2^32 windows: the product stays far inside 64 bits.
    return over_memory(std::to_string(count) + " windows of " + std::to_string(commit) + " committed rounds",
                       count * kLeastWindowBytes, memory_bytes);
  }
  decoder.windows.reserve(count);
  std::uint64_t held = vector_bytes(decoder.rounds);
  for (std::uint64_t start = 0; start < total;) {
    const std::uint64_t raw = start + commit + buffer;
    const std::uint64_t end = std::min(raw, total);
    // The window that reaches the last round commits everything left, buffer included, which
    // brings start to total and ends the loop. With 10 rounds, commit 3 and buffer 2, the window
    // at 6 commits 4 rounds.
    const std::uint64_t committed = raw < total ? commit : end - start;
    const auto first = static_cast<std::uint32_t>(start);
    WindowModel part = window_model(model, decoder.rounds, first, end);
    auto graph = zuverur_match::MatchingGraph::from_model(part.model);
    if (!graph) return Error{"the window at round " + std::to_string(first) + ": " + graph.error().debug()};
    decoder.windows.push_back({std::move(graph).value(), std::move(part.detectors), first,
                               static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(committed)});
    held += held_bytes(decoder.windows.back());
    // Checked after each window, so building stops soon after the limit is passed rather than at
    // the end.
    if (held > memory_bytes) {
      return over_memory("the windows up to round " + std::to_string(end), held, memory_bytes);
    }
    start += committed;
  }
  // Moved last, because the loop above still reads model for each window.
  decoder.model = std::move(model);
  return decoder;
}

// Members are initialised in the order the class declares them, so syndrome_ has to be declared
// before decoder_: once the pointer is moved from, it is null and can't give the detector count.
Stream::Stream(std::shared_ptr<const StreamDecoder> decoder)
    : syndrome_(decoder->model.detectors, false), decoder_(std::move(decoder)) {}

// Toggles rather than sets, so a second flip of the same detector cancels the first. Arriving
// detections and applied corrections both go through here.
void Stream::flip(std::uint32_t detector) {
  check_stream_detector(detector, syndrome_.size());
  syndrome_[detector] = !syndrome_[detector];
}

zuverur_match::MatchResult<WindowReport> Stream::window() {
  if (finished()) internal_fault("a window asked for after the last");
  const Window& w = decoder_->windows[next_];
  std::vector<std::uint32_t> fired;
  // The graph knows local numbers, so fired holds positions in w.detectors, in ascending order.
  for (std::uint32_t i = 0; i < w.detectors.size(); ++i) {
    if (syndrome_[w.detectors[i]]) fired.push_back(i);
  }
  auto decoded = zuverur_match::decode_edges(w.graph, fired);
  // Nothing in the stream has changed yet, so a failed decode leaves the syndrome, the observables
  // and the next window as they were.
  if (!decoded) return std::move(decoded).error();

  const std::uint64_t commit_end = std::uint64_t{w.start} + w.commit;
  // The boundary node is numbered one past the window's last local detector.
  const std::size_t boundary = w.detectors.size();
  std::uint64_t applied = 0;
  for (const auto& [a, b] : decoded->edges) {
    if (a == boundary) internal_fault("an edge has a detector");
    std::uint32_t earliest = decoder_->rounds[w.detectors[a]];
    if (b != boundary) earliest = std::min(earliest, decoder_->rounds[w.detectors[b]]);
    // An edge that begins in the buffer is left for the next window, which sees more rounds. If
    // commit_end is 3, an edge between rounds 2 and 3 is applied and flips the round 3 detector
    // for the next window, while one between 3 and 4 is skipped.
    if (earliest >= commit_end) continue;
    flip(w.detectors[a]);
    if (b != boundary) flip(w.detectors[b]);
    const auto& near = w.graph.adjacency[a];
    const auto far = std::find_if(near.begin(), near.end(), [b](const auto& n) { return n.to == b; });
    if (far != near.end()) observables_ ^= far->observables;
    ++applied;
  }
  WindowReport report{fired.size(), applied, w.start, w.end, w.commit};
  reports_.push_back(report);
  ++next_;
  return report;
}

zuverur_match::MatchResult<std::uint64_t> decode_shot(Stream& stream, std::span<const std::uint32_t> fired,
                                                      std::vector<std::uint64_t>* decoded_after) {
  const StreamDecoder& decoder = stream.decoder();
  // The shot's detectors in order of arrival.
  std::vector<std::uint32_t> arriving(fired.begin(), fired.end());
  // Must come before the sort, whose comparison indexes rounds without a check.
  for (std::uint32_t d : arriving) check_stream_detector(d, decoder.rounds.size());
  std::stable_sort(arriving.begin(), arriving.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return decoder.rounds[a] < decoder.rounds[b]; });
  // Window ends rise strictly, so each window is decoded on the arrival of
  // its own last round, before any later round is flipped in; the window
  // ending with the last round waits until the whole shot is in.
  std::size_t flipped = 0;
  while (!stream.finished()) {
    // Each successful window() adds one report, so the number of reports is also the index of the
    // next window.
    const std::uint32_t end = decoder.windows[stream.reports().size()].end;
    const std::uint64_t received = std::min(end, decoder.total_rounds);
    while (flipped < arriving.size() && (end >= decoder.total_rounds || decoder.rounds[arriving[flipped]] < end)) {
      stream.flip(arriving[flipped++]);
    }
    auto report = stream.window();
    if (!report) return std::move(report).error();
    // The caller may pass null; otherwise it gets, per decoded window, the number of rounds
    // received by then, such as 5, 8 and 10 for 10 rounds with commit 3 and buffer 2.
    if (decoded_after) decoded_after->push_back(received);
  }
  return stream.observables();
}

}  // namespace kiv_zuverur::zuverur_window
