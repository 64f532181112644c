#include "zuverur_toolchain/compile.hpp"

#include <algorithm>
#include <utility>

#include "zuverur_toolchain/decompose.hpp"
#include "zuverur_toolchain/device.hpp"
#include "zuverur_toolchain/finish.hpp"
#include "zuverur_toolchain/route.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

namespace {

// The steps both entry points share before a layout is chosen: the family
// must pass the map's resonators, then lowering and decomposition.
Result<std::vector<PrimGate>, NativeError> primitive_gates(const quantum::Circuit& circuit, std::uint8_t basis,
                                                           const Coupling& coupling) {
  KIV_CHECK(family_fits(basis, coupling));
  auto lowered = device::lower(circuit);
  if (!lowered.ok()) return NativeError{NativeError::Device{std::move(lowered).error()}};
  return decompose(lowered.value());
}

NativeProgram finished(const Routed& routed, std::vector<Place> layout, std::uint8_t basis, const Coupling& coupling,
                       std::uint8_t qubits) {
  Converted converted = finish(routed.gates, basis, coupling, coupling.places());
  NativeProgram program;
  program.layout = std::move(layout);
  program.final_layout = routed.final_layout;
  program.gates = std::move(converted.gates);
  program.owed = std::move(converted.owed);
  program.swaps = routed.swaps;
  program.basis = basis;
  program.qubits = qubits;
  return program;
}

// Whether compile_at can route at this layout: one ordinary place of the
// map per qubit, none twice, every one reached from the first.
bool usable(const std::vector<Place>& layout, std::size_t need, const Coupling& coupling, const Paths& paths) {
  if (layout.size() != need) return false;
  const std::size_t n = coupling.places();
  std::vector<bool> taken(n, false);
  for (Place p : layout) {
    if (p >= n || coupling.is_resonator(p) || taken[p]) return false;
    taken[p] = true;
  }
  if (layout.empty()) return true;
  const Place first = layout.front();
  if (first >= paths.previous.size()) return false;
  const std::vector<Place>& row = paths.previous[first];
  return std::all_of(layout.begin(), layout.end(),
                     [&](Place p) { return p < row.size() && row[p] != Paths::kUnreached; });
}

}  // namespace

Result<NativeProgram, NativeError> compile(const quantum::Circuit& circuit, std::uint8_t basis,
                                           const Coupling& coupling) {
  KIV_TRY(const std::vector<PrimGate> gates, primitive_gates(circuit, basis, coupling));
  const std::size_t need = circuit.n_qubits;
  const std::size_t n = coupling.places();
  const Paths paths = breadth_first_paths(coupling.links);
  std::uint64_t largest = 0;
  std::optional<Routed> kept;
  std::vector<Place> kept_layout;
  for (std::size_t s = 0; s < n; ++s) {
    const auto start = static_cast<Place>(s);
    if (coupling.is_resonator(start)) continue;
    std::vector<Place> order = breadth_first_order(coupling.links, start);
    largest = std::max<std::uint64_t>(largest, order.size());
    if (order.size() < need) continue;
    order.resize(need);
    Routed routed = route(gates, order, paths, coupling.links, n);
    if (kept && routed.swaps >= kept->swaps) continue;
    kept = std::move(routed);
    kept_layout = std::move(order);
    // Only strictly fewer swaps would replace it, and there are none fewer.
    if (kept->swaps == 0) break;
  }
  if (!kept) return NativeError{NativeError::TooFewQubits{circuit.n_qubits, largest}};
  return finished(*kept, std::move(kept_layout), basis, coupling, circuit.n_qubits);
}

Result<std::optional<ChosenLayout>, NativeError> compile_at(const quantum::Circuit& circuit, std::uint8_t basis,
                                                            const Coupling& coupling,
                                                            const std::vector<std::vector<Place>>& layouts,
                                                            const Paths& paths, const LayoutScore& score,
                                                            std::optional<ChosenLayout>* fewest_swaps) {
  KIV_TRY(const std::vector<PrimGate> gates, primitive_gates(circuit, basis, coupling));
  std::optional<ChosenLayout> kept;
  if (fewest_swaps != nullptr) fewest_swaps->reset();
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (!usable(layouts[i], circuit.n_qubits, coupling, paths)) continue;
    const Routed routed = route(gates, layouts[i], paths, coupling.links, coupling.places());
    NativeProgram program = finished(routed, layouts[i], basis, coupling, circuit.n_qubits);
    const double value = score(program);
    if (fewest_swaps != nullptr && (!fewest_swaps->has_value() || program.swaps < (*fewest_swaps)->program.swaps)) {
      *fewest_swaps = ChosenLayout{program, i, value};
    }
    // Strictly greater only: the earliest of equal scores stays, and a NaN
    // compares greater than nothing.
    if (kept && !(value > kept->score)) continue;
    kept = ChosenLayout{std::move(program), i, value};
  }
  return kept;
}

}  // namespace kiv_zuverur::zuverur_toolchain::native
