#include "engine/methods/tensor_network.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/refusal.hpp"
#include "engine/run/run.hpp"
#include "engine/stop_flag.hpp"
#include "qasm/program.hpp"
#include "text.hpp"
#include "zuverur_tn/contract_plan.hpp"
#include "zuverur_tn/find_path.hpp"
#include "zuverur_tn/meter.hpp"
#include "zuverur_tn/network.hpp"
#include "zuverur_tn/price.hpp"
#include "zuverur_tn/sweeps.hpp"

namespace kiv_zuverur::engine::run {

namespace {

// Each working tensor of a contraction is held about six times (its
// operands, their permuted copies, the product), 16 bytes an entry.
constexpr double kBytesPerLargestEntry = 96.0;

std::string str(std::uint64_t v) { return catalog::count_text(v); }

struct Contracted {
  linalg::C amplitude;
  double flops = 0.0;  // the plan's cost: one slice's flops times the slices
};

// The cheaper of the two sweeps, costed on a meter of its own: the plan the
// search must beat, and the one contracted when the search's budget met no
// plan of its own.
std::optional<zuverur_tn::Plan> cheaper_sweep(const zuverur_tn::Network& network,
                                              const std::array<std::vector<zuverur_tn::Step>, 2>& sweeps,
                                              zuverur_tn::Meter& meter) {
  const zuverur_tn::SearchOptions options{};
  const zuverur_tn::Shape shape = zuverur_tn::Network::shape(network.tensors);
  const zuverur_tn::PlanContext context{options, shape, network.dims, network.open};
  std::optional<zuverur_tn::Plan> best;
  const std::uint64_t share = meter.left() / sweeps.size();
  for (const auto& path : sweeps) {
    if (path.size() + 1 != shape.size()) continue;
    zuverur_tn::Meter part = meter.part(share);
    std::optional<zuverur_tn::Plan> costed = zuverur_tn::plan_within(context, path, part);
    meter.charge(part.spent());
    if (costed && (!best || costed->cost() < best->cost())) best = std::move(costed);
  }
  return best;
}

Error over_work(const std::string& bits, std::uint64_t price, const zuverur_tn::Meter& job) {
  return Error{refusal::tag("amplitude " + bits + ": the cheapest contraction path found takes " + str(price) +
                                " units of work, more than the " + str(job.left()) + " left of the job's " +
                                str(job.budget()) + "; ask for fewer amplitudes, or run a narrower circuit",
                            "J011")};
}

Error over_memory(const std::string& bits, double largest, std::uint64_t memory) {
  return Error{refusal::tag("amplitude " + bits + ": the cheapest contraction path found holds a tensor of " +
                                text::display(largest) + " entries, more than the job's memory of " + str(memory) +
                                " bytes holds with its working copies (" + text::display(kBytesPerLargestEntry) +
                                " bytes an entry)",
                            "J011")};
}

// ⟨bits|U|0…0⟩ through the network closed on `bits`. The path search keeps
// its own fixed seed, so the plan, and with it the amplitude's rounding,
// depends on the program, the string and the restarts alone, never on the
// job's seed or the number of threads. Every step is charged to `job`.
Result<Contracted> contract_one(std::uint32_t n, const std::vector<gates::Gate>& gates, const std::string& bits,
                                std::size_t restarts, const catalog::NetworkPrice& price,
                                std::uint64_t memory_bytes, zuverur_tn::Meter& job) {
  job.charge(price.network);
  const std::vector<std::uint8_t> output = qubit_values(bits);
  auto built = zuverur_tn::Network::build(n, gates, output);
  if (!built) return built.error().to_error();
  zuverur_tn::Network& network = built->network;
  network.reduce();
  if (job.cancelled()) return stop_flag::cancelled();
  const std::vector<zuverur_tn::Place> places = zuverur_tn::tensor_places(network.tensors, built->places);
  const std::array<zuverur_tn::Order, 2> orders = zuverur_tn::sweep_orders(places);
  const std::array<std::vector<zuverur_tn::Step>, 2> candidates{zuverur_tn::sweep_path(orders[0]),
                                                                 zuverur_tn::sweep_path(orders[1])};
  const zuverur_tn::Shape shape = zuverur_tn::Network::shape(network.tensors);

  zuverur_tn::Plan plan;
  if (!shape.empty()) {
    zuverur_tn::Meter sweeping(std::min(price.search, job.left()), job.stop_flag());
    const std::optional<zuverur_tn::Plan> sweep = cheaper_sweep(network, candidates, sweeping);
    job.charge(sweeping.spent());
    const std::uint64_t known = sweep ? zuverur_tn::contraction_price(*sweep) : catalog::kMost;
    const std::uint64_t budget = std::min(catalog::path_search_budget(price.search, known), job.left());
    const std::size_t searches = std::max<std::size_t>(restarts, 1);
    zuverur_tn::Found found = zuverur_tn::find_path_within(shape, network.dims, network.open,
                                                           zuverur_tn::SearchOptions{}, restarts, candidates,
                                                           budget / searches, job.stop_flag());
    job.charge(found.spent);
    if (found.cancelled || job.cancelled()) return stop_flag::cancelled();
    if (found.plan && (!sweep || !(sweep->cost() < found.plan->cost()))) {
      plan = std::move(*found.plan);
    } else if (sweep) {
      plan = *sweep;
    } else {
      return Error{refusal::tag("amplitude " + bits + ": no contraction path of its network of " +
                                    str(shape.size()) + " tensors could be costed within the " + str(budget) +
                                    " units of work its path search may take",
                                "J011")};
    }
  }
  if (plan.largest * kBytesPerLargestEntry > static_cast<double>(memory_bytes)) {
    return over_memory(bits, plan.largest, memory_bytes);
  }
  const std::uint64_t contraction = zuverur_tn::contraction_price(plan);
  if (!job.afford(contraction)) {
    if (job.cancelled()) return stop_flag::cancelled();
    return over_work(bits, contraction, job);
  }
  auto tensor = zuverur_tn::contract_plan(network, plan, job.stop_flag());
  if (!tensor) {
    if (tensor.error().tag == zuverur_tn::TnError::Tag::Cancelled) return stop_flag::cancelled();
    return tensor.error().to_error();
  }
  const std::vector<linalg::C>& data = tensor->data;
  return Contracted{data.empty() ? linalg::C{0.0, 0.0} : data.front(), plan.cost()};
}

}  // namespace

std::size_t path_restarts(const catalog::Request& form) {
  return static_cast<std::size_t>(form.options.tensor_network.path_restarts);
}

Status tensor_network(const catalog::Request& form, const catalog::Plan& plan, const std::atomic<bool>* stop,
                      Json& document, NetworkWork* spent) {
  const std::size_t restarts = path_restarts(form);
  KIV_TRY(const std::vector<gates::Gate> gates, form.program.matrices());
  const catalog::NetworkPrice price = catalog::tensor_network_price(form);
  zuverur_tn::Meter job(plan.work, stop);
  Json accuracy = Json::object();
  accuracy["class"] = "exact";
  document["accuracy"] = std::move(accuracy);
  double flops = 0.0;
  Json list = Json::array();
  for (const std::string& bits : form.amplitudes) {
    auto one = contract_one(form.program.qubit_count, gates, bits, restarts, price, plan.memory_bytes, job);
    if (spent != nullptr) spent->spent = job.spent();
    if (!one) return std::move(one).error();
    flops = flops + one->flops;
    list.push_back(amplitude_entry(bits, one->amplitude.re, one->amplitude.im));
  }
  document["amplitudes"] = std::move(list);
  document["contraction_flops"] = number(flops);
  return success();
}

}  // namespace kiv_zuverur::engine::run
