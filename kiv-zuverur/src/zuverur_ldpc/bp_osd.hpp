// Belief propagation with ordered-statistics post-processing over a whole
// detector error model: every mechanism that can happen and flips a detector
// is a column of a binary check matrix whose rows are the detectors, so
// mechanisms of any number of detectors decode alike. Scaled min-sum runs
// first; when its hard decision does not explain the fired detectors, the
// columns are ranked by their final beliefs and the cheapest solution among
// the order-0 one and a sweep of one- and two-column changes is taken.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "zuverur_frame/error_model.hpp"

namespace kiv_zuverur::zuverur_ldpc {

struct BpOsdDecision {
  std::uint64_t observables = 0;  // the predicted flips
  bool converged = false;         // belief propagation alone explained the shot
  std::uint32_t iterations = 0;
  bool stopped = false;  // the caller's stop flag ended it; the rest means nothing
  bool operator==(const BpOsdDecision&) const = default;
};

struct BpOsd {
  std::uint32_t max_iterations = 200;
  std::uint32_t osd_order = 7;
  // Row r's edges are positions row_offsets[r] to row_offsets[r + 1] of the
  // row-major edge list; row_columns gives each edge's column.
  std::vector<std::size_t> row_offsets;
  std::vector<std::uint32_t> row_columns;
  // Column c's edges (positions in the row-major list, ascending) are
  // column_edges[column_offsets[c]] to column_edges[column_offsets[c + 1]].
  std::vector<std::size_t> column_offsets;
  std::vector<std::size_t> column_edges;
  std::vector<double> prior;  // ln((1 − p)/p)
  std::vector<double> cost;   // ln(1/p)
  std::vector<std::uint64_t> column_observables;
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::uint32_t rank = 0;  // of the check matrix over GF(2)

  // The columns are the mechanisms with p > 0 and a detector, in model order.
  // `stop`, when given and set, ends the search for the rank early; the
  // decoder is then unfit for use and the caller, who stopped it, drops it.
  static BpOsd from_model(const zuverur_frame::ErrorModel& model, const std::atomic<bool>* stop = nullptr);

  // The most `from_model` holds while it builds the decoder of `model`: its
  // tables, and the span that finds the check matrix's rank, a row of a bit
  // per column for each detector at most. Reckoned from the model's counts
  // before anything is built.
  static std::uint64_t build_bytes(const zuverur_frame::ErrorModel& model);
  // What the built decoder's tables hold, each at its room.
  std::uint64_t held_bytes() const;

  // The decision for the fired detectors (distinct, below `rows`). Never
  // fails: a shot no column combination explains still gets the cheapest
  // solution found. `stop`, when given and set, ends it between two
  // iterations or two pivots (`stopped`).
  BpOsdDecision decode(std::span<const std::uint32_t> fired, const std::atomic<bool>* stop = nullptr) const;

  // The most one decoding holds, whatever the shot: belief propagation's
  // messages and beliefs and, beside them when those do not explain the
  // shot, the ordered statistics' orders and its reduced matrix of `rows`
  // rows of `columns` + 1 bits, which outgrows the rest on large models.
  std::uint64_t shot_bytes() const;
};

}  // namespace kiv_zuverur::zuverur_ldpc
