// The whole condition each step of a step list runs under: the tests of
// every branch on the way to it, over every path that reaches it, so that a
// gate under `||`, `&&`, a comparison of a register with a range, or an `if`
// inside an `if` is drawn and told with all of its condition.
//
// Each branch step is one test of its own: it reads its bits when it runs,
// and two branches that read the same bits may read different values. A
// condition is kept as a reduced ordered decision diagram over the branch
// tests in step order, so two steps run under the same condition exactly
// when they hold the same `Cond`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::draw {

// "bit {} {} {}" for one bit, "bits ({}) {} {}" for several (the last listed
// first), with "=" when the comparison flag is set and "≠" when it is not;
// `holds` false writes the opposite comparison.
std::string test_words(const qasm::instr::Branch& branch, bool holds);

class Reach {
 public:
  using Cond = std::uint32_t;
  static constexpr Cond kNever = 0;
  static constexpr Cond kAlways = 1;

  // At most this many comparisons are written out for one condition; a
  // condition that would need more says so instead.
  static constexpr std::size_t kMostComparisonsWritten = 4096;

  // Every step's condition; the steps must outlive the Reach. The reader
  // only ever jumps forward; a branch or jump to its own or an earlier step
  // is a broken expectation and stops the program.
  explicit Reach(const std::vector<qasm::Instr>& steps);

  // The condition the step at `index` runs under.
  Cond at(std::size_t index) const { return at_.at(index); }
  // The condition that the branch at `index` holds (its body runs), leaving
  // out what leads to the branch.
  Cond test(std::size_t index);
  // Holds exactly when `c` does not.
  Cond opposite(Cond c);

  // The condition in words: "if " and the tests joined by "and" and "or",
  // with brackets where both appear, as in
  // "if (bit 0 = 1 or bit 1 = 1) and bit 2 ≠ 0".
  std::string words(Cond c);

 private:
  struct Node {
    std::size_t var;  // the branch's step index; terminals hold none
    Cond low;         // the branch fails
    Cond high;        // the branch holds
  };
  struct Expr;
  struct Key {
    std::size_t var;
    Cond low;
    Cond high;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };

  Cond node(std::size_t var, Cond low, Cond high);
  Cond joined(Cond a, Cond b, bool all);
  Cond replaced(Cond f, Cond at, Cond by, std::unordered_map<Cond, Cond>& done);
  Expr expr(Cond f, std::size_t& budget);
  std::string written(const Expr& e, bool bracketed) const;

  const std::vector<qasm::Instr>& steps_;
  std::vector<Node> nodes_;
  std::unordered_map<Key, Cond, KeyHash> unique_;
  std::unordered_map<std::uint64_t, Cond> both_done_;
  std::unordered_map<std::uint64_t, Cond> either_done_;
  std::unordered_map<Cond, Cond> opposite_done_;
  std::vector<Cond> at_;
};

}  // namespace kiv_zuverur::engine::draw
