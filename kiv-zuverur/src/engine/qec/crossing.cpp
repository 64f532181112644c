#include "engine/qec/crossing.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::qec::crossing {
namespace {

// The failures and shots of the points at one distance, pooled.
struct Cell {
  std::uint64_t shots = 0;
  std::uint64_t failures = 0;

  double rate() const { return static_cast<double>(failures) / static_cast<double>(shots); }
  // The logarithm the curves are interpolated on: a rate of 0 has none, so
  // no failure is taken as half of one.
  double log_rate() const {
    const double counted = failures == 0 ? 0.5 : static_cast<double>(failures);
    return repro::ln(counted / static_cast<double>(shots));
  }
};

// The cells at one rate, by ascending distance.
using Column = std::map<std::uint64_t, Cell>;

Column column_at(std::span<const Swept> points, double p) {
  Column column;
  for (const Swept& point : points) {
    if (point.p != p) continue;
    Cell& cell = column[point.distance];
    cell.shots += point.shots;
    cell.failures += point.failures;
  }
  return column;
}

bool helps_in(const Column& column) {
  const Cell* before = nullptr;
  for (const auto& [distance, cell] : column) {
    if (before != nullptr && cell.rate() > before->rate()) return false;
    before = &cell;
  }
  return true;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<double>& rates) {
  std::string out;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (i > 0) out += i + 1 == rates.size() ? " and " : ", ";
    out += text::brief(rates[i]);
  }
  return out;
}

// Where, from 0 at `low` to 1 at `high`, a pair's log-ratio of failure
// rates passes from `below` (≤ 0: the larger distance fails no more) to
// `above` (> 0). With equal shots at each rate that lies in [0, 1); only
// counts of unequal shots can put it outside, and it is then held there.
double meeting(double below, double above) {
  const double t = below / (below - above);
  return t >= 0.0 && t <= 1.0 ? t : below > 0.0 ? 0.0 : 1.0;
}

}  // namespace

bool distance_helps(std::span<const Swept> points, double p) { return helps_in(column_at(points, p)); }

std::optional<Placed> place(std::span<const Swept> points) {
  std::vector<double> rates;
  std::vector<std::uint64_t> distances;
  for (const Swept& point : points) {
    rates.push_back(point.p);
    distances.push_back(point.distance);
  }
  std::sort(distances.begin(), distances.end());
  distances.erase(std::unique(distances.begin(), distances.end()), distances.end());
  if (distances.size() < 2) return std::nullopt;
  std::sort(rates.begin(), rates.end());
  rates.erase(std::unique(rates.begin(), rates.end()), rates.end());

  Placed placed;
  std::vector<Column> columns;
  for (const double p : rates) {
    columns.push_back(column_at(points, p));
    (helps_in(columns.back()) ? placed.helping : placed.hurting).push_back(p);
  }
  placed.low = rates.front();
  placed.high = rates.back();
  if (placed.hurting.empty()) {
    placed.where = Placed::Where::Above;
    return placed;
  }
  if (placed.helping.empty()) {
    placed.where = Placed::Where::Below;
    return placed;
  }
  if (placed.helping.back() > placed.hurting.front()) {
    placed.where = Placed::Where::Unclear;
    return placed;
  }
  // Every rate up to `low` helps and every one from `high` on does not, so
  // the two are neighbours among the sampled rates.
  placed.where = Placed::Where::Between;
  placed.low = placed.helping.back();
  placed.high = placed.hurting.front();
  const std::size_t at = placed.helping.size();
  const Column& low = columns[at - 1];
  const Column& high = columns[at];
  // The rates on a logarithmic axis, unless the lower one is 0.
  const bool logarithmic = placed.low > 0.0;
  const double from = logarithmic ? repro::ln(placed.low) : placed.low;
  const double to = logarithmic ? repro::ln(placed.high) : placed.high;
  double weighted = 0.0;
  double weights = 0.0;
  for (std::size_t i = 0; i < distances.size(); ++i) {
    for (std::size_t j = i + 1; j < distances.size(); ++j) {
      const auto small_low = low.find(distances[i]);
      const auto large_low = low.find(distances[j]);
      const auto small_high = high.find(distances[i]);
      const auto large_high = high.find(distances[j]);
      if (small_low == low.end() || large_low == low.end() || small_high == high.end() || large_high == high.end()) {
        continue;
      }
      // Only the pairs whose larger distance fails more at `high` cross
      // here; at `low` no larger distance fails more. Two that never failed
      // at `low` say nothing of where from there they meet.
      if (!(large_high->second.rate() > small_high->second.rate())) continue;
      if (small_low->second.failures == 0 && large_low->second.failures == 0) continue;
      const double t = meeting(large_low->second.log_rate() - small_low->second.log_rate(),
                               large_high->second.log_rate() - small_high->second.log_rate());
      const double apart = static_cast<double>(distances[j] - distances[i]);
      weighted += apart * apart * (from + t * (to - from));
      weights += apart * apart;
    }
  }
  // No pair that failed at `low`: halfway, on the same axis.
  const double x = weights > 0.0 ? weighted / weights : (from + to) / 2.0;
  placed.threshold = logarithmic ? repro::exp(x) : x;
  return placed;
}

std::string Placed::statement() const {
  const bool one = low == high;
  const std::string range = one ? "the sampled rate (" + text::brief(low) + ")"
                                : "the sampled rates (" + text::brief(low) + " to " + text::brief(high) + ")";
  switch (where) {
    case Where::Between:
      return "where the curves cross, between " + text::brief(low) +
             ", where every larger distance fails less often, and " + text::brief(high) +
             ", where a larger one fails more often";
    case Where::Above:
      return "distance helps at " + std::string(one ? "" : "every one of ") + range + ", so the curves cross above " +
             text::brief(high) + " if anywhere: no threshold is given";
    case Where::Below:
      return std::string(one ? "distance does not help at " : "distance helps at none of ") + range +
             ", so the curves cross below " + text::brief(low) + " if anywhere: no threshold is given";
    case Where::Unclear:
      return "distance helps at " + listed(helping) + " but not at " + listed(hurting) +
             ", so the curves cross more than once within the shots' noise: no threshold is given; more shots "
             "would place it";
  }
  return {};
}

}  // namespace kiv_zuverur::engine::qec::crossing
