// Checked rewrites at one gate of a circuit: the rewrites found there, each
// proved on the qubits it touches before it is offered, and how one is
// applied.
#pragma once

#include <cstddef>
#include <functional>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/rewrite/checker.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::rewrite {

enum class Rule : std::uint8_t { Cancel, Merge, Conjugate, Drop, Through, Move };

// "cancel", "merge", "conjugate", "drop", "through" or "move".
std::string_view rule_name(Rule rule);

// One rewrite of a gate list.
struct Step {
  // The gates the rewrite removes, in the order its rule lists them.
  std::vector<std::size_t> positions;
  // The gates it puts in, each at one of the removed positions.
  std::vector<std::pair<std::size_t, qasm::Op>> replacement;
  std::string why;
  Rule rule = Rule::Cancel;
  bool operator==(const Step&) const = default;
};

// The carrying of one gate past the gates it commutes with looks this far.
inline constexpr std::size_t kMostCarried = 32;

// A gate as every explanation writes it: "cx q[0], q[1]", "rz(π/2) q[3]",
// "u(π/2, 0, π) q[1]", "rx(0.3) q[2]".
std::string op_text(const qasm::Op& op);

// Every rewrite found at gate i (below the number of gates), in this order:
// drop; cancel or merge with each partner in ascending order (or, with
// `moves`, trading places with it); conjugation by two H; carrying the gate
// past commuting gates to cancel or merge it with a later one.
std::vector<Step> steps_at(std::span<const qasm::Op> ops, std::size_t i, Checker& checker, bool moves);

// Which found steps a rewriting run may take; an empty filter takes every one.
using Admit = std::function<bool(const Step&)>;

// The first step steps_at would give without moves that `admit` takes, found
// without looking for the others.
std::optional<Step> first_step_at(std::span<const qasm::Op> ops, std::size_t i, Checker& checker,
                                  const Admit& admit = {});

// The gate list with the step's positions removed and each replacement gate
// written at its position, in the replacement list's order.
std::vector<qasm::Op> apply(std::span<const qasm::Op> ops, const Step& step);

// The first gate after i that acts on qubit q.
std::optional<std::size_t> next_on(std::span<const qasm::Op> ops, std::size_t i, std::uint32_t q);

// Whether two equal rotations in a row merge into one whose angle is the sum
// of theirs (rx, ry, rz, p and their controlled and two-qubit forms).
bool merges_by_sum(qasm::Kind kind);

// The qubits sorted ascending.
std::vector<std::uint32_t> qset(std::span<const std::uint32_t> qubits);

// The cancel or merge of gates i and j, written as carried past the gates at
// `carried` when there are any (rule "through"); nothing when the checker
// does not prove it.
std::optional<Step> pair(std::span<const qasm::Op> ops, std::size_t i, std::size_t j,
                         std::span<const std::size_t> carried, Checker& checker);

// The gate that the gate written between two H gates on q is proposed to be,
// or nothing; the checker decides.
std::optional<qasm::Op> conjugate(const qasm::Op& gate, std::uint32_t q);

}  // namespace kiv_zuverur::engine::rewrite
