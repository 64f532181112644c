// Greedy contraction of a set of tensors: always the pair that looks
// cheapest by a size heuristic, optionally perturbed so that the choice among
// pairs follows a Boltzmann distribution over their scores. The path search
// runs it on whole networks and the bisection on its small parts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_tn/plan.hpp"

namespace kiv_zuverur::zuverur_tn {

// One optional leg list per tensor id: a contracted tensor's entry is empty,
// and a new tensor's id is the number of entries before it was appended, so
// ids follow the path numbering.
using Entries = std::vector<std::optional<std::vector<Leg>>>;

// Every tensor of the shape present, in shape order.
Entries entries_of(const Shape& shape);

// Takes a tensor's legs out of its entry, which becomes empty.
std::vector<Leg> take_legs(Entries& entries, std::size_t id);

// Appends the step (a, b) and its result's legs as a new entry; returns the
// new tensor's id.
std::size_t append_contraction(std::size_t a, std::size_t b, Entries& entries, std::vector<Step>& path,
                               std::span<const Leg> output);

// What scoring a pair reads; the random state advances in place.
struct Scoring {
  double alpha = 1.0;
  double temperature = 0.0;
  std::span<const std::uint64_t> dims;
  std::span<const Leg> output;
  splitmix::SplitMix64& random;
};

// The score of contracting tensors with legs x and y (smaller is better): the
// signed logarithm of size(result) / alpha − (size(x) + size(y)) · alpha,
// plus temperature · ln(−ln u) for one open uniform u when the temperature is
// positive. No draw is made at temperature 0 or below.
double pair_score(const Scoring& scoring, std::span<const Leg> x, std::span<const Leg> y);

// Contracts the tensors `ids` (at least one, all present) pair by pair,
// appending the steps to `path` and the new tensors to `entries`; returns the
// id of the tensor holding them all. Tensors that share no leg are joined
// smallest first once no sharing pair is left.
std::size_t greedy_steps(double alpha, double temperature, std::span<const std::size_t> ids, Entries& entries,
                         std::vector<Step>& path, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                         splitmix::SplitMix64& random);

}  // namespace kiv_zuverur::zuverur_tn
