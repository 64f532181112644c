#include "zuverur_ldpc/bp_osd.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "numeric/repro.hpp"
#include "zuverur_ldpc/zuverur_ldpc.hpp"

namespace kiv_zuverur::zuverur_ldpc {
namespace {

// The message a check sends when it has no other edge to take a minimum over.
constexpr double kNoMinimum = 1e308;

// A zero belief, and a NaN, count as voting for an error.
bool votes_error(double belief) { return !(belief > 0.0); }

// A key whose signed order is the IEEE 754 total order of the doubles:
// negative NaN, −∞, …, −0, +0, …, +∞, positive NaN.
std::int64_t total_order_key(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

using Word = std::uint64_t;

bool bit_of(const Word* row, std::size_t p) { return ((row[p / 64] >> (p % 64)) & 1U) != 0; }

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// The augmented matrix [H | s] with its columns permuted into belief order,
// reduced to echelon form on the most likely columns first.
struct Reduced {
  std::size_t words = 0;
  std::vector<Word> bits;                  // row-major, `words` per row
  std::vector<std::size_t> pivot_columns;  // per pivot row, its position

  const Word* row(std::size_t r) const { return bits.data() + r * words; }
  Word* row(std::size_t r) { return bits.data() + r * words; }
};

// Each pivot clears its column from every row: between two of them the
// caller's stop flag ends the reduction unfinished.
Reduced reduce(const BpOsd& d, std::span<const std::uint32_t> position, std::span<const std::uint8_t> syndrome,
               const std::atomic<bool>* stop) {
  Reduced m;
  m.words = (std::size_t{d.columns} + 1 + 63) / 64;
  m.bits.assign(std::size_t{d.rows} * m.words, 0);
  for (std::uint32_t r = 0; r < d.rows; ++r) {
    Word* bits = m.row(r);
    for (std::size_t k = d.row_offsets[r]; k < d.row_offsets[r + 1]; ++k) {
      const std::size_t p = position[d.row_columns[k]];
      bits[p / 64] ^= Word{1} << (p % 64);
    }
    if (syndrome[r] != 0) bits[d.columns / 64] ^= Word{1} << (d.columns % 64);
  }
  const std::size_t wanted = std::min<std::size_t>(d.rows, d.rank);
  for (std::size_t p = 0; p < d.columns && m.pivot_columns.size() < wanted; ++p) {
    if (stopped(stop)) return m;
    const std::size_t next = m.pivot_columns.size();
    std::size_t found = next;
    while (found < d.rows && !bit_of(m.row(found), p)) ++found;
    if (found == d.rows) continue;
    if (found != next) std::swap_ranges(m.row(found), m.row(found) + m.words, m.row(next));
    const Word* pivot = m.row(next);
    for (std::uint32_t r = 0; r < d.rows; ++r) {
      if (r == next || !bit_of(m.row(r), p)) continue;
      Word* other = m.row(r);
      for (std::size_t w = 0; w < m.words; ++w) other[w] ^= pivot[w];
    }
    m.pivot_columns.push_back(p);
  }
  return m;
}

// Ordered-statistics decoding on the final beliefs: the observables of the
// cheapest solution among the order-0 one and the sweep's candidates.
std::uint64_t ordered_statistics(const BpOsd& d, std::span<const double> posterior,
                                 std::span<const std::uint8_t> syndrome, const std::atomic<bool>* stop) {
  std::vector<std::uint32_t> order(d.columns);
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::int64_t ka = total_order_key(posterior[a]);
    const std::int64_t kb = total_order_key(posterior[b]);
    return ka != kb ? ka < kb : a < b;
  });
  std::vector<std::uint32_t> position(d.columns);
  for (std::uint32_t p = 0; p < d.columns; ++p) position[order[p]] = p;

  const Reduced m = reduce(d, position, syndrome, stop);
  if (stopped(stop)) return 0;
  const std::size_t pivots = m.pivot_columns.size();
  const auto cost_at = [&](std::size_t p) { return d.cost[order[p]]; };

  std::vector<std::uint8_t> value(d.columns, 0);
  std::vector<std::uint8_t> is_pivot(d.columns, 0);
  double order0_cost = 0.0;
  for (std::size_t r = 0; r < pivots; ++r) {
    const std::size_t p = m.pivot_columns[r];
    is_pivot[p] = 1;
    value[p] = bit_of(m.row(r), d.columns) ? 1 : 0;
    if (value[p] != 0) order0_cost += cost_at(p);
  }

  // A candidate sets the non-pivot positions it names; every pivot row that
  // then sees an odd number of them flips its pivot.
  const auto candidate_cost = [&](std::span<const std::size_t> set) {
    double c = 0.0;
    bool first = true;
    for (const std::size_t p : set) {
      c = first ? cost_at(p) : c + cost_at(p);
      first = false;
    }
    for (std::size_t r = 0; r < pivots; ++r) {
      bool odd = false;
      for (const std::size_t p : set) odd ^= bit_of(m.row(r), p);
      if (!odd) continue;
      const std::size_t q = m.pivot_columns[r];
      c = value[q] == 0 ? c + cost_at(q) : c - cost_at(q);
    }
    return c + order0_cost;
  };

  std::vector<std::size_t> free_positions;
  for (std::size_t p = 0; p < d.columns; ++p) {
    if (is_pivot[p] == 0) free_positions.push_back(p);
  }
  double best_cost = order0_cost;
  std::vector<std::size_t> best;
  if (d.osd_order > 0) {
    for (const std::size_t p : free_positions) {
      if (stopped(stop)) return 0;
      const std::size_t set[] = {p};
      const double c = candidate_cost(set);
      if (c < best_cost) best_cost = c, best.assign(set, set + 1);
    }
    const std::size_t reach = std::min<std::size_t>(d.osd_order, free_positions.size());
    for (std::size_t a = 0; a < reach; ++a) {
      for (std::size_t b = a + 1; b < reach; ++b) {
        const std::size_t set[] = {free_positions[a], free_positions[b]};
        const double c = candidate_cost(set);
        if (c < best_cost) best_cost = c, best.assign(set, set + 2);
      }
    }
  }

  for (const std::size_t p : best) {
    value[p] = 1;
    for (std::size_t r = 0; r < pivots; ++r) {
      if (bit_of(m.row(r), p)) value[m.pivot_columns[r]] ^= 1;
    }
  }
  std::uint64_t observables = 0;
  for (std::size_t p = 0; p < d.columns; ++p) {
    if (value[p] != 0) observables ^= d.column_observables[order[p]];
  }
  return observables;
}

}  // namespace

BpOsd BpOsd::from_model(const zuverur_frame::ErrorModel& model, const std::atomic<bool>* stop) {
  BpOsd d;
  d.rows = model.detectors;
  std::vector<std::vector<std::uint32_t>> by_row(d.rows);
  std::vector<const zuverur_frame::Mechanism*> chosen;
  for (const zuverur_frame::Mechanism& m : model.mechanisms) {
    if (!(m.probability > 0.0) || m.detectors.empty()) continue;
    const auto column = static_cast<std::uint32_t>(chosen.size());
    chosen.push_back(&m);
    for (const std::uint32_t r : m.detectors) {
      if (r >= d.rows) internal_fault("mechanism on a detector past the model's count");
      by_row[r].push_back(column);
    }
  }
  d.columns = static_cast<std::uint32_t>(chosen.size());

  d.row_offsets.push_back(0);
  std::vector<std::vector<std::size_t>> edges_of(d.columns);
  for (const std::vector<std::uint32_t>& row : by_row) {
    for (const std::uint32_t c : row) {
      edges_of[c].push_back(d.row_columns.size());
      d.row_columns.push_back(c);
    }
    d.row_offsets.push_back(d.row_columns.size());
  }
  d.column_offsets.push_back(0);
  for (const std::vector<std::size_t>& edges : edges_of) {
    d.column_edges.insert(d.column_edges.end(), edges.begin(), edges.end());
    d.column_offsets.push_back(d.column_edges.size());
  }
  for (const zuverur_frame::Mechanism* m : chosen) {
    const double p = m->probability;
    d.prior.push_back(repro::ln((1.0 - p) / p));
    d.cost.push_back(repro::ln(1.0 / p));
    d.column_observables.push_back(m->observables);
  }

  Span span;
  std::vector<std::uint64_t> vector((std::size_t{d.columns} + 63) / 64);
  for (const std::vector<std::uint32_t>& row : by_row) {
    if (stopped(stop)) break;
    std::fill(vector.begin(), vector.end(), 0);
    for (const std::uint32_t c : row) vector[c / 64] ^= std::uint64_t{1} << (c % 64);
    span.insert(vector);
  }
  d.rank = static_cast<std::uint32_t>(span.rows.size());
  return d;
}

std::uint64_t BpOsd::build_bytes(const zuverur_frame::ErrorModel& model) {
  std::uint64_t columns = 0, edges = 0;
  for (const zuverur_frame::Mechanism& m : model.mechanisms) {
    if (!(m.probability > 0.0) || m.detectors.empty()) continue;
    ++columns;
    edges += m.detectors.size();
  }
  const std::uint64_t rows = model.detectors;
  const std::uint64_t words = (columns + 63) / 64;
  constexpr std::uint64_t kList = sizeof(std::vector<std::size_t>);
  // Per row its list of columns, offset and span row; per column its
  // mechanism, list of edges, offset, prior, cost and observables; per edge
  // its place in a row's list, a column's and both edge tables.
  const std::uint64_t tables = rows * (kList + sizeof(std::size_t)) +
                               columns * (sizeof(void*) + kList + 4 * sizeof(std::uint64_t)) +
                               edges * (sizeof(std::uint32_t) + 3 * sizeof(std::size_t));
  const std::uint64_t span = rows * (sizeof(zuverur_qec::Gf2Row) + sizeof(Word) * words) + sizeof(Word) * words;
  return tables + span;
}

std::uint64_t BpOsd::held_bytes() const {
  using zuverur_frame::list_bytes;
  return list_bytes(row_offsets) + list_bytes(row_columns) + list_bytes(column_offsets) + list_bytes(column_edges) +
         list_bytes(prior) + list_bytes(cost) + list_bytes(column_observables);
}

std::uint64_t BpOsd::shot_bytes() const {
  const std::uint64_t edges = row_columns.size();
  const std::uint64_t words = (std::uint64_t{columns} + 1 + 63) / 64;
  // The syndrome, two messages per edge, the beliefs and decisions; the
  // order, positions, values, pivot marks and free positions per column,
  // the pivots and the matrix.
  const std::uint64_t propagation = rows + 2 * sizeof(double) * edges + (sizeof(double) + 1) * std::uint64_t{columns};
  const std::uint64_t statistics = (2 * sizeof(std::uint32_t) + 2 + sizeof(std::size_t)) * std::uint64_t{columns} +
                                   sizeof(std::size_t) * std::uint64_t{rank} + sizeof(Word) * words * rows;
  return propagation + statistics;
}

BpOsdDecision BpOsd::decode(std::span<const std::uint32_t> fired, const std::atomic<bool>* stop) const {
  std::vector<std::uint8_t> syndrome(rows, 0);
  for (const std::uint32_t r : fired) {
    if (r >= rows) internal_fault("fired detector past the model's count");
    syndrome[r] ^= 1;
  }

  const std::size_t edges = row_columns.size();
  std::vector<double> to_check(edges);  // variable-to-check, per edge
  std::vector<double> to_column(edges); // check-to-variable, per edge
  for (std::size_t k = 0; k < edges; ++k) to_check[k] = prior[row_columns[k]];
  std::vector<double> posterior(prior);
  std::vector<std::uint8_t> decision(columns, 0);

  for (std::uint32_t t = 1; t <= max_iterations; ++t) {
    if (stopped(stop)) return {0, false, t - 1, true};
    const double alpha = t >= 1075 ? 1.0 : 1.0 - std::ldexp(1.0, -static_cast<int>(t));

    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::size_t first = row_offsets[r];
      const std::size_t last = row_offsets[r + 1];
      // The two smallest magnitudes: each edge's minimum over the others is
      // the smallest unless it is the smallest itself.
      double least = kNoMinimum, second = kNoMinimum;
      std::size_t least_at = last;
      unsigned negative = 0;
      for (std::size_t k = first; k < last; ++k) {
        const double magnitude = std::fabs(to_check[k]);
        if (magnitude < least) {
          second = least;
          least = magnitude;
          least_at = k;
        } else if (magnitude < second) {
          second = magnitude;
        }
        negative += votes_error(to_check[k]) ? 1U : 0U;
      }
      for (std::size_t k = first; k < last; ++k) {
        const double magnitude = alpha * (k == least_at ? second : least);
        const unsigned others = negative - (votes_error(to_check[k]) ? 1U : 0U);
        to_column[k] = ((syndrome[r] + others) % 2 != 0) ? -magnitude : magnitude;
      }
    }

    for (std::uint32_t c = 0; c < columns; ++c) {
      const std::size_t first = column_offsets[c];
      const std::size_t last = column_offsets[c + 1];
      double forward = prior[c];
      for (std::size_t i = first; i < last; ++i) {
        to_check[column_edges[i]] = forward;  // the part before edge i, completed below
        forward += to_column[column_edges[i]];
      }
      posterior[c] = forward;
      // The later checks' messages summed backwards from the last edge.
      bool any_later = false;
      double backward = 0.0;
      for (std::size_t i = last; i-- > first;) {
        const std::size_t k = column_edges[i];
        const double before = to_check[k];
        if (any_later) to_check[k] = before + backward;
        backward = any_later ? backward + to_column[k] : to_column[k];
        any_later = true;
      }
      decision[c] = votes_error(posterior[c]) ? 1 : 0;
    }

    bool explained = true;
    for (std::uint32_t r = 0; r < rows && explained; ++r) {
      std::uint8_t parity = 0;
      for (std::size_t k = row_offsets[r]; k < row_offsets[r + 1]; ++k) parity ^= decision[row_columns[k]];
      explained = parity == syndrome[r];
    }
    if (explained) {
      std::uint64_t observables = 0;
      for (std::uint32_t c = 0; c < columns; ++c) {
        if (decision[c] != 0) observables ^= column_observables[c];
      }
      return {observables, true, t};
    }
  }
  const std::uint64_t observables = ordered_statistics(*this, posterior, syndrome, stop);
  return {observables, false, max_iterations, stopped(stop)};
}

}  // namespace kiv_zuverur::zuverur_ldpc
