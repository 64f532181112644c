// Programs that measure in the middle, reset or branch on measured bits:
// the walk over their steps, on a stabilizer tableau or a dense state vector.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gates.hpp"
#include "qasm/program.hpp"
#include "result.hpp"
#include "zuverur_sv.hpp"
#include "zuverur_tableau.hpp"

namespace kiv_zuverur::engine::dynamic {

// The measured-bit places a walk needs: one more than the largest bit a
// measure or branch step names, and at least `bits`.
std::uint32_t width(const std::vector<qasm::Instr>& steps, std::uint32_t bits);

// A tableau with each op's Clifford gates.
struct Stabilizer {
  std::vector<std::vector<zuverur_tableau::Clifford>> gates;  // one list per op
  zuverur_tableau::Tableau tableau;
};
// A state vector with one dense gate per op.
struct Dense {
  std::vector<gates::Gate> gates;
  zuverur_sv::StateVector state;
};
// A state vector with one state-vector step per op.
struct DenseOps {
  std::vector<zuverur_sv::SvOp> steps;
  zuverur_sv::StateVector state;
};
using Engine = std::variant<Stabilizer, Dense, DenseOps>;

// What sampling a walk gives: counts by outcome bit string, the branches run
// and the most states held at once.
struct Sampled {
  std::map<std::string, std::uint64_t> counts;
  std::uint64_t branches_run = 0;
  std::uint64_t states_at_once = 0;
};

// The walk over a program's steps with its bit count, seed and the number of
// states it may hold at once.
class Walk {
 public:
  Walk(const std::vector<qasm::Instr>& steps, std::uint32_t bits, std::uint64_t seed, std::uint64_t states);
  // Samples `shots` runs from the engine's start, one zeroed place per
  // measured bit; a message when the branches outgrow what it may hold.
  Result<Sampled> sample(Engine& engine, std::vector<std::uint8_t> places, std::uint64_t shots) const;

 private:
  const std::vector<qasm::Instr>* steps_;
  std::uint32_t bits_;
  std::uint64_t seed_;
  std::uint64_t states_;
};

// Expectation values weighed over every branch: one value per list of Pauli
// terms, and the branches weighed.
struct Weighed {
  std::vector<double> values;
  std::uint64_t branches = 0;
};
Result<Weighed> expectations(Engine& engine, const std::vector<qasm::Instr>& steps, std::uint32_t bits,
                             const std::vector<std::vector<std::pair<std::uint32_t, char>>>& terms,
                             std::uint64_t states);

}  // namespace kiv_zuverur::engine::dynamic
