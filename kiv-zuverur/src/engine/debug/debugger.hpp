// The step debugger: it walks a prepared program one step at a time along
// one path, taking at every measurement (and every reset of a pure state)
// the outcome asked for, else the certain or the likelier one, and keeps
// marks along the way so that it can go back by restoring one and replaying.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/debug/prepare.hpp"
#include "engine/debug/state.hpp"
#include "result.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::debug {

struct Probe;

// The longest path the debugger walks, in steps.
inline constexpr std::size_t kMostPathSteps = 200000;
// The refusal of a step past them.
std::string path_too_long();
// The refusal of a walk that its caller's stop flag ended.
std::string stopped_walk();
// Marks are saved at multiples of this at first; the spacing doubles so that
// at most this many marks are kept.
inline constexpr std::size_t kFirstMarkInterval = 16;
inline constexpr std::size_t kMostMarks = 64;

// How one measurement or reset outcome was taken.
struct Decision {
  std::size_t position = 0;  // the debugger's position before the step
  std::size_t step = 0;
  std::string kind;  // "measure" or "reset"
  std::optional<std::size_t> line;
  std::uint32_t qubit = 0;
  std::optional<std::uint32_t> bit;  // a measurement's classical bit
  std::uint8_t outcome = 0;
  double p = 0.0;  // the probability of the outcome taken
  std::string by;  // "recorded", "certain" or "likelier"
};

// A saved point of the path.
struct Mark {
  State state;
  std::optional<zuverur_sv::StateVector> ideal;
  std::optional<std::string> note;
  std::vector<std::uint8_t> bits;
  std::size_t position = 0;
  std::size_t next = 0;
  std::size_t decisions = 0;
  double weight = 1.0;
};

struct Debugger {
  Prepared prepared;
  std::vector<std::uint8_t> bits;  // one per classical bit, 0 or 1
  std::vector<Decision> decisions;
  std::vector<std::uint8_t> requested;  // outcomes to take, one per decision in path order
  std::vector<std::size_t> executed;    // the steps run, in order
  std::vector<Mark> marks;              // by increasing position
  // Beside a noisy density matrix: the same path without noise, and why it
  // was dropped when it could not follow.
  std::optional<zuverur_sv::StateVector> ideal;
  std::optional<std::string> note;
  State state;
  std::size_t next = 0;      // the next step to run: a gate, measure or reset step, or the end
  std::size_t position = 0;  // steps run so far
  double weight = 1.0;       // the product of the decisions' probabilities
  std::size_t interval = kFirstMarkInterval;
  // The caller's stop flag, when it gave one: a step once it is set fails.
  const std::atomic<bool>* stop = nullptr;

  // A fresh debugger at the start of the path, its first mark saved.
  static Result<Debugger> start(Prepared prepared, std::vector<std::uint8_t> requested);

  // Runs the next step: true when one ran, false at the end of the path. A
  // failure (a step past the path's limit, or the stop flag set) leaves the
  // position and the next step where they were.
  Result<bool> step();
  // Brings the debugger to `target` steps along its path, back through the
  // nearest mark; stops without failure where the path ends.
  Status go_to(std::size_t target);
  // The source lines that carry a gate, measurement or reset step.
  std::set<std::size_t> step_lines() const;
  // Takes and applies the outcome of a measurement (with its classical bit)
  // or of a reset of a pure state at step `index`.
  Status measure(std::size_t index, std::uint32_t qubit, bool is_measurement, std::optional<std::uint32_t> bit);
  // Saves a mark when the position is due one.
  void save();
  // Steps at least once and on until the next step stands on `line`: true
  // when the path ended first.
  Result<bool> run_to(std::size_t line);
  // The source line of the next step, when there is one and it has a line.
  std::optional<std::size_t> next_line() const;

  // The step answer at the current point for `probe`; the debugger is left
  // as it was (written in engine/debug/probe.cpp).
  Result<Json> probe(const Probe& probe) const;

 private:
  Status settle();
  Status reset_ideal(std::size_t index, std::uint32_t qubit);
};

// The outcomes of a text of "0" and "1", commas and white space between.
Result<std::vector<std::uint8_t>> read_outcomes(std::string_view text);
// A request's "outcomes": a list of false, true, 0 and 1, or such a text;
// absent or null is none. Anything else is refused [J003]: "give
// \"outcomes\" as a list of 0 and 1, ...".
Result<std::vector<std::uint8_t>> read_outcome_member(const Json& args);

// A whole number at or above 0 however it is written: 3, 3.0 and 3e0 alike
// (`json::whole_count`); a fraction or a negative number is none.
std::optional<std::uint64_t> whole_count(const Json& value);

}  // namespace kiv_zuverur::engine::debug
