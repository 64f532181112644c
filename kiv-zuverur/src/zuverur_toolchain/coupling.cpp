#include "zuverur_toolchain/coupling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <string>

#include "numeric/repro.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

namespace {

NativeError refused(std::string text) { return NativeError{NativeError::Coupling{std::move(text)}}; }

std::string pair_text(Place a, Place b) { return "(" + std::to_string(a) + ", " + std::to_string(b) + ")"; }

void sort_unique(std::vector<Place>& row) {
  std::sort(row.begin(), row.end());
  row.erase(std::unique(row.begin(), row.end()), row.end());
}

bool holds(const std::vector<Place>& row, Place p) { return std::binary_search(row.begin(), row.end(), p); }

}  // namespace

Result<Coupling, NativeError> Coupling::create(Place n, const std::vector<PlacePair>& pairs) {
  Coupling map;
  map.neighbours.resize(n);
  for (const auto& [a, b] : pairs) {
    if (a == b || a >= n || b >= n) return refused("pair " + pair_text(a, b) + " on " + std::to_string(n) + " qubits");
    map.neighbours[a].push_back(b);
    map.neighbours[b].push_back(a);
  }
  for (auto& row : map.neighbours) sort_unique(row);
  map.links = map.neighbours;
  return map;
}

Result<Coupling, NativeError> Coupling::with_resonators(Place n, const std::vector<PlacePair>& pairs,
                                                        const std::vector<Place>& resonators,
                                                        const std::vector<PlacePair>& moves) {
  KIV_TRY(Coupling map, create(n, pairs));

  std::vector<Place> places = resonators;
  sort_unique(places);
  for (Place r : places) {
    if (r >= n) return refused("resonator " + std::to_string(r) + " on " + std::to_string(n) + " places");
  }
  std::vector<bool> resonator(n, false);
  for (Place r : places) resonator[r] = true;
  for (const auto& [a, b] : pairs) {
    if (resonator[a] && resonator[b]) return refused("pair " + pair_text(a, b) + " joins two resonators");
  }

  for (Place r : places) map.resonators.push_back(ResonatorLinks{r, {}});
  for (const auto& [q, r] : moves) {
    const std::string move = "move " + pair_text(q, r) + ": ";
    if (r >= n || !resonator[r]) return refused(move + std::to_string(r) + " is not a resonator");
    if (q >= n || resonator[q]) return refused(move + std::to_string(q) + " is not a qubit of the map");
    const auto at = std::lower_bound(places.begin(), places.end(), r) - places.begin();
    map.resonators[static_cast<std::size_t>(at)].movers.push_back(q);
  }

  // Qubits interact directly where paired, never with a resonator itself;
  // a qubit that can move into a resonator also reaches the resonator's
  // other partners, and they reach it.
  for (std::size_t k = 0; k < map.links.size(); ++k) {
    auto& row = map.links[k];
    if (resonator[k]) {
      row.clear();
    } else {
      std::erase_if(row, [&](Place p) { return resonator[p]; });
    }
  }
  for (ResonatorLinks& entry : map.resonators) {
    sort_unique(entry.movers);
    for (Place g : entry.movers) {
      for (Place h : map.neighbours[entry.resonator_place]) {
        if (h == g) continue;
        map.links[g].push_back(h);
        map.links[h].push_back(g);
      }
    }
  }
  for (auto& row : map.links) sort_unique(row);
  return map;
}

bool Coupling::joined(Place a, Place b) const { return a < neighbours.size() && holds(neighbours[a], b); }

bool Coupling::linked(Place a, Place b) const { return a < links.size() && holds(links[a], b); }

const ResonatorLinks* Coupling::resonator_at(Place r) const {
  const auto at = std::lower_bound(resonators.begin(), resonators.end(), r,
                                   [](const ResonatorLinks& entry, Place p) { return entry.resonator_place < p; });
  return at != resonators.end() && at->resonator_place == r ? &*at : nullptr;
}

bool Coupling::is_resonator(Place r) const { return resonator_at(r) != nullptr; }

bool Coupling::can_move(Place q, Place r) const {
  const ResonatorLinks* entry = resonator_at(r);
  return entry != nullptr && holds(entry->movers, q);
}

double ln1m(double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return -std::numeric_limits<double>::infinity();
  return repro::ln(1.0 - x);  // a NaN passes through both tests and comes back NaN
}

double Coupling::link_weight(double reach_error) {
  if (std::isnan(reach_error) || reach_error >= 1.0) return kCertainFailureWeight;
  return -3.0 * ln1m(reach_error) + 0.000001;
}

namespace {

struct Queued {
  double distance = 0.0;
  Place place = 0;
};

// Orders the queue so that the least distance comes out first, the lower
// place among equal distances. Every weight is finite and positive, so every
// distance is a finite number 0 or more and plain comparison is a total order.
struct LaterFirst {
  bool operator()(const Queued& a, const Queued& b) const {
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.place > b.place;
  }
};

}  // namespace

Paths Coupling::weighted_paths(const ReachError& reach_error) const {
  const std::size_t n = links.size();
  Paths paths;
  paths.previous.assign(n, std::vector<Place>(n, Paths::kUnreached));
  if (n == 0) return paths;

  // Each link is weighed once, not once per source.
  std::vector<std::vector<double>> weights(n);
  for (std::size_t u = 0; u < n; ++u) {
    for (Place g : links[u]) weights[u].push_back(link_weight(reach_error(static_cast<Place>(u), g)));
  }

  std::vector<double> distance(n);
  std::vector<bool> done(n);
  for (std::size_t s = 0; s < n; ++s) {
    std::vector<Place>& previous = paths.previous[s];
    std::fill(distance.begin(), distance.end(), std::numeric_limits<double>::infinity());
    std::fill(done.begin(), done.end(), false);
    distance[s] = 0.0;
    previous[s] = static_cast<Place>(s);
    std::priority_queue<Queued, std::vector<Queued>, LaterFirst> queue;
    queue.push(Queued{0.0, static_cast<Place>(s)});
    while (!queue.empty()) {
      const Queued next = queue.top();
      queue.pop();
      if (done[next.place]) continue;
      done[next.place] = true;
      const std::vector<Place>& row = links[next.place];
      for (std::size_t i = 0; i < row.size(); ++i) {
        const Place g = row[i];
        if (done[g]) continue;
        const double through = next.distance + weights[next.place][i];
        // Strictly cheaper only: the first path found among equals stays.
        if (distance[g] > through) {
          distance[g] = through;
          previous[g] = next.place;
          queue.push(Queued{through, g});
        }
      }
    }
  }
  return paths;
}

}  // namespace kiv_zuverur::zuverur_toolchain::native
