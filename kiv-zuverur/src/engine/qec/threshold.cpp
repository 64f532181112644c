#include "engine/qec/threshold.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/qec/capacity.hpp"
#include "engine/qec/code.hpp"
#include "engine/qec/crossing.hpp"
#include "engine/qec/notes.hpp"
#include "engine/qec/qec.hpp"
#include "engine/qec/request.hpp"
#include "engine/qec/sampled.hpp"
#include "engine/refusal.hpp"
#include "engine/stop_flag.hpp"
#include "text.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_match/memory_point.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint64_t kLeastSurfaceDistance = 3;
constexpr std::uint64_t kMostSurfaceDistance = 11;

const char* const kCircuitNoise =
    "circuit level: depolarizing noise after every gate and on idle data, flips after resets and before "
    "measurements, all at p";
const char* const kCapacityNoise = "code capacity: independent X flips on the data at p, perfect syndromes";
const char* const kSweepReading =
    "rate is the logical failures per shot over its standard error; where every larger distance fails less, the "
    "physical rate is below this decoder's threshold for the code (within the shots' noise)";
const char* const kFitModel = "P(d) = a·(p/p*)^((d+1)/2) per round";

Error sweep_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J009")}; }

// A double written into the result; one that is not finite is null.
Json sweep_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// A point's object; "rounds" is written at circuit level only.
Json point_json(std::uint64_t distance, double p, std::optional<std::uint32_t> rounds, std::uint64_t shots,
                std::uint64_t failures) {
  const double rate = static_cast<double>(failures) / static_cast<double>(shots);
  Json point = Json::object();
  point["distance"] = distance;
  point["p"] = p;
  if (rounds) point["rounds"] = *rounds;
  point["shots"] = shots;
  point["failures"] = failures;
  point["rate"] = sweep_number(rate);
  point["stderr"] = sweep_number(std::sqrt((1.0 - rate) * rate / static_cast<double>(shots)));
  return point;
}

// For each rate of "p", in its order: whether a larger distance fails less
// often there, whatever the order of "distances".
Json below_threshold(const std::vector<double>& rates, std::span<const crossing::Swept> swept) {
  Json out = Json::array();
  for (const double p : rates) {
    Json entry = Json::object();
    entry["p"] = p;
    entry["distance_helps"] = crossing::distance_helps(swept, p);
    out.push_back(std::move(entry));
  }
  return out;
}

Json sweep_result(const sweep::Settings& settings, std::string_view decoder, const char* noise, Json points,
                  std::span<const crossing::Swept> swept, Json fit, const Notes& notes) {
  Json result = Json::object();
  result["family"] = settings.family;
  result["decoder"] = decoder;
  result["noise"] = noise;
  result["seed"] = settings.seed;
  result["points"] = std::move(points);
  result["fit"] = std::move(fit);
  result["below_threshold"] = below_threshold(settings.rates, swept);
  result["reading"] = kSweepReading;
  add_notes(result, notes);
  return result;
}

// One circuit-level point, built before any shot is decoded, with the
// fired detectors its shots are priced at.
struct CircuitPoint {
  std::uint32_t distance = 0;
  std::uint32_t rounds = 0;
  double p = 0.0;
  zuverur_frame::Circuit circuit;
  Dec decoder;
  std::uint64_t fired = 0;
  std::uint64_t decoded = 0;  // of those fired, the ones the decoder decodes
  std::uint32_t detectors = 0;
};

using stop_flag::stopped;

// What a built point holds until it is sampled: its circuit's tables and
// its decoder's.
std::uint64_t point_bytes(const CircuitPoint& point) {
  return catalog::saturating_add(circuit_bytes(point.circuit), point.decoder.held_bytes());
}

// A point's model is built beside the tables of the points before it
// (`held`) and its own, and let go once its decoder is built.
Result<CircuitPoint> build_point(const SweepRequest& request, std::uint32_t distance, std::uint32_t rounds, double p,
                                 std::uint64_t memory_bytes, std::uint64_t held, const std::atomic<bool>* stop) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(distance, rounds, p), memory_bytes);
  if (!circuit) return sweep_refusal(circuit.error().display());
  const std::uint64_t tables = catalog::saturating_add(held, circuit_bytes(*circuit));
  auto model = zuverur_frame::error_model(*circuit, memory_bytes - std::min(tables, memory_bytes));
  if (!model && model.error().kind == zuverur_frame::FrameError::Kind::Held) {
    return sweep_refusal("distance " + std::to_string(distance) + " at p " + text::display(p) + ": " +
                         model_past_memory(circuit->detectors.size(), "the points' tables", memory_bytes));
  }
  if (!model) return sweep_refusal(model.error().display());
  Result<Dec> built = decoder_for(request.decoder, *model, request.window, memory_bytes, stop, tables);
  if (!built) return std::move(built).error();
  if (stopped(stop)) return stopped_decoding();
  const std::uint64_t decoded = priced_fired(*model, built->left_out());
  return CircuitPoint{.distance = distance,
                      .rounds = rounds,
                      .p = p,
                      .circuit = std::move(circuit).value(),
                      .decoder = std::move(built).value(),
                      .fired = priced_fired(*model),
                      .decoded = decoded,
                      .detectors = model->detectors};
}

// Why a sweep's points give the model no fit: fewer than two distances, or
// failures at fewer than two of them (the model is fitted to the points that
// failed), and what would give one.
std::string no_fit(std::span<const zuverur_match::MemoryPoint> points, bool distances) {
  if (!distances) return "fit: null, since the sweep measures one distance and the model compares two or more";
  std::vector<std::uint32_t> failed;
  for (const zuverur_match::MemoryPoint& point : points) {
    if (point.failures > 0 && std::find(failed.begin(), failed.end(), point.distance) == failed.end()) {
      failed.push_back(point.distance);
    }
  }
  const std::string why =
      failed.empty() ? "no point failed" : "only distance " + std::to_string(failed.front()) + " failed at any rate";
  return "fit: null, since " + why +
         " and the model is fitted to failures at two distances or more; more shots or higher rates give them";
}

// The threshold model as the points bear it out, or null, said in `notes`,
// when the model has no fit (fewer than two distances with failures). The threshold is
// where the curves of the points cross, so that it says what
// "below_threshold" says; the prefactor is fitted with the threshold held
// there. The least-squares fit of both together is kept beside them: its
// threshold is that of the per-round rates, which for rounds that grow
// with the distance lies above the rate at which a larger distance starts
// to fail more often per shot, and with few points it may lie where the
// points themselves say no threshold is.
Json fit_json(std::vector<zuverur_match::MemoryPoint> kept, std::span<const crossing::Swept> swept, Notes& notes) {
  // In one order whatever the order of the request's lists, so that the
  // sums give the same bits.
  std::sort(kept.begin(), kept.end(), [](const zuverur_match::MemoryPoint& a, const zuverur_match::MemoryPoint& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.p < b.p;
  });
  const std::optional<zuverur_match::CodeModel> least = zuverur_match::fit_code_model(kept);
  const std::optional<crossing::Placed> placed = crossing::place(swept);
  if (!least || !placed) {
    notes.push_back(no_fit(kept, placed.has_value()));
    return nullptr;
  }
  const bool between = placed->where == crossing::Placed::Where::Between;
  Json out = Json::object();
  out["model"] = kFitModel;
  const std::optional<double> prefactor =
      between ? zuverur_match::fit_prefactor(kept, placed->threshold) : std::nullopt;
  out["prefactor"] = prefactor ? sweep_number(*prefactor) : Json(nullptr);
  out["threshold"] = between ? sweep_number(placed->threshold) : Json(nullptr);
  out["between"] = between ? Json::array({placed->low, placed->high}) : Json(nullptr);
  Json fitted = Json::object();
  fitted["prefactor"] = sweep_number(least->a);
  fitted["threshold"] = sweep_number(least->threshold);
  out["least_squares"] = std::move(fitted);
  out["note"] = placed->statement();
  return out;
}

Result<Json> circuit_sweep(const SweepRequest& request, const std::atomic<bool>* stop, std::uint64_t memory_bytes) {
  const sweep::Settings& settings = request.settings;
  Notes notes = settings.notes;
  notes.insert(notes.end(), request.circuit_notes.begin(), request.circuit_notes.end());
  if (request.decoder == "window") notes.insert(notes.end(), request.window.notes.begin(), request.window.notes.end());
  const std::optional<std::uint32_t> rounds_asked = request.rounds;
  std::vector<CircuitPoint> built;
  std::uint64_t held = 0;
  for (const std::uint64_t d : settings.distances) {
    if (d % 2 == 0 || d < kLeastSurfaceDistance || d > kMostSurfaceDistance) {
      return sweep_refusal("surface: an odd distance from 3 to 11");
    }
    const std::uint32_t rounds = rounds_asked.value_or(static_cast<std::uint32_t>(d));
    for (const double p : settings.rates) {
      if (stopped(stop)) return stopped_decoding();
      Result<CircuitPoint> point =
          build_point(request, static_cast<std::uint32_t>(d), rounds, p, memory_bytes, held, stop);
      if (!point) return std::move(point).error();
      held = catalog::saturating_add(held, point_bytes(*point));
      built.push_back(std::move(point).value());
    }
  }
  // Every point's shots are priced before any is sampled, each beside the
  // tables of all the points built. A point is let go once sampled, so
  // that only one point's kept searches are held at a time.
  std::uint64_t tables = 0;
  for (const CircuitPoint& point : built) tables = catalog::saturating_add(tables, point_bytes(point));
  const auto room_of = [&](const CircuitPoint& point) { return ShotRoom{memory_bytes, tables - point_bytes(point)}; };
  for (const CircuitPoint& point : built) {
    const std::string who =
        "distance " + std::to_string(point.distance) + " at p " + text::display(point.p) + ": a shot";
    KIV_CHECK(shot_within(point.decoder, who, point.fired, point.decoded, true, point.detectors,
                          catalog::saturating_add(point_bytes(point), point.decoder.kept_bytes()), room_of(point)));
  }
  Json points = Json::array();
  std::vector<zuverur_match::MemoryPoint> kept;
  std::vector<crossing::Swept> swept;
  for (CircuitPoint& built_point : built) {
    const CircuitPoint point = std::move(built_point);
    // Sampled only now, chunk by chunk, so the sweep never holds more than
    // one chunk of detections.
    Result<std::uint64_t> failures =
        sampled_failures(point.circuit, point.decoder, settings.shots,
                         sweep::point_seed(point.p, point.distance, settings.seed), stop, room_of(point));
    if (!failures) return std::move(failures).error();
    const zuverur_match::MemoryPoint memory{point.p, settings.shots, *failures, point.distance, point.rounds};
    Json object = point_json(point.distance, point.p, point.rounds, settings.shots, *failures);
    object["per_round"] = sweep_number(memory.per_round());
    if (const std::optional<std::string> note = point.decoder.kept_note()) {
      notes.push_back("distance " + std::to_string(point.distance) + " at p " + text::display(point.p) + ": " + *note);
    }
    points.push_back(std::move(object));
    kept.push_back(memory);
    swept.push_back({point.distance, point.p, settings.shots, *failures});
  }
  Json fit = fit_json(std::move(kept), swept, notes);
  return sweep_result(settings, request.decoder, kCircuitNoise, std::move(points), swept, std::move(fit), notes);
}

Result<Json> capacity_sweep(const sweep::Settings& settings, const std::atomic<bool>* stop) {
  const std::string_view prefix = settings.family == "surface_capacity" ? "surface:"
                                  : settings.family == "color"          ? "color:"
                                                                        : "toric:";
  std::vector<Code> codes;
  for (const std::uint64_t d : settings.distances) {
    Result<Code> code = read_code(Json(std::string(prefix) + std::to_string(d)));
    if (!code) return std::move(code).error();
    codes.push_back(std::move(code).value());
  }
  Json points = Json::array();
  std::vector<crossing::Swept> swept;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::uint64_t d = settings.distances[i];
    for (const double p : settings.rates) {
      if (stopped(stop)) return stopped_decoding();
      const std::uint64_t failures =
          capacity::failures(codes[i], p, sweep::point_seed(p, d, settings.seed), settings.shots);
      points.push_back(point_json(d, p, std::nullopt, settings.shots, failures));
      swept.push_back({d, p, settings.shots, failures});
    }
  }
  return sweep_result(settings, settings.family == "color" ? "color" : "union_find", kCapacityNoise, std::move(points),
                      swept, nullptr, settings.notes);
}

}  // namespace

namespace sweep {

std::uint64_t point_seed(double p, std::uint64_t distance, std::uint64_t seed) {
  // p is at most 0.5 here, so the product converts exactly toward zero.
  const auto scaled = static_cast<std::uint64_t>(p * 1000000.0);
  return scaled + distance * 1000 + seed;
}

}  // namespace sweep

Result<Json> run_threshold(const SweepRequest& request, const std::atomic<bool>* stop, std::uint64_t memory_bytes) {
  return request.settings.circuit_level ? circuit_sweep(request, stop, memory_bytes)
                                        : capacity_sweep(request.settings, stop);
}

Result<Json> threshold(const Json& request, const std::atomic<bool>* stop, std::uint64_t memory_bytes) {
  KIV_TRY(const SweepRequest read, read_threshold(request));
  return run_threshold(read, stop, memory_bytes);
}

}  // namespace kiv_zuverur::engine::qec
