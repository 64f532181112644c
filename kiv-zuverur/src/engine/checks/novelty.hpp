// Novelty: how a program is built, summed up as a bag of gate tokens, and
// how near it stands to the known constructions (GHZ preparations, the
// uniform superposition, the quantum Fourier transform) and to programs the
// person names.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::novelty {

// One reference: its name and its program text.
using Reference = std::pair<std::string, std::string>;

// The gate name and each qubit's offset from the first: "cx:0,-1".
std::string token(const qasm::Op& op);

// Each token counted, and each pair of neighbouring tokens ("h:0 cx:0,1").
using Bag = std::map<std::string, std::uint64_t>;
Bag bag(const std::vector<qasm::Op>& ops);

// 1 − shared ÷ total over the two bags (weighted Jaccard); 0 for two empty
// lists. Symmetric.
double distance(const std::vector<qasm::Op>& a, const std::vector<qasm::Op>& b);

// A known construction written for a number of qubits.
struct Known {
  std::string name;
  std::string text;
  qasm::Inputs inputs;  // what the text is read with
  bool prepares = false;  // compared as a state prepared from zero, else as a unitary
};

// The largest register the known constructions are written for.
inline constexpr std::size_t kMostKnownQubits = 12;

// The known constructions for `qubits` qubits, in their fixed order; none
// for 0 or more than 12.
std::vector<Known> known(std::size_t qubits);

// The quantum Fourier transform on `qubits` qubits, the swaps written as cx.
std::string fourier_text(std::size_t qubits);

// The assessment: "ok" and, when "ok" is false, "error". Never fails.
// `stop`, when given, is read between two programs compared and inside each
// proof: once seen set, the assessment is {"ok": false, "error":
// "cancelled"}.
json::Json assess(std::string_view text, const qasm::Inputs& inputs, const std::vector<Reference>& against,
                  const std::vector<std::string>& weighed, const std::optional<std::string>& reference,
                  const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::novelty
