#include "engine/shortcuts/shortcuts.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <compare>
#include <limits>
#include <string>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/shortcuts/routes.hpp"
#include "json.hpp"
#include "result.hpp"
#include "text.hpp"
#include "engine/request/form.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

// The kinds of output, in the order the report lists its cheapest routes.
constexpr std::array<std::string_view, 4> kReportKinds = {"counts", "amplitudes", "expectations",
                                                          "one_qubit_expectations"};

// Operations a second that the durations are quoted at.
constexpr double kReferenceRate = 1e10;

constexpr std::string_view kReportNote =
    "every route here is exact; a cheap one proves the circuit classically easy, and none being cheap proves "
    "nothing about hardness: other methods, approximate ones above all, may cost far less";

// A figure of the document: JSON has no infinities, so an overflow is null.
Json report_figure(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

double seconds_at_reference(double log2_work) { return std::exp2(log2_work) / kReferenceRate; }

void put_cost(Json& object, const Cost& cost) {
  object["memory_bytes"] = report_figure(cost.memory_bytes);
  object["log2_work"] = report_figure(d2(cost.log2_work));
  // The time is that of the work as priced, not of its rounded logarithm.
  object["seconds_at_reference"] = report_figure(seconds_at_reference(cost.log2_work));
}

Json route_object(const Route& route) {
  Json object = Json::object();
  object["route"] = route.route;
  Json answers = Json::array();
  for (const std::string_view kind : route.answers) answers.push_back(kind);
  object["answers"] = std::move(answers);
  object["applies"] = route.applies;
  object["why"] = route.why;
  if (route.cost) put_cost(object, *route.cost);
  if (!route.size.empty()) object["size"] = route.size;
  return object;
}

bool serves_kind(const Route& route, std::string_view kind) {
  if (!route.applies || !route.cost) return false;
  for (const std::string_view answer : route.answers) {
    if (answer == kind) return true;
    // Every expectation value route also gives those of one qubit.
    if (kind == "one_qubit_expectations" && answer == "expectations") return true;
  }
  return false;
}

// Less work first, then less memory; compared in the total order of doubles
// so that the choice never depends on how an infinity or a zero's sign falls.
bool cheaper_than(const Cost& a, const Cost& b) {
  const std::strong_ordering work = std::strong_order(a.log2_work, b.log2_work);
  if (work != 0) return work < 0;
  return std::strong_order(a.memory_bytes, b.memory_bytes) < 0;
}

Json cheapest_object(const std::vector<Route>& routes, std::string_view kind) {
  const Route* kept = nullptr;
  for (const Route& route : routes) {
    if (!serves_kind(route, kind)) continue;
    if (kept == nullptr || cheaper_than(*route.cost, *kept->cost)) kept = &route;
  }
  if (kept == nullptr) return nullptr;
  Json object = Json::object();
  object["route"] = kept->route;
  put_cost(object, *kept->cost);
  return object;
}

const Route* route_called(const std::vector<Route>& routes, std::string_view name) {
  for (const Route& route : routes) {
    if (route.route == name) return &route;
  }
  return nullptr;
}

// The JSON text of a size member the summary quotes.
std::string size_text(const Route& route, std::string_view member, std::string_view missing) {
  const Json* value = json::member(route.size, member);
  if (value == nullptr) internal_fault(missing);
  return json::dump(*value);
}

std::string summary_sentence(const std::vector<Route>& routes, const Json& cheapest, std::uint32_t qubits) {
  const Route* stabilizer = route_called(routes, "stabilizer");
  if (stabilizer != nullptr && stabilizer->applies) {
    return "Classically easy at any width: every gate is Clifford, so the stabilizer tableau samples all " +
           std::to_string(qubits) + " qubits in polynomial time.";
  }
  const Json& counts = cheapest["counts"];
  if (counts.is_null()) return "No route here samples this circuit exactly.";

  const std::string name = counts["route"].get<std::string>();
  const Route* route = route_called(routes, name);
  if (route == nullptr) internal_fault("the cheapest is one of the routes");
  const Json& work = counts["log2_work"];
  const Json& memory = counts["memory_bytes"];
  // A sampling route's work is always finite (the state vector's is n +
  // lg G); a memory too large for a double is quoted as nothing.
  const double w = work.is_number() ? work.get<double>() : std::numeric_limits<double>::infinity();
  const double bytes = memory.is_number() ? memory.get<double>() : 0.0;

  std::string phrase;
  if (name == "cutrank") {
    phrase = "the cut-rank sum, with a table of 2^" +
             size_text(*route, "widest_cut", "the cutrank route carries its widest cut") + " entries (" +
             bytes_text(bytes) + ")";
  } else if (name == "statevector") {
    phrase = "the state vector, 2^" + std::to_string(qubits) + " amplitudes (" + bytes_text(bytes) + ")";
  } else if (name == "mps") {
    phrase = "an exact matrix product state, at a bond of at most 2^" +
             size_text(*route, "log2_bond", "the mps route carries its bond");
  } else {
    phrase = name;
  }
  return "The cheapest exact route here to a sample is " + phrase + ": about 2^" + text::fixed(w, 0) +
         " operations, " + text::duration_of_work(w, kReferenceRate) + " at 10^10 a second.";
}

}  // namespace

Json report(std::uint32_t qubits, std::uint64_t gates, bool thorough, const std::vector<Route>& routes) {
  Json routes_array = Json::array();
  for (const Route& route : routes) routes_array.push_back(route_object(route));
  Json cheapest = Json::object();
  for (const std::string_view kind : kReportKinds) cheapest[std::string(kind)] = cheapest_object(routes, kind);

  Json answer = Json::object();
  answer["ok"] = true;
  answer["qubits"] = qubits;
  answer["gates"] = gates;
  answer["thorough"] = thorough;
  answer["routes"] = std::move(routes_array);
  std::string summary = summary_sentence(routes, cheapest, qubits);
  answer["cheapest"] = std::move(cheapest);
  answer["summary"] = std::move(summary);
  answer["reference_rate"] = kReferenceRate;
  answer["note"] = kReportNote;
  return answer;
}

Json shortcuts(std::string_view qasm, bool thorough) {
  Json request = Json::object();
  request["qasm"] = qasm;
  // Many-controlled gates are read as standard gates: the routes price
  // what a job would run.
  auto read = catalog::read_form(registry::builtins(), request, false);
  if (!read.ok()) {
    Json refusal = Json::object();
    refusal["ok"] = false;
    refusal["error"] = read.error().message;
    return refusal;
  }
  const catalog::Request& form = read->first;
  return report(form.program.qubit_count, form.program.ops.size(), thorough, price_routes(form, thorough));
}

}  // namespace kiv_zuverur::engine::shortcuts
