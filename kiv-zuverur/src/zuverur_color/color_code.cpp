#include "zuverur_color/color_code.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <set>
#include <string>

#include "result.hpp"
#include "zuverur_ldpc/zuverur_distance.hpp"
#include "zuverur_match/zuverur_match.hpp"

namespace kiv_zuverur::zuverur_color {
namespace {

// The six neighbours of a site, always taken in this order.
constexpr std::array<std::array<std::int64_t, 2>, 6> kOffsets{
    {{+1, 0}, {-1, 0}, {0, +1}, {0, -1}, {+1, -1}, {-1, +1}}};

constexpr std::uint32_t kUnfound = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kNoPredecessor = std::numeric_limits<std::uint64_t>::max();

// A local system has one free column on this code; far more would make the
// enumeration of its solutions explode.
constexpr std::size_t kMostFreeColumns = 20;

bool is_plaquette_site(std::int64_t x, std::int64_t y) { return (((x - y) % 3) + 3) % 3 == 1; }

LatticeEdge edge_between(std::uint64_t u, std::uint64_t v) { return {std::min(u, v), std::max(u, v)}; }

// One breadth-first search from a fired plaquette. Boundary nodes end paths
// but are never passed through.
struct SearchTree {
  std::vector<std::uint32_t> distance;
  std::vector<std::uint64_t> predecessor;

  bool found(std::uint64_t node) const { return distance[node] != kUnfound; }
};

SearchTree search_from(std::uint64_t start, const std::vector<std::vector<std::uint64_t>>& neighbours,
                       std::uint64_t plaquettes) {
  SearchTree tree{std::vector<std::uint32_t>(neighbours.size(), kUnfound),
                  std::vector<std::uint64_t>(neighbours.size(), kNoPredecessor)};
  tree.distance[start] = 0;
  std::deque<std::uint64_t> queue{start};
  while (!queue.empty()) {
    const std::uint64_t u = queue.front();
    queue.pop_front();
    if (u >= plaquettes) continue;
    for (std::uint64_t w : neighbours[u]) {
      if (tree.found(w)) continue;
      tree.distance[w] = tree.distance[u] + 1;
      tree.predecessor[w] = u;
      queue.push_back(w);
    }
  }
  return tree;
}

// The solutions of least weight of each weight parity, as one flag per
// column; none for a parity with no solution.
struct LocalSolutions {
  std::optional<std::vector<std::uint8_t>> even;
  std::optional<std::vector<std::uint8_t>> odd;
};

std::size_t weight_of(std::span<const std::uint8_t> flags) {
  return static_cast<std::size_t>(std::count(flags.begin(), flags.end(), std::uint8_t{1}));
}

// Solves rows · x = rhs over GF(2) by reduced elimination and tries every
// assignment of the free columns.
LocalSolutions solve_local(std::vector<std::vector<std::uint8_t>> rows, std::vector<std::uint8_t> rhs,
                           std::size_t columns) {
  std::vector<std::size_t> pivots;
  std::size_t rank = 0;
  for (std::size_t j = 0; j < columns; ++j) {
    std::size_t found = rank;
    while (found < rows.size() && rows[found][j] == 0) ++found;
    if (found == rows.size()) continue;
    std::swap(rows[rank], rows[found]);
    std::swap(rhs[rank], rhs[found]);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i == rank || rows[i][j] == 0) continue;
      for (std::size_t k = 0; k < columns; ++k) rows[i][k] ^= rows[rank][k];
      rhs[i] ^= rhs[rank];
    }
    pivots.push_back(j);
    ++rank;
  }
  for (std::size_t i = rank; i < rows.size(); ++i) {
    if (rhs[i] != 0) return {};
  }
  std::vector<std::size_t> free_columns;
  for (std::size_t j = 0; j < columns; ++j) {
    if (std::find(pivots.begin(), pivots.end(), j) == pivots.end()) free_columns.push_back(j);
  }
  if (free_columns.size() > kMostFreeColumns) internal_fault("a lift's local system has at most a few free qubits");

  LocalSolutions best;
  for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << free_columns.size()); ++mask) {
    std::vector<std::uint8_t> x(columns, 0);
    for (std::size_t k = 0; k < free_columns.size(); ++k) x[free_columns[k]] = (mask >> k) & 1U;
    for (std::size_t i = 0; i < rank; ++i) {
      std::uint8_t value = rhs[i];
      for (std::size_t k = 0; k < free_columns.size(); ++k) value ^= rows[i][free_columns[k]] & x[free_columns[k]];
      x[pivots[i]] = value;
    }
    const std::size_t weight = weight_of(x);
    std::optional<std::vector<std::uint8_t>>& kept = weight % 2 == 0 ? best.even : best.odd;
    if (!kept || weight < weight_of(*kept)) kept = std::move(x);
  }
  return best;
}

// What a lift of one colour yields: the flips around its plaquettes, and
// the two choices of flips along its side.
struct ColorLift {
  std::vector<std::uint8_t> base;
  std::optional<std::vector<std::size_t>> even_side;
  std::optional<std::vector<std::size_t>> odd_side;
};

ColorLift lift_color(const ColorCode& code, std::uint8_t c, const std::set<LatticeEdge>& lift_edges) {
  const std::uint64_t plaquettes = code.plaquettes();
  const std::size_t n = code.plaquette_by_color.size();
  std::vector<std::uint64_t> vertices;
  for (std::uint64_t p = 0; p < plaquettes; ++p) {
    if (code.colors[p] == c) vertices.push_back(p);
  }
  vertices.push_back(plaquettes + c);

  ColorLift lift{std::vector<std::uint8_t>(n, 0), std::nullopt, std::nullopt};
  for (std::uint64_t v : vertices) {
    const bool is_boundary = v >= plaquettes;
    std::vector<std::size_t> star;
    for (std::size_t q = 0; q < n; ++q) {
      if (code.plaquette_by_color[q][c] == v) star.push_back(q);
    }
    if (star.empty()) continue;

    std::set<std::uint64_t> around;
    for (std::size_t q : star) {
      for (std::uint8_t other = 0; other < 3; ++other) {
        if (other == c) continue;
        const std::uint64_t u = code.plaquette_by_color[q][other];
        if (!is_boundary || u < plaquettes) around.insert(u);
      }
    }
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<std::uint8_t> rhs;
    for (std::uint64_t u : around) {
      std::vector<std::uint8_t> row(star.size(), 0);
      for (std::size_t j = 0; j < star.size(); ++j) {
        const std::array<std::uint64_t, 3>& entries = code.plaquette_by_color[star[j]];
        row[j] = std::find(entries.begin(), entries.end(), u) != entries.end() ? 1 : 0;
      }
      rows.push_back(std::move(row));
      rhs.push_back(lift_edges.contains(edge_between(u, v)) ? 1 : 0);
    }
    const LocalSolutions solutions = solve_local(std::move(rows), std::move(rhs), star.size());
    using Qubits = std::optional<std::vector<std::size_t>>;
    const auto qubits_set = [&](const std::optional<std::vector<std::uint8_t>>& x) -> Qubits {
      if (!x) return std::nullopt;
      std::vector<std::size_t> qubits;
      for (std::size_t j = 0; j < star.size(); ++j) {
        if ((*x)[j] != 0) qubits.push_back(star[j]);
      }
      return qubits;
    };
    if (is_boundary) {
      lift.even_side = qubits_set(solutions.even);
      lift.odd_side = qubits_set(solutions.odd);
      continue;
    }
    const bool odd_lighter =
        solutions.odd && (!solutions.even || weight_of(*solutions.odd) < weight_of(*solutions.even));
    const std::optional<std::vector<std::size_t>> chosen = qubits_set(odd_lighter ? solutions.odd : solutions.even);
    if (chosen) {
      for (std::size_t q : *chosen) lift.base[q] ^= 1U;
    }
  }
  return lift;
}

// The base with each side choice applied, the lighter per weight parity,
// even-weight first.
std::vector<std::vector<std::uint8_t>> totals_of(const ColorLift& lift) {
  std::optional<std::vector<std::uint8_t>> even, odd;
  for (const std::optional<std::vector<std::size_t>>& side : {lift.even_side, lift.odd_side}) {
    if (!side) continue;
    std::vector<std::uint8_t> total = lift.base;
    for (std::size_t q : *side) total[q] ^= 1U;
    const std::size_t weight = weight_of(total);
    std::optional<std::vector<std::uint8_t>>& kept = weight % 2 == 0 ? even : odd;
    if (!kept || weight < weight_of(*kept)) kept = std::move(total);
  }
  std::vector<std::vector<std::uint8_t>> totals;
  if (even) totals.push_back(std::move(*even));
  if (odd) totals.push_back(std::move(*odd));
  return totals;
}

}  // namespace

ColorCode ColorCode::triangular(std::uint64_t distance) {
  const std::uint64_t d = distance;
  if (d < 3 || d % 2 == 0) internal_fault("a triangular colour code needs an odd distance >= 3");
  const auto h = static_cast<std::int64_t>(3 * (d - 1) / 2);

  ColorCode code;
  // Per site, row by row: its qubit or plaquette number.
  std::vector<std::vector<std::uint64_t>> number_at(static_cast<std::size_t>(h + 1));
  for (std::int64_t y = 0; y <= h; ++y) {
    for (std::int64_t x = 0; x <= h - y; ++x) {
      const Site site{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
      std::vector<Site>& sites = is_plaquette_site(x, y) ? code.plaquette_sites : code.qubit_sites;
      number_at[static_cast<std::size_t>(y)].push_back(sites.size());
      sites.push_back(site);
    }
  }
  const auto neighbours_of = [&](const Site& site) {
    std::vector<std::pair<bool, std::uint64_t>> found;  // (is a plaquette, its number)
    for (const auto& [dx, dy] : kOffsets) {
      const std::int64_t x = std::int64_t{site.first} + dx, y = std::int64_t{site.second} + dy;
      if (x < 0 || y < 0 || x + y > h) continue;
      found.emplace_back(is_plaquette_site(x, y),
                         number_at[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    }
    return found;
  };

  const std::uint64_t plaquettes = code.plaquette_sites.size();
  zuverur_qec::Family supports;
  for (const Site& site : code.plaquette_sites) {
    zuverur_qec::Support support;
    for (const auto& [is_plaquette, number] : neighbours_of(site)) {
      if (!is_plaquette) support.push_back(number);
    }
    std::sort(support.begin(), support.end());
    supports.push_back(std::move(support));
    code.colors.push_back(static_cast<std::uint8_t>(site.first % 3));
  }
  for (const Site& site : code.qubit_sites) {
    std::array<std::uint64_t, 3> by_color{plaquettes, plaquettes + 1, plaquettes + 2};
    for (const auto& [is_plaquette, number] : neighbours_of(site)) {
      if (is_plaquette) by_color[code.colors[number]] = number;
    }
    code.plaquette_by_color.push_back(by_color);
  }

  const std::size_t n = code.qubit_sites.size();
  zuverur_qec::Family stabs = supports;
  code.css = zuverur_qec::CssCode::from_families("color:666:d" + std::to_string(d), n, std::move(supports),
                                                  std::move(stabs));
  code.distance = d;
  code.fallback_search = true;
  return code;
}

std::optional<std::vector<LatticeEdge>> ColorCode::match_restricted(std::uint8_t c1, std::uint8_t c2,
                                                                    std::span<const std::uint8_t> syndrome) const {
  const std::uint64_t plaquettes = this->plaquettes();
  if (c1 >= 3 || c2 >= 3) internal_fault("a colour index out of range");
  if (syndrome.size() < plaquettes) internal_fault("a syndrome index out of range");

  std::set<LatticeEdge> lattice;
  for (const std::array<std::uint64_t, 3>& entries : plaquette_by_color) {
    const std::uint64_t a = entries[c1], b = entries[c2];
    if (a < plaquettes || b < plaquettes) lattice.insert(edge_between(a, b));
  }
  std::vector<std::vector<std::uint64_t>> neighbours(plaquettes + 3);
  for (const auto& [a, b] : lattice) {
    neighbours[a].push_back(b);
    neighbours[b].push_back(a);
  }
  for (std::vector<std::uint64_t>& list : neighbours) std::sort(list.begin(), list.end());

  std::vector<std::uint64_t> defects;
  for (std::uint64_t p = 0; p < plaquettes; ++p) {
    if (syndrome[p] != 0 && (colors[p] == c1 || colors[p] == c2)) defects.push_back(p);
  }
  if (defects.empty()) return std::vector<LatticeEdge>{};
  const std::size_t count = defects.size();

  std::vector<SearchTree> trees;
  std::vector<std::optional<std::uint64_t>> nearest_boundary;
  for (std::uint64_t defect : defects) {
    SearchTree tree = search_from(defect, neighbours, plaquettes);
    std::optional<std::uint64_t> nearest;
    for (std::uint64_t boundary : {plaquettes + c1, plaquettes + c2}) {
      if (!tree.found(boundary)) continue;
      if (!nearest || std::pair{tree.distance[boundary], boundary} < std::pair{tree.distance[*nearest], *nearest}) {
        nearest = boundary;
      }
    }
    trees.push_back(std::move(tree));
    nearest_boundary.push_back(nearest);
  }

  // Defect i is vertex i and its boundary copy vertex count + i; the copies
  // pair among themselves for free, so any number of defects may end on a
  // boundary.
  std::vector<zuverur_match::Edge> edges;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      if (trees[i].found(defects[j])) edges.push_back({i, j, trees[i].distance[defects[j]]});
    }
    if (nearest_boundary[i]) edges.push_back({i, count + i, trees[i].distance[*nearest_boundary[i]]});
    for (std::size_t j = i + 1; j < count; ++j) edges.push_back({count + i, count + j, 0});
  }
  // The matcher maximises weight; turning lengths around makes it minimise
  // the total length among perfect matchings.
  std::int64_t longest = 0;
  for (const zuverur_match::Edge& edge : edges) longest = std::max(longest, edge.weight);
  for (zuverur_match::Edge& edge : edges) edge.weight = longest + 1 - edge.weight;
  const std::vector<std::optional<std::size_t>> mate = zuverur_match::max_weight_matching(2 * count, edges);
  if (std::any_of(mate.begin(), mate.end(), [](const std::optional<std::size_t>& m) { return !m; })) {
    return std::nullopt;
  }

  std::set<LatticeEdge> covered;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t m = *mate[i];
    std::uint64_t target = 0;
    if (m < count && i < m) {
      target = defects[m];
    } else if (m == count + i) {
      if (!nearest_boundary[i]) internal_fault("matched to a reachable boundary");
      target = *nearest_boundary[i];
    } else {
      continue;
    }
    for (std::uint64_t u = target; u != defects[i];) {
      const std::uint64_t v = trees[i].predecessor[u];
      const LatticeEdge edge = edge_between(u, v);
      if (!covered.erase(edge)) covered.insert(edge);
      u = v;
    }
  }
  return std::vector<LatticeEdge>(covered.begin(), covered.end());
}

std::optional<ColorDecode> ColorCode::decode_lifting(std::span<const std::uint8_t> syndrome) const {
  const std::size_t plaquettes = this->plaquettes();
  if (syndrome.size() < plaquettes) internal_fault("a syndrome index out of range");
  const std::span<const std::uint8_t> fired = syndrome.first(plaquettes);

  ColorDecode decode;
  const std::array<std::pair<std::uint8_t, std::uint8_t>, 3> pairs{{{0, 1}, {0, 2}, {1, 2}}};
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    std::optional<std::vector<LatticeEdge>> matched = match_restricted(pairs[k].first, pairs[k].second, fired);
    if (!matched) return std::nullopt;
    decode.matched[k] = std::move(*matched);
  }

  std::optional<std::vector<std::uint8_t>> best;
  std::size_t best_weight = 0;
  for (std::uint8_t c = 0; c < 3; ++c) {
    std::set<LatticeEdge> lift_edges;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      if (pairs[k].first != c && pairs[k].second != c) continue;
      lift_edges.insert(decode.matched[k].begin(), decode.matched[k].end());
    }
    for (std::vector<std::uint8_t>& total : totals_of(lift_color(*this, c, lift_edges))) {
      if (css.checks.size() != plaquettes) continue;
      const std::vector<std::uint8_t> reproduced = zuverur_qec::syndrome_of(css.checks, total);
      const bool accepted = std::equal(reproduced.begin(), reproduced.end(), fired.begin(),
                                       [](std::uint8_t a, std::uint8_t b) { return (a != 0) == (b != 0); });
      const std::size_t weight = weight_of(total);
      if (accepted && (!best || weight < best_weight)) {
        best = std::move(total);
        best_weight = weight;
        decode.lift = c;
      }
    }
  }
  if (!best) return std::nullopt;

  decode.correction = std::move(*best);
  const std::size_t correctable = (distance - 1) / 2;
  if (best_weight > correctable && fallback_search) {
    const std::optional<zuverur_qec::Support> lightest =
        zuverur_distance::lightest_with_syndrome(css.checks, css.n, fired, correctable);
    if (lightest) {
      decode.correction.assign(css.n, 0);
      for (std::size_t q : *lightest) decode.correction[q] = 1;
      decode.searched = true;
    }
  }
  return decode;
}

}  // namespace kiv_zuverur::zuverur_color
