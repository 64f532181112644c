/*
 * Turns the fired detectors of a circuit-level error model into a predicted mask of flipped
 * observables, with one of five decoders chosen by name. decoder_for builds the decoder once and
 * keeps it in the variant inside Dec; Dec::run then picks the helper for the stored type, which
 * returns the mask and a JSON detail of how it was reached. Running leaves Dec unchanged, and the
 * one piece of working storage, used by union-find, is a slot that the caller passes in.
 * sampled_failures draws shots from a circuit, runs the decoder on each and counts wrong
 * predictions. Refusals travel back as Result errors under one code.
 */
#include "engine/qec.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <utility>

#include "engine/refusal.hpp"
#include "zuverur_frame/detections.hpp"
#include "zuverur_ldpc/bp_osd.hpp"
#include "zuverur_match/correlated.hpp"
#include "zuverur_match/decode.hpp"
#include "zuverur_window.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kCode = "J009";

Error refused(std::string message) { return Error{refusal::tag(std::move(message), kCode)}; }

Error unmatched(const zuverur_match::MatchError& e) {
  return refused("the detectors cannot be matched (" + e.debug() + ")");
}

// The graph of the model for the three matching decoders, which need every
// part to touch one or two detectors.
Result<zuverur_match::MatchingGraph> graphlike(std::string_view name, const zuverur_frame::ErrorModel& model) {
  auto graph = zuverur_match::MatchingGraph::from_model(model);
  if (graph) return std::move(graph).value();
  return refused(std::string(name) + ": the model is not graphlike (" + graph.error().debug() +
                 "): a mechanism touches more than two detectors in a part; use bp_osd, or a decomposed model");
}

// The values used when the arguments hold no window object. Each member is replaced on its own, so
// {"commit": 4} gives commit 4, buffer 3 and a budget of 1000 ns.
struct WindowOptions {
  std::uint32_t commit = 2;
  std::uint32_t buffer = 3;
  std::uint64_t budget_ns = 1000;
};

// A member counts only as a non-negative whole JSON number; anything else
// leaves the default. A value past a 32-bit member's range is held at its
// largest value: a commit or buffer longer than any experiment still means
// one window over all of it, where keeping the low bits would turn 2^32 + 1
// into a one-round window nobody asked for.
std::optional<std::uint64_t> whole_member(const Json& object, const char* key) {
  const auto at = object.find(key);
  if (at == object.end()) return std::nullopt;
  if (at->is_number_unsigned()) return at->get<std::uint64_t>();
  // The JSON library keeps parsed non-negative integers as unsigned, but a value built from a
  // signed C++ integer stays signed, so both forms have to be accepted. -1 falls through to the
  // default, and so does 2.0, which is held as a float.
  if (at->is_number_integer() && at->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(at->get<std::int64_t>());
  return std::nullopt;
}

std::uint32_t saturated_u32(std::uint64_t v) {
  // The minimum is taken in 64 bits before narrowing: 2^32 + 1 becomes 4294967295, not 1.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

WindowOptions window_options(const Json& args) {
  WindowOptions options;
  if (!args.is_object()) return options;
  const auto window = args.find("window");
  if (window == args.end() || !window->is_object()) return options;
  if (const auto v = whole_member(*window, "commit")) options.commit = saturated_u32(*v);
  if (const auto v = whole_member(*window, "buffer")) options.buffer = saturated_u32(*v);
  if (const auto v = whole_member(*window, "budget_ns")) options.budget_ns = *v;
  return options;
}

Result<Prediction> run_matching(const zuverur_match::MatchingGraph& graph, std::span<const std::uint32_t> fired) {
  auto decoded = zuverur_match::decode_edges(graph, fired);
  if (!decoded) return unmatched(decoded.error());
  return Prediction{decoded->observables, Json::object()};
}

Result<Prediction> run_correlated(const zuverur_match::CorrelatedMatching& c, std::span<const std::uint32_t> fired) {
  auto decoded = c.decode(fired);
  if (!decoded) return unmatched(decoded.error());
  const auto cost = [](const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); };
  // A second pass counts as taken only when both costs exist and the second is strictly lower.
  // Costs of 7 and 7 report false, and so does a missing cost, which is written as null in
  // "costs".
  const bool taken = decoded->first_cost && decoded->second_cost && *decoded->second_cost < *decoded->first_cost;
  Json detail = Json::object();
  detail["first_pass"] = obs_list(decoded->first_observables);
  detail["reweighted"] = decoded->reweighted;
  detail["second_taken"] = taken;
  detail["costs"] = Json::array({cost(decoded->first_cost), cost(decoded->second_cost)});
  return Prediction{decoded->observables, std::move(detail)};
}

Result<Prediction> run_union_find(const zuverur_uf::UnionFind& uf, std::span<const std::uint32_t> fired,
                                  WorkspaceSlot& slot) {
  // The slot belongs to the caller and is handed on from shot to shot, which is why this helper
  // takes one more argument than the others.
  auto flips = uf.decode(slot, fired);
  if (!flips) return unmatched(flips.error());
  return Prediction{*flips, Json::object()};
}

// This decoder has no error path here: it gives a prediction for any input, and "converged" in the
// detail tells how the decision came about.
Result<Prediction> run_bp_osd(const zuverur_ldpc::BpOsd& d, std::span<const std::uint32_t> fired) {
  const zuverur_ldpc::BpOsdDecision decision = d.decode(fired);
  Json detail = Json::object();
  detail["converged"] = decision.converged;
  detail["iterations"] = decision.iterations;
  return Prediction{decision.observables, std::move(detail)};
}

Result<Prediction> run_window(const std::shared_ptr<const zuverur_window::StreamDecoder>& d,
                              std::span<const std::uint32_t> fired) {
  // Each shot gets a stream of its own over the shared decoder, so no window state passes from one
  // shot to the next. The reports are read only after decode_shot has pushed the whole shot
  // through.
  zuverur_window::Stream stream(d);
  auto flips = zuverur_window::decode_shot(stream, fired);
  if (!flips) return unmatched(flips.error());
  Json windows = Json::array();
  for (const zuverur_window::WindowReport& w : stream.reports()) {
    Json record = Json::object();
    record["first"] = w.start;
    record["end"] = w.end;
    record["committed"] = w.commit;
    record["fired"] = w.fired;
    record["applied"] = w.applied;
    windows.push_back(std::move(record));
  }
  Json detail = Json::object();
  detail["windows"] = std::move(windows);
  return Prediction{*flips, std::move(detail)};
}

}  // namespace

// These are defaulted here rather than in the class because the variant holds unique_ptr members,
// and destroying those needs the complete decoder types.
Dec::Dec(Dec&&) noexcept = default;
Dec& Dec::operator=(Dec&&) noexcept = default;
Dec::~Dec() = default;

// The name must match exactly. Only the window decoder reads args and memory_bytes; the other four
// ignore them, so a window object sent with "matching" has no effect and raises no refusal.
Result<Dec> decoder_for(std::string_view name, const zuverur_frame::ErrorModel& model, const Json& args,
                        std::uint64_t memory_bytes) {
  if (name == "matching") {
    auto graph = graphlike(name, model);
    if (!graph) return std::move(graph).error();
    return Dec(std::move(graph).value());
  }
  if (name == "correlated") {
    // The graph is built only to test the model, so that an unsuitable one gets the same refusal
    // text as under the other matching decoders.
    auto graph = graphlike(name, model);
    if (!graph) return std::move(graph).error();
    auto correlated = zuverur_match::CorrelatedMatching::from_model(model);
    // The same model has just passed graphlike, so a refusal at this point is a fault of the
    // engine and not of the request.
    if (!correlated) internal_fault("a graph-like model refused by correlated matching");
    return Dec(std::unique_ptr<const zuverur_match::CorrelatedMatching>(
        new zuverur_match::CorrelatedMatching(std::move(correlated).value())));
  }
  if (name == "union_find") {
    auto graph = graphlike(name, model);
    if (!graph) return std::move(graph).error();
    return Dec(std::unique_ptr<const zuverur_uf::UnionFind>(
        new zuverur_uf::UnionFind(zuverur_uf::UnionFind::from_graph(*graph))));
  }
  if (name == "bp_osd") {
    // No graphlike test comes first: a mechanism that touches more than two detectors is accepted
    // here, which is why the graphlike refusal points to this decoder.
    return Dec(std::unique_ptr<const zuverur_ldpc::BpOsd>(
        new zuverur_ldpc::BpOsd(zuverur_ldpc::BpOsd::from_model(model))));
  }
  if (name == "window") {
    const WindowOptions options = window_options(args);
    auto stream = zuverur_window::StreamDecoder::create(model, options.commit, options.buffer, options.budget_ns,
                                                        memory_bytes);
    if (!stream) return refused("window: " + stream.error().message);
    // Held by shared_ptr, unlike the others, because every Stream made in run_window is
    // constructed from the shared pointer.
    return Dec(std::shared_ptr<const zuverur_window::StreamDecoder>(
        std::make_shared<zuverur_window::StreamDecoder>(std::move(stream).value())));
  }
  return refused("decoder " + std::string(name) +
                 ": at circuit level the decoders are matching, correlated, union_find, bp_osd and window");
}

Result<Prediction> Dec::run(std::span<const std::uint32_t> fired, WorkspaceSlot& slot) const {
  // One overload for each type the variant can hold. std::visit will not compile if a new decoder
  // type is added without an overload it can call.
  struct Visit {
    std::span<const std::uint32_t> fired;
    WorkspaceSlot& slot;
    Result<Prediction> operator()(const zuverur_match::MatchingGraph& g) const { return run_matching(g, fired); }
    Result<Prediction> operator()(const std::unique_ptr<const zuverur_match::CorrelatedMatching>& c) const {
      return run_correlated(*c, fired);
    }
    Result<Prediction> operator()(const std::unique_ptr<const zuverur_uf::UnionFind>& uf) const {
      return run_union_find(*uf, fired, slot);
    }
    Result<Prediction> operator()(const std::unique_ptr<const zuverur_ldpc::BpOsd>& d) const {
      return run_bp_osd(*d, fired);
    }
    Result<Prediction> operator()(const std::shared_ptr<const zuverur_window::StreamDecoder>& d) const {
      return run_window(d, fired);
    }
  };
  return std::visit(Visit{fired, slot}, decoder);
}

std::vector<std::uint32_t> obs_list(std::uint64_t mask) {
  std::vector<std::uint32_t> out;
  // mask & (mask - 1) clears the lowest set bit, so the indices come out in ascending order:
  // 0b1010 gives 1, then 3. A zero mask gives an empty list.
  for (; mask != 0; mask &= mask - 1) out.push_back(static_cast<std::uint32_t>(std::countr_zero(mask)));
  return out;
}

Result<std::uint64_t> sampled_failures(const zuverur_frame::Circuit& circuit, const Dec& decoder,
                                       std::uint64_t shots, std::uint64_t seed) {
  // Chunk by chunk, so that only one chunk of detections is held at a time.
  zuverur_frame::ShotStream stream(circuit, shots, seed);
  zuverur_frame::Detections chunk;
  // One slot serves the whole run, so storage placed in it can be used again by later shots.
  WorkspaceSlot slot;
  std::uint64_t failures = 0;
  while (stream.next(chunk)) {
    for (std::uint64_t shot = 0; shot < chunk.shots; ++shot) {
      Result<Prediction> predicted = decoder.run(chunk.fired(shot), slot);
      // The first shot that cannot be decoded ends the sampling with its error, and the failures
      // counted so far are dropped.
      if (!predicted) return std::move(predicted).error();
      std::uint64_t flipped = 0;
      // The mask has 64 bits, so only observables 0 to 63 are compared. The bound also keeps the
      // shift below the width of the type, past which it would be undefined.
      for (std::uint32_t k = 0; k < chunk.observable_count && k < 64; ++k) {
        if (chunk.flipped(k, shot)) flipped |= std::uint64_t{1} << k;
      }
      // The whole mask must agree, and a shot counts once however many observables differ:
      // predicting 0b00 where 0b11 flipped is one failure.
      if (predicted->observables != flipped) ++failures;
    }
  }
  return failures;
}

}  // namespace kiv_zuverur::engine::qec
