// What a matrix-product-state run will cost, before it runs: the chain's own
// steps (`Chain::run_within`, then the readings) walked in the same order on
// bounds of its bonds instead of its tensors, each step priced by
// `mps_price` at those bounds.
//
// A bond is bounded at every step by what the update that sets it can keep
// (twice the bonds beside it, the bond limit) and by the Schmidt rank the
// state can have across it: a gate multiplies the rank across the cuts it
// straddles by at most its operator Schmidt rank (1 for a product, 2 for a
// controlled gate, 4 at most), a qubit still in a product state with the
// rest (tracked exactly from |0⟩ while the gates on it keep it so) adds
// nothing to any rank, and a cut with e entangled qubits on its smaller side
// holds rank 2^e at most; and the Clifford frame's bound
// (`mps_forecast_frame`), exact for Clifford gates, which takes an update
// that may drop weight as an operator on the smaller side of its cut.
// The chain's bonds never pass these bounds (it drops directions whose
// weight is rounding, so it holds the exact Schmidt rank), and each
// step's price grows with every size it takes, so the forecast is never
// below what the chain's meter counts for the same gates.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "numeric/gates.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace kiv_zuverur::zuverur_mpsim {

// The readings taken from the finished chain.
struct Readings {
  std::uint64_t shots = 0;
  std::uint64_t expectations = 0;
  std::uint64_t amplitudes = 0;
};

struct Forecast {
  std::uint64_t gates = 0;     // the units of `run_within`
  std::uint64_t readings = 0;  // the units of the readings at the bonds the gates leave
  std::uint64_t total = 0;     // their sum, saturating
  std::uint64_t bond = 1;      // the largest bond bound met
  // False when the walk passed `ceiling` and priced the gates after that
  // one as if every bond stood at its largest size (quick, and still no
  // less than the chain's count).
  bool walked = true;
};

// The forecast for n qubits (1 to 4096; none gives 0), the gates as
// `run_within` takes them, its bond limit (0 counts as 1) and cutoff, and
// the readings. A gate whose matrix does not have the size of its qubits is
// taken as any gate on them. Pricing stops at the first gate the chain would
// refuse (not one or two qubits on the chain).
//
// With `opened`, the same chain's opening on these gates: the gates it
// applied are walked for what they leave known of the state (its lone
// qubits, its frame) but not priced, and the walk then starts from the
// bonds the chain really holds, each at most its bound. The chain's bonds
// are the state's exact ranks, so the bounds that follow still hold, and
// the forecast prices only the gates after the opening.
Forecast forecast(std::uint32_t n, std::span<const gates::Gate> gates, std::uint64_t max_bond, double cutoff,
                  const Readings& readings, std::uint64_t ceiling = std::numeric_limits<std::uint64_t>::max(),
                  const Opening* opened = nullptr);

}  // namespace kiv_zuverur::zuverur_mpsim
