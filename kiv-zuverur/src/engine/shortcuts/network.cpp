/*
 * Prices one output amplitude by searching for a contraction order of the program's tensor
 * network. The gate matrices and a fixed output bit string build the network, which is reduced
 * before two sweep orders are derived from it and passed to the search. The resulting plan gives
 * the largest tensor, which sets the memory, and the multiply-adds, which set the work. Without a
 * thorough check none of this runs.
 */
#include "engine/shortcuts/network.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "qasm/program.hpp"
#include "qasm/value.hpp"
#include "splitmix.hpp"
#include "text.hpp"
#include "zuverur_tn/find_path.hpp"
#include "zuverur_tn/network.hpp"
#include "zuverur_tn/sweeps.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

constexpr std::size_t kRestarts = 4;
constexpr double kLn2 = 0.6931471805599453;

}  // namespace

std::vector<std::uint8_t> priced_output(std::uint32_t n) {
  splitmix::SplitMix64 random(0);
  std::vector<std::uint8_t> output(n);
  // One draw per qubit in qubit order, so the string for fewer qubits is a prefix of the string
  // for more.
  for (auto& bit : output) bit = static_cast<std::uint8_t>(random.next() & 1U);
  return output;
}

Route network_route(const qasm::Program& program, bool thorough) {
  if (!thorough) {
    Route unpriced;
    // The route still applies here; the absent cost is what tells a reader that it was not priced.
    unpriced.applies = true;
    unpriced.why = "not searched: a contraction search takes seconds to minutes; ask for a thorough check";
    return unpriced;
  }
  const auto gates = program.matrices();
  if (!gates.ok()) return refused(gates.error().message);
  auto built = zuverur_tn::Network::build(program.qubit_count, *gates, priced_output(program.qubit_count));
  if (!built.ok()) return refused("the network does not build: " + built.error().text());
  // Only the network is moved out of built; built->places is read again after the reduction.
  zuverur_tn::Network network = std::move(built->network);
  network.reduce();
  // A program without qubits leaves no tensor: its amplitude is the empty
  // product, one entry and no work, and the search has nothing to order.
  zuverur_tn::Plan plan;
  // A largest tensor of one entry has logarithm 0, which prices the memory at 16 * 2^0 = 16 bytes.
  plan.largest = 1.0;
  if (!network.tensors.empty()) {
    const auto places = zuverur_tn::tensor_places(network.tensors, built->places);
    const auto [wire, time] = zuverur_tn::sweep_orders(places);
    const std::vector<std::vector<zuverur_tn::Step>> warm = {zuverur_tn::sweep_path(wire),
                                                             zuverur_tn::sweep_path(time)};
    const zuverur_tn::SearchOptions options{std::nullopt, 64, 0, 8, 0};
    plan = zuverur_tn::find_path_restarts_seeded(zuverur_tn::Network::shape(network.tensors), network.dims,
                                                 network.open, options, kRestarts, warm);
  }

  // The reproducible logarithm, so that the figure is the same on every
  // machine as the search's plan is.
  const double log2_largest = qasm::value::ln(plan.largest) / kLn2;
  const double work = plan.flops * plan.slices;
  nlohmann::ordered_json size = nlohmann::ordered_json::object();
  size["log2_largest_tensor"] = d2(log2_largest);
  // The floor of 1 turns zero work into 0 instead of minus infinity.
  size["log10_multiply_adds"] = d2(std::log10(std::max(work, 1.0)));
  // The text and size carry figures rounded to two decimals, while the cost uses the unrounded
  // logarithm.
  return priced("one amplitude by the contraction tree the search finds: its largest intermediate 2^" +
                    text::display(d2(log2_largest)) + " entries",
                Cost{16.0 * std::exp2(log2_largest), lg(work)}, std::move(size));
}

}  // namespace kiv_zuverur::engine::shortcuts
