// The peak memory of the pauli method's propagation against the memory its
// plan states: one observable propagated through a 20-qubit circuit of
// rotations that splits its terms until the term cap binds, with the cap the
// method takes from the plan (the plan's memory less 256 MiB set aside,
// `zuverur_spd::terms_within` of the rest, never below 65536 terms). Run by
// `scripts/pauli-peak`, which reads the peak from /usr/bin/time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "processors.hpp"
#include "zuverur_spd/propagate.hpp"

namespace spd = kiv_zuverur::zuverur_spd;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pauli-peak PLAN_MIB\n");
    return 2;
  }
  const std::uint64_t plan = std::strtoull(argv[1], nullptr, 10) << 20;
  constexpr std::uint32_t kQubits = 20;
  const std::size_t threads = kiv_zuverur::available_processors();
  const std::uint64_t set_aside = std::uint64_t{256} << 20;
  const std::uint64_t cap =
      std::max<std::uint64_t>(65536, spd::terms_within(kQubits, plan > set_aside ? plan - set_aside : 0, threads));

  spd::RotCircuit circuit;
  circuit.qubits = kQubits;
  for (int layer = 0; layer < 6; ++layer) {
    for (std::uint32_t q = 0; q < kQubits; ++q) {
      circuit.ops.push_back(spd::op::Rotation{0.3 + 0.01 * q + 0.1 * layer, {{q, spd::kLetterX}}});
      circuit.ops.push_back(spd::op::Rotation{0.7 + 0.02 * q + 0.1 * layer, {{q, spd::kLetterY}}});
    }
    for (std::uint32_t q = 0; q + 1 < kQubits; ++q) {
      circuit.ops.push_back(spd::op::Rotation{0.2 + 0.03 * q, {{q, spd::kLetterZ}, {q + 1, spd::kLetterZ}}});
    }
  }
  std::vector<spd::Factor> all_z;
  for (std::uint32_t q = 0; q < kQubits; ++q) all_z.push_back({q, spd::kLetterZ});
  const std::vector<spd::ObservableTerm> observable = {{1.0, all_z}};
  const auto [result, threshold] = spd::run<1>(circuit.ops, observable, spd::Truncation{std::nullopt, 0.0}, threads, cap);
  std::printf("plan_bytes %llu threads %zu term_cap %llu peak_terms %zu threshold %g accounted_bytes %llu\n",
              static_cast<unsigned long long>(plan), threads, static_cast<unsigned long long>(cap), result.peak_terms,
              threshold, static_cast<unsigned long long>(spd::held_bytes(kQubits, cap, threads)));
  return 0;
}
