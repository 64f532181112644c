// The target's summary and its drawing data (declared in target.hpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/targets/layout.hpp"
#include "engine/targets/mod.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::engine::targets {

namespace {

// JSON has no spelling for NaN or the infinities, so they become null here.
Json finite_or_null(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

// An absent figure and a non-finite one both come out as null, so a reader of the JSON cannot tell
// them apart.
Json optional_figure(const std::optional<double>& value) { return value ? finite_or_null(*value) : Json(nullptr); }

// A key whose integer order is the total order of doubles (negative zero
// before zero).
std::int64_t total_order_key(double value) {
  std::int64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // A negative double has its sign bit set, so its raw integer grows as its magnitude grows.
  // Flipping the other 63 bits reverses that: -2.0 sorts below -1.0, and -0.0 becomes -1, just
  // under the 0 of +0.0.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// {"min", "median", "max", "of"}; the median of an even count is the upper
// middle value. Null for no values.
Json spread(std::vector<double> values) {
  if (values.empty()) return nullptr;
  // Plain < is no strict weak order once a NaN is among the values, and std::sort requires one.
  // The integer keys give every value, NaN included, a definite place.
  std::sort(values.begin(), values.end(),
            [](double a, double b) { return total_order_key(a) < total_order_key(b); });
  return {{"min", finite_or_null(values.front())},
          {"median", finite_or_null(values[values.size() / 2])},
          {"max", finite_or_null(values.back())},
          {"of", values.size()}};
}

double mean_readout_error(const Readout& readout) { return (readout.p10 + readout.p01) * 0.5; }

// Makes one pass over all the target's gates for each gate name. "where" counts every entry of
// that name, while the "of" inside each spread counts just the entries that carry the figure, so
// the two can differ.
Json gates_summary(const Target& target) {
  Json list = Json::array();
  for (const std::string_view name : Target::gate_names(target.gates)) {
    std::size_t where = 0;
    std::size_t arity = 0;
    std::vector<double> errors;
    std::vector<double> durations;
    for (const GateAt& g : target.gates) {
      if (g.gate != name) continue;
      // The post-increment reads 0 at the first match alone, so the arity reported is that of the
      // first entry with this name.
      if (where++ == 0) arity = g.qubits.size();
      if (g.error) errors.push_back(*g.error);
      if (g.duration_ns) durations.push_back(*g.duration_ns);
    }
    list.push_back({{"gate", std::string(name)},
                    {"qubits", arity},
                    {"where", where},
                    {"error", spread(std::move(errors))},
                    {"duration_ns", spread(std::move(durations))}});
  }
  return list;
}

// The drawing's hop distances between qubits; kUnreached where no path is.
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
// Two points of the drawing closer than this stand on one spot: no direction
// between them, no scale from their distance.
constexpr double kOneSpot = 1e-9;
// The second axis of the layout counts only when its eigenvalue is more than
// this share of the first's; below it the qubits lie on a line.
constexpr double kLeastSecondAxis = 1e-9;

// Hop counts between all pairs of qubits, as scaled_positions reads them. Pairs with no path keep
// kUnreached in the table and get a finite stand-off distance when read, so the layout arithmetic
// never meets an infinity.
struct HopTable {
  std::size_t n = 0;
  std::vector<std::uint32_t> hops;  // row-major n × n
  double fallback = 2.0;            // the distance used for unreachable pairs

  double distance(std::size_t i, std::size_t j) const {
    const std::uint32_t h = hops[i * n + j];
    return h == kUnreached ? fallback : static_cast<double>(h);
  }
};

// Runs a breadth-first search from each qubit over the coupling taken as undirected. The first
// visit to a qubit is along a shortest path, so its count is final.
HopTable hop_table(const Target& target) {
  HopTable table;
  table.n = target.qubits.size();
  const std::size_t n = table.n;
  std::vector<std::vector<std::uint16_t>> neighbours(n);
  for (const auto& [a, b] : target.coupling) {
    neighbours[a].push_back(b);
    neighbours[b].push_back(a);
  }
  table.hops.assign(n * n, kUnreached);
  std::uint32_t largest = 0;
  std::deque<std::size_t> queue;
  for (std::size_t s = 0; s < n; ++s) {
    std::uint32_t* row = &table.hops[s * n];
    row[s] = 0;
    queue.assign(1, s);
    while (!queue.empty()) {
      const std::size_t q = queue.front();
      queue.pop_front();
      for (const std::uint16_t next : neighbours[q]) {
        // kUnreached doubles as the "not visited" mark, which is why the source's own entry is set
        // to 0 before the search starts.
        if (row[next] != kUnreached) continue;
        row[next] = row[q] + 1;
        largest = std::max(largest, row[next]);
        queue.push_back(next);
      }
    }
  }
  // Unconnected parts stand one hop further apart than the longest path found. For the chains 0-1
  // and 2-3 the longest is 1, so qubits 1 and 2 are taken as 2 apart.
  table.fallback = largest == 0 ? 2.0 : static_cast<double>(largest) + 1.0;
  return table;
}

struct Eigenpair {
  std::vector<double> vector;
  double value = 0.0;
};

// Power iteration on B + σI from `v`, deflated against `e` when given.
Eigenpair power_iteration(std::vector<double> v, const std::vector<double>* e, const std::vector<double>& B,
                          double shift, std::size_t passes) {
  const std::size_t n = v.size();
  const auto deflate = [&](std::vector<double>& x) {
    // Sums start at -0.0 because it is the exact identity of floating-point addition: starting at
    // +0.0 would turn a sum of negative zeros into +0.0.
    double c = -0.0;
    for (std::size_t i = 0; i < n; ++i) c += (*e)[i] * x[i];
    for (std::size_t i = 0; i < n; ++i) x[i] -= (*e)[i] * c;
  };
  // Removing the part along `e` steers the iteration to the next eigenvector. It is repeated after
  // each product below, since rounding brings a little of `e` back and the iteration would amplify
  // it.
  if (e) deflate(v);
  double b = -0.0;
  for (const double x : v) b += x * x;
  if (b > 0) {
    const double norm = std::sqrt(b);
    for (double& x : v) x /= norm;
  }
  double beta = 0.0;
  std::vector<double> r(n);
  for (std::size_t pass = 0; pass < passes; ++pass) {
    for (std::size_t i = 0; i < n; ++i) {
      double sum = -0.0;
      const double* row = &B[i * n];
      for (std::size_t j = 0; j < n; ++j) sum += row[j] * v[j];
      r[i] = sum + shift * v[i];
    }
    if (e) deflate(r);
    double g = -0.0;
    for (const double x : r) g += x * x;
    beta = std::sqrt(g);
    if (g > 0) {
      for (double& x : r) x /= beta;
    }
    // The product vanished, so there is no direction left to follow. `v` keeps its last value and
    // the eigenvalue returned is -shift.
    if (g == 0) {
      beta = 0.0;
      break;
    }
    v.swap(r);
  }
  // For a unit `v` that has settled, the length of (B + σI)v is the eigenvalue plus σ, so σ is
  // taken off again.
  return {std::move(v), beta - shift};
}

std::size_t held_between(std::size_t value, std::size_t low, std::size_t high) {
  return std::min(std::max(value, low), high);
}

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// Classical multidimensional scaling of the hop distances, refined by
// stress majorisation; a function of the qubit count and coupling alone.
std::vector<Point> scaled_positions(const HopTable& hops) {
  const std::size_t n = hops.n;
  std::vector<Point> p(n);
  // A lone qubit stays at the origin. The sweeps below would divide by a weight sum of zero for
  // it.
  if (n == 1) return p;
  const double count = static_cast<double>(n);
  std::vector<double> B(n * n);
  for (std::size_t k = 0; k < n * n; ++k) {
    const double d = hops.distance(k / n, k % n);
    // B holds squared distances first and is turned into the centred matrix in place further down,
    // after the row means have been taken from it.
    B[k] = d * d;
  }
  std::vector<double> r(n);
  for (std::size_t i = 0; i < n; ++i) {
    double sum = -0.0;
    for (std::size_t j = 0; j < n; ++j) sum += B[i * n + j];
    r[i] = sum / count;
  }
  double total = -0.0;
  for (const double x : r) total += x;
  const double g = total / count;
  for (std::size_t i = 0; i < n; ++i) {
    // Double centring turns squared distances into inner products about the centroid. The
    // distances are symmetric, so `r` serves as row and column means alike. Two qubits 1 apart
    // have r = 0.5 and g = 0.5, which gives 0.25 on the diagonal and -0.25 off it; the eigenvalue
    // 0.5 then places them at +0.5 and -0.5.
    for (std::size_t j = 0; j < n; ++j) B[i * n + j] = (((B[i * n + j] - r[i]) - r[j]) + g) * (-0.5);
  }
  // The largest absolute row sum bounds the size of every eigenvalue of B. Adding it to the
  // diagonal leaves none negative, so the power iteration finds the largest eigenvalue and not a
  // negative one of greater magnitude, which hop distances can produce.
  double shift = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double sum = -0.0;
    for (std::size_t j = 0; j < n; ++j) sum += std::fabs(B[i * n + j]);
    if (!std::isnan(sum)) shift = std::max(shift, sum);
  }
  const std::size_t squared = n * n;
  // Each pass costs n² multiply-adds, so the number of passes falls as n grows, within 20 to 300.
  // With 2048 qubits n² is 4,194,304 and 47 passes run.
  const std::size_t passes = held_between(squared <= 200000000 ? 200000000 / squared : 0, 20, 300);

  std::vector<double> start(n);
  // Centring makes the all-equal vector an eigenvector of B with eigenvalue 0, and an iteration
  // started there would stay there. Both starts are therefore uneven, and both are fixed formulas
  // so that a target is drawn the same way each time.
  for (std::size_t i = 0; i < n; ++i) start[i] = static_cast<double>(i + 1);
  const Eigenpair first = power_iteration(start, nullptr, B, shift, passes);
  for (std::size_t i = 0; i < n; ++i) start[i] = static_cast<double>((13 + 7919 * i) % n) + 0.5;
  const Eigenpair second = power_iteration(start, &first.vector, B, shift, passes);

  const double sx = std::sqrt(std::max(first.value, 0.0));
  // On a line the second eigenvalue is zero but for rounding. Dropping it sets y to exactly 0
  // instead of spreading noise over the drawing. The 1e-300 keeps the threshold above zero when
  // the first eigenvalue is not positive.
  const bool second_counts = second.value > std::max(first.value, 1e-300) * kLeastSecondAxis;
  const double sy = second_counts ? std::sqrt(std::max(second.value, 0.0)) : 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    p[i].x = first.vector[i] * sx;
    p[i].y = second_counts ? second.vector[i] * sy : 0.0;
  }

  // A sweep visits every ordered pair, so its count is bounded the same way: 2048 qubits would get
  // 4 and are held at the minimum of 10.
  const std::size_t sweeps = held_between(squared <= 20000000 ? 20000000 / squared : 0, 10, 100);
  for (std::size_t sweep = 0; sweep < sweeps; ++sweep) {
    // Each point moves to the weighted mean of the spots the others would give it, each spot lying
    // `delta` away from the other point in the present direction. Points are updated in place, so
    // later ones in a sweep already see the earlier moves, and the visiting order is part of the
    // result.
    for (std::size_t i = 0; i < n; ++i) {
      double sum_x = 0.0;
      double sum_y = 0.0;
      double sum_w = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const double delta = hops.distance(i, j);
        // `delta` is at least 1 for two different qubits, so the division is defined. The inverse
        // square makes near pairs count most: a pair 3 hops apart weighs a ninth of a coupled one.
        const double w = 1.0 / (delta * delta);
        const double dx = p[i].x - p[j].x;
        const double dy = p[i].y - p[j].y;
        const double length = std::sqrt(dy * dy + dx * dx);
        // Two points on one spot have no direction, so they are pushed apart along x. Points that
        // share a y get uy = 0, which keeps a line on its axis.
        const double ux = length > kOneSpot ? dx / length : 1.0;
        const double uy = length > kOneSpot ? dy / length : 0.0;
        sum_w += w;
        sum_x += w * (p[j].x + delta * ux);
        sum_y += w * (p[j].y + delta * uy);
      }
      p[i] = {sum_x / sum_w, sum_y / sum_w};
    }
  }
  return p;
}

// How the compiler takes the target's gates: the family, whether the target
// holds it exactly, which target gate each native gate is costed as, and the
// notes; or the reason no family fits.
Json native_summary(const Result<layout::Native>& native) {
  // Callers tell a refusal by this single "refused" member; none of the other members is present
  // then.
  if (!native) return {{"refused", native.error().message}};
  Json costed_as = Json::object();
  for (const layout::NativeEntry& entry : native->entries) {
    costed_as[entry.gate] = entry.costed_as ? Json(*entry.costed_as) : Json(nullptr);
  }
  Json notes = Json::array();
  for (const std::string& note : native->notes) notes.push_back(note);
  return {{"basis", std::string(zuverur_toolchain::native::kFamilyNames.at(native->basis))},
          {"exact", native->exact},
          {"costed_as", std::move(costed_as)},
          {"note", std::move(notes)}};
}

// Whether the target offers a gate other than move on exactly this pair, in
// either direction.
bool is_gate_pair(const Target& target, std::uint16_t a, std::uint16_t b) {
  for (const GateAt& g : target.gates) {
    if (g.gate == "move" || g.qubits.size() != 2) continue;
    if ((g.qubits[0] == a && g.qubits[1] == b) || (g.qubits[0] == b && g.qubits[1] == a)) return true;
  }
  return false;
}

double rounded_thousandths(double value) { return std::round(value * 1000.0) / 1000.0; }

// Positions scaled so the shortest drawn coupling has length 1, moved so the
// smallest coordinates are 0, rounded to thousandths.
std::vector<Point> drawn_positions(const Target& target) {
  std::vector<Point> p = scaled_positions(hop_table(target));
  double shortest = std::numeric_limits<double>::infinity();
  for (const auto& [a, b] : target.coupling) {
    const double dx = p[a].x - p[b].x;
    const double dy = p[a].y - p[b].y;
    const double length = std::sqrt(dy * dy + dx * dx);
    if (!std::isnan(length)) shortest = std::min(shortest, length);
  }
  // With no coupling `shortest` stays infinite, and with coupled qubits on one spot it is near
  // zero; both keep the scale at 1. Otherwise a shortest coupling of 0.5 gives k = 2.
  const double k = std::isfinite(shortest) && shortest > kOneSpot ? 1.0 / shortest : 1.0;
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  for (const Point& q : p) {
    if (!std::isnan(q.x)) x0 = std::min(x0, q.x);
    if (!std::isnan(q.y)) y0 = std::min(y0, q.y);
  }
  for (Point& q : p) q = {rounded_thousandths((q.x - x0) * k), rounded_thousandths((q.y - y0) * k)};
  return p;
}

}  // namespace

// Qubits without a figure are left out of its spread and not counted as zero, so "of" tells how
// many carry it. A figure that no qubit has is null.
Json Target::summary() const {
  const Json document = to_json();
  std::vector<double> t1;
  std::vector<double> t2;
  std::vector<double> readout;
  for (const Qubit& q : qubits) {
    if (q.t1_us) t1.push_back(*q.t1_us);
    if (q.t2_us) t2.push_back(*q.t2_us);
    if (q.readout) readout.push_back(mean_readout_error(*q.readout));
  }
  Json out = Json::object();
  out["name"] = name;
  out["hash"] = hash();
  out["source"] = document.at("source");
  out["calibration"] = document.at("calibration");
  out["qubits"] = qubits.size();
  out["pairs"] = coupling.size();
  out["gates"] = gates_summary(*this);
  out["native"] = native_summary(layout::native_of(*this));
  out["t1_us"] = spread(std::move(t1));
  out["t2_us"] = spread(std::move(t2));
  out["readout_error"] = spread(std::move(readout));
  return out;
}

// Positions, qubits and the "qubit" index all share one order. When no native family fits, the
// drawing is still made, with the gate errors and pair gates null.
Json Target::view() const {
  const std::vector<Point> positions = drawn_positions(*this);
  const Result<layout::Native> native = layout::native_of(*this);
  Json qubit_list = Json::array();
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    const Qubit& q = qubits[i];
    Json entry = Json::object();
    entry["qubit"] = i;
    entry["label"] = q.label ? Json(*q.label) : Json(nullptr);
    entry["x"] = finite_or_null(positions[i].x);
    entry["y"] = finite_or_null(positions[i].y);
    entry["readout_error"] = q.readout ? finite_or_null(mean_readout_error(*q.readout)) : Json(nullptr);
    entry["error_1q"] = nullptr;
    if (native) {
      const std::uint16_t place[1] = {static_cast<std::uint16_t>(i)};
      entry["error_1q"] = optional_figure(native->cost(*this, layout::reference_gate(native->basis), place).error);
    }
    entry["t1_us"] = optional_figure(q.t1_us);
    entry["t2_us"] = optional_figure(q.t2_us);
    // Present just for resonators; other qubits have no such member, not a false one.
    if (q.resonator) entry["resonator"] = true;
    qubit_list.push_back(std::move(entry));
  }
  Json pair_list = Json::array();
  for (const auto& [a, b] : coupling) {
    Json error = nullptr;
    Json gate = nullptr;
    if (native) {
      const std::uint16_t places[2] = {a, b};
      // A coupling that offers nothing but move, such as a qubit's link to a resonator, has no
      // two-qubit gate of the family to cost, so the move's own error is shown.
      if (is_gate_pair(*this, a, b)) {
        const layout::GateCost cost = native->cost(*this, layout::two_qubit_gate(native->basis), places);
        error = optional_figure(cost.error);
        if (cost.costed_as) gate = *cost.costed_as;
      } else {
        error = optional_figure(native->cost(*this, "move", places).error);
        gate = "move";
      }
    }
    pair_list.push_back({{"qubits", Json::array({a, b})}, {"error", std::move(error)}, {"gate", std::move(gate)}});
  }
  Json out = Json::object();
  out["name"] = name;
  out["hash"] = hash();
  out["qubits"] = std::move(qubit_list);
  out["pairs"] = std::move(pair_list);
  return out;
}

}  // namespace kiv_zuverur::engine::targets
