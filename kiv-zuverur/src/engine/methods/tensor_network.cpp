#include "engine/methods/tensor_network.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/run/run.hpp"
#include "qasm/program.hpp"
#include "zuverur_tn/contract_plan.hpp"
#include "zuverur_tn/find_path.hpp"
#include "zuverur_tn/network.hpp"
#include "zuverur_tn/sweeps.hpp"

namespace kiv_zuverur::engine::run {

namespace {

struct Contracted {
  linalg::C amplitude;
  double flops = 0.0;  // the plan's cost: one slice's flops times the slices
};

// ⟨bits|U|0…0⟩ through the network closed on `bits`. The path search keeps
// its own fixed seed, so the plan, and with it the amplitude's rounding,
// depends on the program, the string and the restarts alone, never on the
// job's seed or the number of threads.
Result<Contracted> contract_one(std::uint32_t n, const std::vector<gates::Gate>& gates, const std::string& bits,
                                std::size_t restarts) {
  const std::vector<std::uint8_t> output = qubit_values(bits);
  auto built = zuverur_tn::Network::build(n, gates, output);
  if (!built) return built.error().to_error();
  zuverur_tn::Network& network = built->network;
  network.reduce();
  const std::vector<zuverur_tn::Place> places = zuverur_tn::tensor_places(network.tensors, built->places);
  const std::array<zuverur_tn::Order, 2> orders = zuverur_tn::sweep_orders(places);
  const std::array<std::vector<zuverur_tn::Step>, 2> candidates{zuverur_tn::sweep_path(orders[0]),
                                                                 zuverur_tn::sweep_path(orders[1])};
  const zuverur_tn::Shape shape = zuverur_tn::Network::shape(network.tensors);
  const zuverur_tn::Plan plan = zuverur_tn::find_path_restarts_seeded(shape, network.dims, network.open,
                                                                      zuverur_tn::SearchOptions{}, restarts, candidates);
  auto tensor = zuverur_tn::contract_plan(network, plan);
  if (!tensor) return tensor.error().to_error();
  const std::vector<linalg::C>& data = tensor->data;
  return Contracted{data.empty() ? linalg::C{0.0, 0.0} : data.front(), plan.cost()};
}

}  // namespace

std::size_t path_restarts(const catalog::Request& form) {
  return static_cast<std::size_t>(form.options.tensor_network.path_restarts);
}

Status tensor_network(const catalog::Request& form, Json& document) {
  const std::size_t restarts = path_restarts(form);
  KIV_TRY(const std::vector<gates::Gate> gates, form.program.matrices());
  Json accuracy = Json::object();
  accuracy["class"] = "exact";
  document["accuracy"] = std::move(accuracy);
  double flops = 0.0;
  Json list = Json::array();
  for (const std::string& bits : form.amplitudes) {
    KIV_TRY(const Contracted one, contract_one(form.program.qubit_count, gates, bits, restarts));
    flops = flops + one.flops;
    list.push_back(amplitude_entry(bits, one.amplitude.re, one.amplitude.im));
  }
  document["amplitudes"] = std::move(list);
  document["contraction_flops"] = number(flops);
  return success();
}

}  // namespace kiv_zuverur::engine::run
