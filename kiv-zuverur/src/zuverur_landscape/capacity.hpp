// The limits a member declares: the most cells, couplings, sweeps and
// chains it takes, and how large its fields, field bound and cost may grow
// at temperature 0 and above it. The host runs a member on no job past
// them: `admits` names the first limit a job exceeds.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json.hpp"
#include "zuverur_landscape/kernels/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::capacity {

// The limits that apply at one side of temperature 0; each may be absent.
struct Limits {
  std::optional<std::int64_t> field;        // the largest field magnitude held
  std::optional<std::int64_t> field_bound;  // the largest field bound
  std::optional<std::int64_t> cost;         // the largest cost

  bool any() const { return field || field_bound || cost; }
  bool operator==(const Limits&) const = default;
};

struct Capacity {
  std::optional<std::uint64_t> cells;
  std::optional<std::uint64_t> couplings;  // coupling entries: a coupled pair counts twice
  Limits at_zero;                          // for a schedule with a temperature of 0, or none at all
  Limits above_zero;                       // for a schedule with a temperature above 0
  std::optional<std::uint64_t> table_entries;   // cut-point entries one sweep may need
  std::optional<std::uint64_t> uncertain_span;  // the widest span of uncertain field values
  std::optional<std::uint64_t> sweeps;          // temperatures of one run's schedule
  std::optional<std::uint64_t> chains_per_call;

  // The present limits under their names, or null when none is present.
  json::Json json() const;

  // Nothing when the job fits, else "past its declared capacity: ..." for
  // the first limit it exceeds. A settle passes an empty schedule.
  std::optional<std::string> admits(const settle::Workload& workload, std::span<const double> schedule) const;

  // The label's phrases for the present limits ("at most 1,000 cells", ...),
  // chains_per_call aside, which gets a sentence of its own.
  std::vector<std::string> phrases() const;

  bool operator==(const Capacity&) const = default;
};

// The least a certified member may declare: a limit below its floor
// leaves too little room for the jobs certification ran.
inline constexpr std::uint64_t kCellsFloor = 32;
inline constexpr std::uint64_t kCouplingsFloor = 992;
inline constexpr std::uint64_t kTableEntriesFloor = 31;
inline constexpr std::uint64_t kUncertainSpanFloor = 61;
inline constexpr std::uint64_t kSweepsFloor = 5000;
inline constexpr std::uint64_t kFieldFloor = 40;
inline constexpr std::uint64_t kFieldBoundFloor = 41;
inline constexpr std::uint64_t kCostFloor = 8;

// Whether a capacity as JSON (an answer's, from outside) states a number
// below its floor; members that are absent or not numbers are not weighed,
// and chains_per_call has no floor.
bool under_floor(const json::Json& capacity);

// The span from the lowest to the highest field value the workload can
// meet whose cut points at `temperature` (above 0) differ from those of the
// deterministic rule; 0 when no value is uncertain.
std::uint64_t uncertain_span(const settle::Workload& workload, double temperature);

}  // namespace kiv_zuverur::zuverur_landscape::capacity
