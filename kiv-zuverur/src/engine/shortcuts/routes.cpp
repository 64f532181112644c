/*
 * Collects the price of six exact ways to compute a program's results. price_routes calls the
 * pricing functions in a fixed order, and named adds to each result the name and kinds of answer
 * that the function itself leaves unset. Both outcomes are built by shared helpers: refused gives
 * a reason only, priced also sets the cost and figures. Work is kept as a base-2 logarithm
 * throughout, so it stays finite where the memory figure may overflow to infinity.
 */
#include "engine/shortcuts/routes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/shortcuts/cone.hpp"
#include "engine/shortcuts/mps.hpp"
#include "engine/shortcuts/network.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

constexpr std::uint32_t kTableauQubits = 32768;

// A Route keeps only a span over its answers, so these arrays need static storage to outlive the
// routes returned.
constexpr std::array<std::string_view, 2> kStabilizerAnswers = {"counts", "expectations"};
constexpr std::array<std::string_view, 2> kCutrankAnswers = {"counts", "amplitudes"};
constexpr std::array<std::string_view, 3> kMpsAnswers = {"counts", "amplitudes", "expectations"};
constexpr std::array<std::string_view, 1> kLightConeAnswers = {"one_qubit_expectations"};
constexpr std::array<std::string_view, 1> kNetworkAnswers = {"amplitudes"};
constexpr std::array<std::string_view, 3> kStatevectorAnswers = {"counts", "amplitudes", "expectations"};

constexpr std::string_view kStepsWhy = "the program measures in the middle, resets after a gate or acts on what it measured";

// The 64-bit words of one tableau row.
double row_words(std::uint32_t n) { return std::ceil(static_cast<double>(n) * 0.015625); }

Route named(Route route, std::string_view name, std::span<const std::string_view> answers) {
  route.route = name;
  route.answers = answers;
  return route;
}

}  // namespace

double lg(double x) {
  // std::max(x, 1.0) would return a NaN unchanged, since its comparison with 1 is false; it has to
  // be caught first.
  if (std::isnan(x)) return 0.0;
  return std::log2(std::max(x, 1.0));
}

double d2(double x) { return std::round(x * 100.0) / 100.0; }

Route refused(std::string why) {
  Route route;
  route.why = std::move(why);
  return route;
}

Route priced(std::string why, Cost cost, nlohmann::ordered_json size) {
  Route route;
  route.applies = true;
  route.why = std::move(why);
  route.cost = cost;
  route.size = std::move(size);
  return route;
}

Route stabilizer_route(const qasm::Program& program) {
  // The lowering serves only as a test for Clifford gates; the price below counts the program's
  // own operations. It comes before the width check, so a wide program with other gates is refused
  // for its gates.
  const auto lowered = qasm::Program::lower_clifford(program.ops);
  if (!lowered.ok()) return refused("not a Clifford circuit: " + lowered.error().message);
  const std::uint32_t n = program.qubit_count;
  if (n > kTableauQubits) {
    return refused("a Clifford circuit, but the tableau here holds at most " + std::to_string(kTableauQubits) +
                   " qubits");
  }
  const double qubits = n;
  const double words = row_words(n);
  const double gates = static_cast<double>(program.ops.size());
  nlohmann::ordered_json size = nlohmann::ordered_json::object();
  size["tableau_bits"] = 4.0 * qubits * qubits;
  // A row is rounded up to whole words: 100 qubits take ceil(1.5625) = 2. The memory is then 1.5 *
  // 100 * 100 = 15000 bytes, and the work is the logarithm of 20000 plus 4 for each operation.
  return priced("every gate is Clifford: the tableau of " + std::to_string(n) + " qubits, in polynomial time",
                Cost{1.5 * qubits * qubits, lg(qubits * qubits * words + 2.0 * gates * words)}, std::move(size));
}

Route cutrank_route(const catalog::Request& form, bool thorough) {
  const auto measured = catalog::product_measured(form, thorough);
  if (!measured.ok()) return refused(measured.error().message);
  std::uint32_t widest = 0;
  double table = 0.0;
  for (const std::uint32_t rank : measured->ranks) {
    widest = std::max(widest, rank);
    // The table total adds 2^rank over all cuts, so ranks 1, 2, 1 give 8. Since 2^1024 is already
    // infinite as a double, capping the exponent there changes no result and keeps the conversion
    // to int in range.
    table += std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(rank, 1024)));
  }
  const double n = form.program.qubit_count;
  const double words = row_words(form.program.qubit_count);
  const double gates = static_cast<double>(form.program.ops.size());
  nlohmann::ordered_json size = nlohmann::ordered_json::object();
  size["widest_cut"] = widest;
  const std::string search = thorough ? "the best of several order searches" : "a quick order search";
  // Memory depends on the widest cut alone, at 16 bytes an entry: a cut of 3 bits costs 128 bytes.
  // The work counts the tables of all cuts.
  return priced("a Clifford circuit then one layer of one-qubit gates: along " + search + ", the widest cut is " +
                    std::to_string(widest) + " bits",
                Cost{16.0 * std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(widest, 1024))),
                     lg(n * n * words + 3.0 * table + 2.0 * gates * words)},
                std::move(size));
}

Route statevector_route(const qasm::Program& program) {
  const std::uint32_t n = program.qubit_count;
  nlohmann::ordered_json size = nlohmann::ordered_json::object();
  size["log2_amplitudes"] = n;
  // This route has no width limit. From 1020 qubits on, 16 * 2^n no longer fits a double and the
  // memory becomes infinite, while the work n + lg(operations) stays finite.
  return priced("the dense state: 2^" + std::to_string(n) + " amplitudes",
                Cost{16.0 * std::exp2(static_cast<double>(n)),
                     static_cast<double>(n) + lg(static_cast<double>(program.ops.size()))},
                std::move(size));
}

std::vector<Route> price_routes(const catalog::Request& form, bool thorough) {
  const qasm::Program& program = form.program;
  const bool has_steps = program.steps.has_value();
  // The pricing is passed as a callable so that a program with steps is refused before any of it
  // runs, the costly searches included.
  const auto unless_steps = [&](auto price) { return has_steps ? refused(std::string(kStepsWhy)) : price(); };

  std::vector<Route> routes;
  routes.reserve(6);
  // The first and last routes are priced even when the program has steps; the four between go
  // through unless_steps.
  routes.push_back(named(stabilizer_route(program), "stabilizer", kStabilizerAnswers));
  routes.push_back(named(unless_steps([&] { return cutrank_route(form, thorough); }), "cutrank", kCutrankAnswers));
  routes.push_back(named(unless_steps([&] { return mps_route(program); }), "mps", kMpsAnswers));
  routes.push_back(named(unless_steps([&] { return light_cone_route(program); }), "light_cone", kLightConeAnswers));
  routes.push_back(
      named(unless_steps([&] { return network_route(program, thorough); }), "tensor_network", kNetworkAnswers));
  routes.push_back(named(statevector_route(program), "statevector", kStatevectorAnswers));
  return routes;
}

}  // namespace kiv_zuverur::engine::shortcuts
