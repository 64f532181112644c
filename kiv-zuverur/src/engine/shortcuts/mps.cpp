/*
 * Prices an exact matrix product state run from the gate matrices, without building a state.
 * mps_route refuses programs that are too wide or give no matrices, then hands the matrices to
 * bond_bounds. That adds up, cut by cut, the log2 of the ranks schmidt_rank finds for the gates
 * crossing it. The widest cut then sets the work, and the bonds on both sides of a qubit set its
 * share of the memory.
 */
#include "engine/shortcuts/mps.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "qasm/program.hpp"
#include "numeric/linalg.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

using linalg::C;

constexpr std::uint32_t kChainQubits = 4096;

}  // namespace

std::size_t schmidt_rank(const gates::Gate& gate, const std::vector<bool>& left) {
  const std::size_t k = gate.qubits.size();
  const auto a = static_cast<std::size_t>(std::count(left.begin(), left.end(), true));
  const std::size_t b = k - a;
  // With all qubits on one side the gate links nothing across the split: rank 1, which adds log2 1
  // = 0 to a bond.
  if (a == 0 || b == 0) return 1;
  const std::size_t dim = std::size_t{1} << k;
  const std::size_t rows = std::size_t{1} << (2 * a);
  const std::size_t cols = std::size_t{1} << (2 * b);
  // The bits of an index at the left and at the right qubits, each read in
  // gate order with the earlier qubit more significant.
  const auto split = [&](std::size_t index) {
    std::size_t on_left = 0;
    std::size_t on_right = 0;
    for (std::size_t i = 0; i < k; ++i) {
      const std::size_t bit = (index >> (k - 1 - i)) & 1U;
      if (left[i]) {
        on_left = on_left << 1 | bit;
      } else {
        on_right = on_right << 1 | bit;
      }
    }
    return std::pair{on_left, on_right};
  };
  std::vector<C> realigned(rows * cols);
  for (std::size_t r = 0; r < dim; ++r) {
    const auto [r_left, r_right] = split(r);
    for (std::size_t s = 0; s < dim; ++s) {
      const auto [s_left, s_right] = split(s);
      // The row joins both left parts and the column both right parts. For a two-qubit gate split
      // one and one, r = 2 (bits 10) and s = 3 (bits 11) give row (1 << 1) + 1 = 3 and column (0
      // << 1) + 1 = 1, so matrix entry 11 lands at 3 * 4 + 1 = 13.
      realigned[((r_left << a) + s_left) * cols + (r_right << b) + s_right] = gate.matrix[r * dim + s];
    }
  }
  return linalg::rank(std::move(realigned), rows, cols);
}

std::vector<double> bond_bounds(std::uint32_t n, const std::vector<gates::Gate>& gates) {
  std::vector<double> bond(std::size_t{n} + 1, 0.0);
  for (const gates::Gate& gate : gates) {
    if (gate.qubits.empty()) internal_fault("a gate has qubits");
    const auto [lo, hi] = std::minmax_element(gate.qubits.begin(), gate.qubits.end());
    // The cuts of one gate that split its qubits alike come in one run, so
    // remembering the last split ranks each split once.
    std::vector<bool> last_left;
    double last_value = 0.0;
    // A gate on qubits 1 and 4 crosses cuts 2, 3 and 4; a one-qubit gate crosses none and skips
    // the loop.
    for (std::uint32_t c = *lo + 1; c <= *hi; ++c) {
      std::vector<bool> left(gate.qubits.size());
      for (std::size_t i = 0; i < left.size(); ++i) left[i] = gate.qubits[i] < c;
      // last_left starts empty while left has at least one flag, so a gate's first cut is always
      // ranked.
      if (left != last_left) {
        last_left = std::move(left);
        last_value = std::log2(static_cast<double>(std::max<std::size_t>(schmidt_rank(gate, last_left), 1)));
      }
      bond[c] += last_value;
    }
  }
  for (std::uint32_t c = 0; c <= n; ++c) bond[c] = std::min(bond[c], static_cast<double>(std::min(c, n - c)));
  return bond;
}

Route mps_route(const qasm::Program& program) {
  const std::uint32_t n = program.qubit_count;
  if (n > kChainQubits) {
    return refused("the matrix product state here holds at most " + std::to_string(kChainQubits) + " qubits");
  }
  const auto gates = program.matrices();
  if (!gates.ok()) return refused(gates.error().message);
  const std::vector<double> bond = bond_bounds(n, *gates);

  std::size_t at_cut = 0;
  for (std::size_t c = 1; c < bond.size(); ++c) {
    // The strict comparison keeps the first of equally wide cuts, and leaves 0 when no bond is
    // above zero.
    if (bond[c] > bond[at_cut]) at_cut = c;
  }
  const double widest = bond[at_cut];
  double memory = 0.0;
  // Qubit i is priced at 2 * left bond * right bond complex numbers of 16 bytes. With bonds 2^0,
  // 2^1, 2^0 that is 64 bytes for each of two qubits, 128 in all.
  for (std::uint32_t i = 0; i < n; ++i) memory += 2.0 * std::exp2(bond[i]) * std::exp2(bond[i + 1]) * 16.0;
  double spans = 0.0;
  for (const qasm::Op& op : program.ops) {
    if (op.qubits.size() < 2) {
      spans += 1.0;
      continue;
    }
    const auto [lo, hi] = std::minmax_element(op.qubits.begin(), op.qubits.end());
    spans += static_cast<double>(std::max<std::uint32_t>(1, *hi - *lo));
  }

  nlohmann::ordered_json size = nlohmann::ordered_json::object();
  size["log2_bond"] = d2(widest);
  size["at_cut"] = at_cut;
  std::string why = widest == 0.0 ? std::string("no gate entangles across any cut: a product state")
                                  : "along the qubits' own order, the bond is at most 2^" + text::display(d2(widest)) +
                                        " (between qubits " + std::to_string(at_cut == 0 ? 0 : at_cut - 1) + " and " +
                                        std::to_string(at_cut) + "), by the gates crossing each cut";
  // The work is the widest bond cubed times the summed spans, added as logarithms so that a wide
  // bond cannot overflow it.
  return priced(std::move(why), Cost{memory, 3.0 * widest + lg(spans)}, std::move(size));
}

}  // namespace kiv_zuverur::engine::shortcuts
