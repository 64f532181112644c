// The stabilizer method's noisy road: the program's Clifford lowering with
// the job's noise as Pauli-frame steps, sampled against one noiseless
// tableau run; and what both of its roads share: the threads they sample on
// and the tally their sampled blocks go into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "result.hpp"
#include "zuverur_noisy/builtin_noise.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}
namespace kiv_zuverur::zuverur_tableau {
struct Clifford;
struct FrameStep;
struct KeyBlock;
}  // namespace kiv_zuverur::zuverur_tableau
namespace kiv_zuverur::engine::catalog {
struct Observable;
struct Request;
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::run {

// Each op's Clifford gates with a copy of its qubits, in program order.
using CliffordOps = std::vector<std::pair<std::vector<zuverur_tableau::Clifford>, std::vector<std::uint32_t>>>;

// Every op's gates, then its noise: two-qubit depolarizing (and dephasing
// on both qubits) after an op on exactly two qubits, one-qubit depolarizing
// and dephasing on each qubit of any other op. A channel of probability 0
// (or negative, or NaN) is left out; the readout flip is no step.
std::vector<zuverur_tableau::FrameStep> frame_steps(const CliffordOps& ops, const zuverur_noisy::BuiltinNoise& noise);

// One {"observable", "coeff", "value", "stderr"} per observable from its
// (mean, standard error); fewer estimates than observables is a fault of
// the sampler, never a shorter list.
Result<nlohmann::ordered_json> estimate_entries(std::span<const catalog::Observable> observables,
                                                std::span<const std::pair<double, double>> estimates);

// Sampled outcomes tallied as they arrive, each distinct outcome held once as
// the classical bits it writes, packed 64 to a word: no outcome string is made
// while the shots stream in, and at the end only the outcomes the counts
// members keep become strings.
class PackedTally {
 public:
  // The program gives the measurement pairs (pair i writes its value into
  // classical bit `pairs[i].second`) and the bit count.
  explicit PackedTally(const qasm::Program& program);

  // Adds `count` shots of a measured key: bit i (bit i mod 64 of word i/64)
  // is pair i's value. A classical bit several pairs write reads 1 when any
  // of them does; bits no pair writes stay 0.
  void add(const std::uint64_t* key, std::uint64_t count);

  // {"counts", "distinct_outcomes", "omitted_shots"} exactly as `counts`
  // writes them for the same outcome strings. The tally gives up its
  // outcomes before the kept ones become strings: it is empty afterwards.
  nlohmann::ordered_json members() &&;

 private:
  const std::uint64_t* bits_of(std::size_t entry) const;
  std::uint64_t* place(std::size_t entry);
  void grow_index();

  std::vector<std::uint32_t> bit_of_pair_;  // the classical bit pair i writes
  bool direct_ = false;                     // key bit i is classical bit i for every i
  std::size_t bit_count_ = 0;
  std::size_t width_ = 0;  // words of classical bits
  std::vector<std::uint64_t> scratch_;
  std::vector<std::unique_ptr<std::uint64_t[]>> slabs_;  // the outcomes, a fixed number to a slab
  std::vector<std::uint64_t> counts_;
  std::vector<std::uint64_t> hashes_;  // each entry's hash, so the index grows without reading outcomes
  std::vector<std::uint32_t> index_;   // open addressing: entry + 1, 0 when free
};

// The threads a stabilizer job samples on: the processors it may run on, at
// most eight. Its results are the same on any number.
std::size_t sampling_threads();

// Adds every outcome of a sampled block to the tally.
void tally_block(PackedTally& tally, const zuverur_tableau::KeyBlock& block);

// The stabilizer arm for a job with a noise model: writes "accuracy", the
// counts when shots are asked and "expectations" when observables are.
Status noisy_stabilizer(const catalog::Request& form, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
