// The native compiler's two entry points: a bit-exact circuit lowered,
// decomposed, laid out on a device's places, routed with swaps and finished
// in one native family. `compile` searches the layouts itself; `compile_at`
// tries the layouts placement proposes and keeps the best scored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "numeric/quantum.hpp"
#include "result.hpp"
#include "zuverur_toolchain/coupling.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

// The program at the layout of fewest swaps: one layout grown by
// breadth-first search from every ordinary start place, the lowest start
// kept among equal swap counts. Refuses with TooFewQubits when no connected
// part of the map holds the circuit's qubits.
Result<NativeProgram, NativeError> compile(const quantum::Circuit& circuit, std::uint8_t basis,
                                           const Coupling& coupling);

// A compiled program's score, higher being better: placement passes the
// program's expected success on its target (its natural logarithm).
using LayoutScore = std::function<double(const NativeProgram&)>;

// The candidate layout compile_at kept: its program, its index among the
// candidates and its score.
struct ChosenLayout {
  NativeProgram program;
  std::size_t index = 0;
  double score = 0.0;
};

// The circuit compiled at each usable candidate (one place per qubit, each
// an ordinary place of the map, none twice, all reached from the first in
// `paths`), routed over `paths`; the highest score is kept, the earliest
// among equals, and a NaN score never replaces one kept. Nothing when no
// candidate is usable; unusable candidates are passed over silently. When
// `fewest_swaps` is given it receives the usable candidate whose program has
// the fewest swaps (the earliest among equals), or nothing.
Result<std::optional<ChosenLayout>, NativeError> compile_at(const quantum::Circuit& circuit, std::uint8_t basis,
                                                            const Coupling& coupling,
                                                            const std::vector<std::vector<Place>>& layouts,
                                                            const Paths& paths, const LayoutScore& score,
                                                            std::optional<ChosenLayout>* fewest_swaps = nullptr);

}  // namespace kiv_zuverur::zuverur_toolchain::native
