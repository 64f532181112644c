#include "engine/qec/qec.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "engine/catalog/catalog.hpp"
#include "engine/qec/code.hpp"
#include "engine/qec/notes.hpp"
#include "engine/qec/request.hpp"
#include "engine/qec/sampled.hpp"
#include "engine/refusal.hpp"
#include "engine/stop_flag.hpp"
#include "zuverur_frame/line_texts.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_ldpc/bp_osd.hpp"
#include "zuverur_match/correlated.hpp"
#include "zuverur_match/decode.hpp"
#include "zuverur_match/zuverur_window.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kCode = "J009";

Error refused(std::string message) { return Error{refusal::tag(std::move(message), kCode)}; }
Error refused(Error inner) { return refusal::tag(std::move(inner), kCode); }

Error unmatched(const zuverur_match::MatchError& e) {
  if (e.kind == zuverur_match::MatchError::Kind::Stopped) return stopped_decoding();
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

// The matching decoders keep each fired detector's path search for later
// shots, in at most a quarter of the job's memory; past it they search anew.
std::size_t kept_paths_bytes(std::uint64_t memory_bytes) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(memory_bytes / 4, std::numeric_limits<std::size_t>::max()));
}

Result<Prediction> run_matching(const zuverur_match::MatchingGraph& graph, std::span<const std::uint32_t> fired,
                                const std::atomic<bool>* stop) {
  auto flips = zuverur_match::decode_observables(graph, fired, stop);
  if (!flips) return unmatched(flips.error());
  return Prediction{*flips, Json::object()};
}

Result<Prediction> run_correlated(const zuverur_match::CorrelatedMatching& c, std::span<const std::uint32_t> fired,
                                  const std::atomic<bool>* stop) {
  auto decoded = c.decode(fired, stop);
  if (!decoded) return unmatched(decoded.error());
  const auto cost = [](const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); };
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
  auto flips = uf.decode(slot, fired);
  if (!flips) return unmatched(flips.error());
  return Prediction{*flips, Json::object()};
}

Result<Prediction> run_bp_osd(const zuverur_ldpc::BpOsd& d, std::span<const std::uint32_t> fired,
                              const std::atomic<bool>* stop) {
  const zuverur_ldpc::BpOsdDecision decision = d.decode(fired, stop);
  if (decision.stopped) return stopped_decoding();
  Json detail = Json::object();
  detail["converged"] = decision.converged;
  detail["iterations"] = decision.iterations;
  return Prediction{decision.observables, std::move(detail)};
}

Result<Prediction> run_window(const std::shared_ptr<const zuverur_window::StreamDecoder>& d,
                              std::span<const std::uint32_t> fired) {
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

// What decoding reads its events from: a model, and the circuit it came from
// when there is one to sample.
struct DecodeSource {
  std::optional<zuverur_frame::Circuit> circuit;
  zuverur_frame::ErrorModel model;
};

// Bytes of count × each, saturated.
std::uint64_t priced(std::uint64_t count, std::uint64_t each) {
  std::uint64_t bytes = 0;
  return __builtin_mul_overflow(count, each, &bytes) ? UINT64_MAX : bytes;
}

std::string more_than_held(std::uint64_t bytes, std::uint64_t memory_bytes) {
  return "about " + std::to_string(bytes) + " bytes to decode, more than the " + std::to_string(memory_bytes) +
         " bytes a decoding holds here";
}

// A circuit's tables priced before its error model or frames are built.
Status circuit_within(const zuverur_frame::Circuit& circuit, std::string_view prefix, std::uint64_t memory_bytes) {
  const std::uint64_t detectors = circuit.detectors.size();
  const std::uint64_t bytes = circuit_bytes(circuit);
  if (bytes <= memory_bytes) return success();
  return refused(std::string(prefix) + std::to_string(detectors) + " detectors, " +
                 std::to_string(circuit.measurements) + " measurements and " + std::to_string(circuit.qubits) +
                 " qubits in use take " + more_than_held(bytes, memory_bytes));
}

// A text and its numbered lines, held while it is read, priced before
// either is read further: their bytes.
Result<std::uint64_t> text_within(std::string_view text, std::string_view prefix, std::uint64_t memory_bytes) {
  const std::uint64_t bytes = catalog::saturating_add(text.size(), zuverur_qec_text::lines_bytes(text));
  if (bytes <= memory_bytes) return bytes;
  return refused(std::string(prefix) + "its text of " + std::to_string(text.size()) + " bytes and its lines take " +
                 more_than_held(bytes, memory_bytes));
}

// A circuit and its model; `prefix` goes before a failure's own text.
Result<DecodeSource> circuit_source(std::string_view text, std::string_view prefix, std::uint64_t memory_bytes) {
  if (auto within = text_within(text, prefix, memory_bytes); !within) return std::move(within).error();
  auto circuit = zuverur_frame::parse(text, memory_bytes);
  if (!circuit) return refused(std::string(prefix) + circuit.error().display());
  zuverur_frame::pack_qubits(*circuit);
  KIV_CHECK(circuit_within(*circuit, prefix, memory_bytes));
  // The model's mechanisms grow with the circuit's noise, not with its
  // detectors: they are held to what the tables leave and the walk stops
  // once they pass it, so a small text cannot build a model past the job's
  // memory before it is refused.
  auto model = zuverur_frame::error_model(*circuit, memory_bytes - circuit_bytes(*circuit));
  if (!model && model.error().kind == zuverur_frame::FrameError::Kind::Held) {
    return refused(std::string(prefix) + model_past_memory(circuit->detectors.size(), "their tables", memory_bytes));
  }
  if (!model) return refused(std::string(prefix) + model.error().display());
  return DecodeSource{std::move(circuit).value(), std::move(model).value()};
}

// A memory experiment as read, its range checked by the reader.
Result<DecodeSource> memory_source(const MemoryExperiment& memory, std::uint64_t memory_bytes) {
  return circuit_source(zuverur_frame::surface_code_memory(static_cast<std::uint32_t>(memory.distance),
                                                           static_cast<std::uint32_t>(memory.rounds), memory.p),
                        "", memory_bytes);
}

Result<DecodeSource> model_source(std::string_view text, std::uint64_t memory_bytes) {
  // The text is held while it is read, and so are its numbered lines; its
  // items are read and walked one at a time, each counted while it is held.
  // A short text of large blocks describes a large model: its walk holds
  // what it builds within the memory too.
  zuverur_qec_text::DemWalk walk;
  walk.most_bytes = memory_bytes;
  KIV_TRY(walk.held_bytes, text_within(text, "model: ", memory_bytes));
  {
    const std::vector<zuverur_qec_text::Line> numbered = zuverur_qec_text::lines(text);
    auto walked = walk.text(numbered);
    if (!walked) return refused("model: " + walked.error().display());
  }
  // A model has every detector up to the highest it names, and its tables
  // (the coordinates laid out here, the decoder's nodes) follow that count:
  // priced before they are built.
  const std::uint64_t bytes = priced(walk.detector_count, kBytesPerDetector);
  if (bytes > memory_bytes) {
    return refused("model: detector " + std::to_string(walk.detector_count - 1) + " makes " +
                   std::to_string(walk.detector_count) + " detectors, " + more_than_held(bytes, memory_bytes));
  }
  DecodeSource source{std::nullopt, walk.finish()};
  if (catalog::saturating_add(zuverur_frame::model_bytes(source.model), bytes) > memory_bytes) {
    return refused("model: " + model_past_memory(source.model.detectors, "their tables", memory_bytes));
  }
  return source;
}

// The input the request read, with the notes of the inputs passed over and
// of a memory experiment's members read past.
Result<DecodeSource> decode_source(const CircuitDecode& request, std::uint64_t memory_bytes, Notes& notes) {
  notes.insert(notes.end(), request.input_notes.begin(), request.input_notes.end());
  switch (request.input) {
    case CircuitDecode::Input::Memory:
      notes.insert(notes.end(), request.memory.notes.begin(), request.memory.notes.end());
      return memory_source(request.memory, memory_bytes);
    case CircuitDecode::Input::Circuit: return circuit_source(request.text, "circuit: ", memory_bytes);
    case CircuitDecode::Input::Model: return model_source(request.text, memory_bytes);
  }
  internal_fault("a decode read no input");
}

// What a source's tables hold: a circuit's at its price, a model's by its
// detectors.
std::uint64_t source_tables(const DecodeSource& source) {
  return source.circuit ? circuit_bytes(*source.circuit) : priced(source.model.detectors, kBytesPerDetector);
}

// What the source's tables and the decoder, with its kept searches from at
// most `sources` detectors, hold beside the shots. The model's mechanisms
// are no longer held then (`let_go_of_mechanisms`).
std::uint64_t held_beside_shots(const DecodeSource& source, const Dec& decoder, std::uint64_t sources) {
  return catalog::saturating_add(catalog::saturating_add(source_tables(source), decoder.held_bytes()),
                                 decoder.kept_bytes(sources));
}

// The shots are sampled from the circuit and decoded by the decoder, which
// keeps what it needs of the model: the model's mechanisms, often the most
// a decoding builds, are let go before them (its counts stay).
void let_go_of_mechanisms(zuverur_frame::ErrorModel& model) {
  std::vector<zuverur_frame::Mechanism>().swap(model.mechanisms);
  std::vector<std::vector<double>>().swap(model.coords);
}

// The one shot whose fired detectors the request lists.
Status decode_detectors(const IndexList& listed, DecodeSource& source, const Dec& decoder, Json& result,
                        std::uint64_t memory_bytes, const std::atomic<bool>* stop) {
  let_go_of_mechanisms(source.model);
  Result<std::vector<std::size_t>> indices = indices_below(listed, source.model.detectors);
  if (!indices) return std::move(indices).error();
  std::vector<std::uint32_t> fired(indices->begin(), indices->end());
  std::sort(fired.begin(), fired.end());
  fired.erase(std::unique(fired.begin(), fired.end()), fired.end());
  const std::uint64_t sources = fired.empty() ? 0 : fired.size() - 1;
  KIV_CHECK(shot_within(decoder, "the shot", fired.size(), decoder.decoded_count(fired), false, source.model.detectors,
                        held_beside_shots(source, decoder, sources), ShotRoom{memory_bytes, 0}));
  WorkspaceSlot slot;
  Result<Prediction> predicted = decoder.run(fired, slot, stop);
  if (!predicted) return std::move(predicted).error();
  result["fired"] = fired;
  result["predicted"] = obs_list(predicted->observables);
  result["detail"] = std::move(predicted->detail);
  return success();
}

Status decode_shots(const CircuitDecode& request, DecodeSource& source, const Dec& decoder, Json& result,
                    std::uint64_t memory_bytes, const std::atomic<bool>* stop, Notes& notes) {
  if (request.shots_refused) return *request.shots_refused;
  const std::uint64_t shots = request.shots;
  if (!source.circuit) {
    return refused("sampling needs a circuit (\"memory\" or \"circuit\"); a model alone says how faults happen, "
                   "not which did");
  }
  const std::uint64_t seed = request.seed;
  notes.insert(notes.end(), request.seed_notes.begin(), request.seed_notes.end());
  // A stopped decoding ends before its shots are priced, as it would
  // before the first of them.
  if (stop_flag::stopped(stop)) return stopped_decoding();
  const ShotRoom room{memory_bytes, 0};
  const std::uint64_t fired = priced_fired(source.model), decoded = priced_fired(source.model, decoder.left_out());
  const std::uint32_t detectors = source.model.detectors;
  let_go_of_mechanisms(source.model);
  KIV_CHECK(shot_within(decoder, "a shot", fired, decoded, true, detectors,
                        held_beside_shots(source, decoder, UINT64_MAX), room));
  Result<std::uint64_t> failures = sampled_failures(*source.circuit, decoder, shots, seed, stop, room);
  if (!failures) return std::move(failures).error();
  const double rate = static_cast<double>(*failures) / static_cast<double>(shots);
  const double spread = std::sqrt((1.0 - rate) * rate / static_cast<double>(shots));
  result["shots"] = shots;
  result["seed"] = seed;
  result["failures"] = *failures;
  result["rate"] = std::isfinite(rate) ? Json(rate) : Json(nullptr);
  result["stderr"] = std::isfinite(spread) ? Json(spread) : Json(nullptr);
  return success();
}

}  // namespace

Dec::Dec(Dec&&) noexcept = default;
Dec& Dec::operator=(Dec&&) noexcept = default;
Dec::~Dec() = default;

Result<Dec> decoder_for(std::string_view name, const zuverur_frame::ErrorModel& model, const WindowOptions& window,
                        std::uint64_t memory_bytes, const std::atomic<bool>* stop, std::uint64_t beside) {
  // What the decoder's tables of `bytes` would hold beside the model and
  // the caller's own, against the job's memory.
  const std::uint64_t held = catalog::saturating_add(zuverur_frame::model_bytes(model), beside);
  const auto within = [&](std::uint64_t bytes) -> Status {
    const std::uint64_t all = catalog::saturating_add(bytes, held);
    if (all <= memory_bytes) return success();
    return refused(std::string(name) + ": its tables for " + std::to_string(model.detectors) + " detectors and " +
                   std::to_string(model.mechanisms.size()) + " mechanisms, beside the model, take " +
                   more_than_held(all, memory_bytes));
  };
  if (name == "matching") {
    auto graph = graphlike(name, model);
    if (!graph) return std::move(graph).error();
    graph->kept_paths.limit_bytes = kept_paths_bytes(memory_bytes);
    return Dec(std::move(graph).value());
  }
  if (name == "correlated") {
    auto graph = graphlike(name, model);
    if (!graph) return std::move(graph).error();
    // Its tables of the mechanisms seen from each edge outgrow the graph.
    KIV_CHECK(within(zuverur_match::CorrelatedMatching::build_bytes(model, *graph)));
    auto correlated = std::make_unique<zuverur_match::CorrelatedMatching>(
        zuverur_match::CorrelatedMatching::over(std::move(graph).value(), model));
    correlated->graph.kept_paths.limit_bytes = kept_paths_bytes(memory_bytes);
    return Dec(std::unique_ptr<const zuverur_match::CorrelatedMatching>(std::move(correlated)));
  }
  if (name == "union_find") {
    auto graph = graphlike(name, model);
    if (!graph) return std::move(graph).error();
    return Dec(std::unique_ptr<const zuverur_uf::UnionFind>(
        new zuverur_uf::UnionFind(zuverur_uf::UnionFind::from_graph(*graph))));
  }
  if (name == "bp_osd") {
    // Its rank is found on a dense matrix of every detector by every
    // mechanism, held beside the model it is built from.
    KIV_CHECK(within(zuverur_ldpc::BpOsd::build_bytes(model)));
    return Dec(std::unique_ptr<const zuverur_ldpc::BpOsd>(
        new zuverur_ldpc::BpOsd(zuverur_ldpc::BpOsd::from_model(model, stop))));
  }
  if (name == "window") {
    // It keeps a copy of the model, and builds its windows in what that
    // leaves.
    const std::uint64_t copy = zuverur_frame::model_bytes(model);
    KIV_CHECK(within(copy));
    const std::uint64_t left = memory_bytes - catalog::saturating_add(copy, held);
    auto stream = zuverur_window::StreamDecoder::create(model, window.commit, window.buffer, window.budget_ns, left);
    if (!stream) return refused(Error::wrapped("window: ", stream.error()));
    return Dec(std::shared_ptr<const zuverur_window::StreamDecoder>(
        std::make_shared<zuverur_window::StreamDecoder>(std::move(stream).value())));
  }
  return refused("decoder " + std::string(name) +
                 ": at circuit level the decoders are matching, correlated, union_find, bp_osd and window");
}

Result<Prediction> Dec::run(std::span<const std::uint32_t> fired, WorkspaceSlot& slot,
                            const std::atomic<bool>* stop) const {
  struct Visit {
    std::span<const std::uint32_t> fired;
    WorkspaceSlot& slot;
    const std::atomic<bool>* stop;
    Result<Prediction> operator()(const zuverur_match::MatchingGraph& g) const { return run_matching(g, fired, stop); }
    Result<Prediction> operator()(const std::unique_ptr<const zuverur_match::CorrelatedMatching>& c) const {
      return run_correlated(*c, fired, stop);
    }
    Result<Prediction> operator()(const std::unique_ptr<const zuverur_uf::UnionFind>& uf) const {
      return run_union_find(*uf, fired, slot);
    }
    Result<Prediction> operator()(const std::unique_ptr<const zuverur_ldpc::BpOsd>& d) const {
      return run_bp_osd(*d, fired, stop);
    }
    Result<Prediction> operator()(const std::shared_ptr<const zuverur_window::StreamDecoder>& d) const {
      return run_window(d, fired);
    }
  };
  return std::visit(Visit{fired, slot, stop}, decoder);
}

std::uint64_t Dec::shot_bytes(std::size_t fired) const {
  if (const auto* graph = std::get_if<zuverur_match::MatchingGraph>(&decoder)) {
    return zuverur_match::shot_bytes(*graph, fired, false);
  }
  if (const auto* correlated = std::get_if<std::unique_ptr<const zuverur_match::CorrelatedMatching>>(&decoder)) {
    return (*correlated)->shot_bytes(fired);
  }
  if (const auto* stream = std::get_if<std::shared_ptr<const zuverur_window::StreamDecoder>>(&decoder)) {
    // One window at a time decodes the shot's detectors inside it.
    std::uint64_t most = 0;
    for (const zuverur_window::Window& w : (*stream)->windows) {
      most = std::max(most, zuverur_match::shot_bytes(w.graph, std::min(fired, w.detectors.size()), true));
    }
    return most;
  }
  if (const auto* bp_osd = std::get_if<std::unique_ptr<const zuverur_ldpc::BpOsd>>(&decoder)) {
    return (*bp_osd)->shot_bytes();
  }
  return 0;
}

std::uint64_t Dec::held_bytes() const {
  // A matching graph, and the union-find lists read from one, are what the
  // per-detector price stands for.
  struct Visit {
    std::uint64_t operator()(const zuverur_match::MatchingGraph&) const { return 0; }
    std::uint64_t operator()(const std::unique_ptr<const zuverur_match::CorrelatedMatching>& c) const {
      return c->table_bytes();
    }
    std::uint64_t operator()(const std::unique_ptr<const zuverur_uf::UnionFind>&) const { return 0; }
    std::uint64_t operator()(const std::unique_ptr<const zuverur_ldpc::BpOsd>& d) const { return d->held_bytes(); }
    std::uint64_t operator()(const std::shared_ptr<const zuverur_window::StreamDecoder>& d) const {
      return zuverur_window::held_bytes(*d);
    }
  };
  return std::visit(Visit{}, decoder);
}

std::span<const std::uint8_t> Dec::left_out() const {
  const auto* graph = std::get_if<zuverur_match::MatchingGraph>(&decoder);
  if (graph == nullptr || graph->unobserved.size() != graph->boundary) return {};
  return graph->unobserved;
}

std::size_t Dec::decoded_count(std::span<const std::uint32_t> fired) const {
  const std::span<const std::uint8_t> out = left_out();
  if (out.empty()) return fired.size();
  std::size_t count = 0;
  for (const std::uint32_t f : fired) count += f >= out.size() || out[f] == 0;
  return count;
}

std::uint64_t Dec::kept_bytes(std::uint64_t sources) const {
  const zuverur_match::MatchingGraph* graph = std::get_if<zuverur_match::MatchingGraph>(&decoder);
  if (const auto* correlated = std::get_if<std::unique_ptr<const zuverur_match::CorrelatedMatching>>(&decoder)) {
    graph = &(*correlated)->graph;
  }
  if (graph == nullptr) return 0;
  // No more than the limit, nor than a row of every detector for every
  // source; and, made with the first row, the detectors' slots and the
  // graph's lists packed for the searches.
  const std::uint64_t every = priced(std::min<std::uint64_t>(sources, graph->boundary),
                                     zuverur_match::PathCache::table_bytes(graph->boundary + 1));
  const std::uint64_t tables = std::min<std::uint64_t>(graph->kept_paths.limit_bytes, every);
  if (tables == 0) return 0;
  std::uint64_t ends = 0;
  for (const std::vector<zuverur_match::Neighbour>& list : graph->adjacency) ends += list.size();
  return catalog::saturating_add(catalog::saturating_add(tables, priced(graph->boundary, sizeof(void*))),
                                 zuverur_match::SearchLists::bytes_for(graph->boundary, ends));
}

std::optional<std::string> Dec::kept_note() const {
  const zuverur_match::MatchingGraph* graph = std::get_if<zuverur_match::MatchingGraph>(&decoder);
  if (const auto* correlated = std::get_if<std::unique_ptr<const zuverur_match::CorrelatedMatching>>(&decoder)) {
    graph = &(*correlated)->graph;
  }
  if (graph == nullptr || !graph->kept_paths.full()) return std::nullopt;
  return "the kept path searches of " + std::to_string(graph->kept_paths.rows()) + " of the " +
         std::to_string(graph->boundary) + " detectors filled the " + std::to_string(graph->kept_paths.limit_bytes) +
         " bytes they may hold (a quarter of the job's memory); the others were searched again for each shot that "
         "fired them, which is slower";
}

std::string model_past_memory(std::uint64_t detectors, std::string_view beside, std::uint64_t memory_bytes) {
  return "the error model of its " + std::to_string(detectors) + " detectors takes, beside " + std::string(beside) +
         ", more than the " + std::to_string(memory_bytes) + " bytes a decoding holds here";
}

std::uint64_t circuit_bytes(const zuverur_frame::Circuit& circuit) {
  return catalog::saturating_add(catalog::saturating_add(priced(circuit.detectors.size(), kBytesPerDetector),
                                                         priced(circuit.measurements, kBytesPerMeasurement)),
                                 priced(circuit.qubits, kBytesPerQubit));
}

std::uint64_t priced_fired(const zuverur_frame::ErrorModel& model, std::span<const std::uint8_t> left_out) {
  // Per detector, the product of 1 − 2p over the mechanisms touching it:
  // the chance that an odd number occur is half of one less it.
  std::vector<double> even(model.detectors, 1.0);
  for (const zuverur_frame::Mechanism& m : model.mechanisms) {
    for (const std::uint32_t d : m.detectors) {
      if (d < even.size()) even[d] *= 1.0 - 2.0 * m.probability;
    }
  }
  double mean = 0.0;
  std::uint64_t counted = 0;
  for (std::size_t d = 0; d < even.size(); ++d) {
    if (d < left_out.size() && left_out[d] != 0) continue;
    mean += (1.0 - even[d]) / 2.0;
    ++counted;
  }
  const double priced = std::ceil(mean + 4.0 * std::sqrt(std::max(mean, 0.0)));
  if (!(priced < static_cast<double>(counted))) return counted;
  return static_cast<std::uint64_t>(std::max(priced, 0.0));
}

Status shot_within(const Dec& decoder, std::string_view who, std::uint64_t fired, std::uint64_t decoded, bool about,
                   std::uint32_t detectors, std::uint64_t held, ShotRoom room) {
  const std::uint64_t bytes = catalog::saturating_add(catalog::saturating_add(held, room.elsewhere),
                                                      decoder.shot_bytes(static_cast<std::size_t>(decoded)));
  if (bytes <= room.bound) return success();
  return refused(std::string(who) + " fires " + (about ? "about " : "") + std::to_string(fired) + " of the " +
                 std::to_string(detectors) + " detectors: " + more_than_held(bytes, room.bound));
}

std::vector<std::uint32_t> obs_list(std::uint64_t mask) {
  std::vector<std::uint32_t> out;
  for (; mask != 0; mask &= mask - 1) out.push_back(static_cast<std::uint32_t>(std::countr_zero(mask)));
  return out;
}

Error stopped_decoding() { return refused("the decoding was stopped before it ended"); }

Result<Json> run_decode(const DecodeRequest& request, std::uint64_t memory_bytes, const std::atomic<bool>* stop) {
  if (const CodeDecode* on_code = std::get_if<CodeDecode>(&request.on)) {
    KIV_TRY(Json answer, decode_code(*on_code));
    notes_first(answer, request.passed);
    return answer;
  }
  const CircuitDecode& asked = std::get<CircuitDecode>(request.on);
  Notes notes = request.passed;
  Result<DecodeSource> source = decode_source(asked, memory_bytes, notes);
  if (!source) return std::move(source).error();
  notes.insert(notes.end(), asked.decoder_notes.begin(), asked.decoder_notes.end());
  Result<Dec> decoder =
      decoder_for(asked.decoder, source->model, asked.window, memory_bytes, stop, source_tables(*source));
  if (!decoder) return std::move(decoder).error();
  if (stop_flag::stopped(stop)) return stopped_decoding();
  if (asked.decoder == "window") notes.insert(notes.end(), asked.window.notes.begin(), asked.window.notes.end());

  Json result = Json::object();
  result["decoder"] = asked.decoder;
  result["detectors"] = source->model.detectors;
  result["observables"] = source->model.observables;
  result["mechanisms"] = source->model.mechanisms.size();
  const Status decoded = asked.detectors
                             ? decode_detectors(*asked.detectors, *source, *decoder, result, memory_bytes, stop)
                             : decode_shots(asked, *source, *decoder, result, memory_bytes, stop, notes);
  if (!decoded) return decoded.error();
  if (const std::optional<std::string> note = decoder->kept_note()) notes.push_back(*note);
  add_notes(result, notes);
  return result;
}

Result<Json> decode(const Json& request, std::uint64_t memory_bytes, const std::atomic<bool>* stop) {
  KIV_TRY(const DecodeRequest read, read_decode(request));
  return run_decode(read, memory_bytes, stop);
}

}  // namespace kiv_zuverur::engine::qec
