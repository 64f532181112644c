/*
 * Rates how new a candidate circuit is by its distance to known constructions and to references
 * the caller supplies. The assessment parses the candidate, then walks the known constructions of
 * its width: each gets a distance over gate tokens and, where the candidate allows it, an equality
 * check that can record a rediscovery. Caller references follow and get a distance only. The
 * nearest program across both passes supplies the novelty figure, and a set stop flag replaces the
 * whole answer. A separate estimate prices the comparisons with the known constructions from qubit
 * and gate counts.
 */
#include "engine/checks/novelty.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/checks/critique.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/stop_flag.hpp"
#include "saturating.hpp"

namespace kiv_zuverur::engine::novelty {

namespace {

// The route a match takes, in the words a person reads ("route") and as the code a caller
// decides on ("route_code"): the words are for showing, never for comparing.
struct Route {
  std::string_view words;
  std::string_view code;
};
constexpr Route kSameConstruction{"the same construction", "same_construction"};
constexpr Route kDifferentRoute{"a different route", "different_route"};
constexpr Route kAnotherConstruction{"another known construction", "another_construction"};

void set_route(json::Json& match, const Route& route) {
  match["route"] = std::string(route.words);
  match["route_code"] = std::string(route.code);
}

using json::Json;

// Scores and distances are shown to three decimals, halves away from zero.
double rounded(double value) { return std::round(value * 1000.0) / 1000.0; }

constexpr std::string_view kChain =
    "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nh q[0];\nfor uint i in [0:n-2] {\n  cx q[i], q[i + 1];\n}\n";
// For n = 4, k = 0 gives cx 0,1 and k = 1 gives cx 0,2 and cx 1,3. The outer range runs further
// than needed and the if drops the rest: at k = 2, 2**k is 4, which is not below n.
constexpr std::string_view kDoubling =
    "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nh q[0];\nfor uint k in [0:n] {\n  for uint i in [0:2**k - 1] {\n"
    "    if (2**k < n && i + 2**k < n) {\n      cx q[i], q[i + 2**k];\n    }\n  }\n}\n";
constexpr std::string_view kFanOut =
    "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nh q[0];\nfor uint i in [1:n-1] {\n  cx q[0], q[i];\n}\n";
constexpr std::string_view kUniform =
    "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nfor uint i in [0:n-1] {\n  h q[i];\n}\n";

// The nearest program so far: an earlier one stays at an equal distance.
struct Nearest {
  std::optional<std::pair<std::string, double>> held;
  void offer(const std::string& name, double d) {
    if (!held || held->second > d) held = std::make_pair(name, d);
  }
};

constexpr std::array<std::string_view, 9> kUnaskedMeasures = {
    "qubits", "gates", "one_qubit", "two_qubit", "three_qubit", "t_count", "non_clifford", "depth", "two_qubit_depth"};

// The measures on which the candidate is strictly cheaper than the reference,
// leaving out those the caller already weighs.
Json unasked(const qasm::Program& candidate, const qasm::Program& reference, const std::vector<std::string>& weighed) {
  const Json mine = critique::measures(candidate);
  const Json theirs = critique::measures(reference);
  Json out = Json::array();
  for (const std::string_view name : kUnaskedMeasures) {
    if (std::find(weighed.begin(), weighed.end(), name) != weighed.end()) continue;
    const auto a = json::number_member(mine, name);
    const auto b = json::number_member(theirs, name);
    if (!a || !b) continue;
    if (*a < *b) out.push_back(Json{{"measure", name}, {"candidate", *a}, {"reference", *b}});
  }
  return out;
}

}  // namespace

std::string token(const qasm::Op& op) {
  std::string out = critique::gate_name(op.kind) + ":";
  for (std::size_t k = 0; k < op.qubits.size(); ++k) {
    if (k > 0) out += ',';
    // Both indices become signed before the subtraction, so cx q[1], q[0] gives 0 - 1 = -1 and the
    // token "cx:0,-1". Gate angles take no part.
    out += std::to_string(static_cast<std::int64_t>(op.qubits[k]) - static_cast<std::int64_t>(op.qubits[0]));
  }
  return out;
}

Bag bag(const std::vector<qasm::Op>& ops) {
  Bag out;
  std::vector<std::string> tokens;
  tokens.reserve(ops.size());
  for (const qasm::Op& op : ops) {
    tokens.push_back(token(op));
    ++out[tokens.back()];
  }
  // The bound is written i + 1 because size() - 1 would wrap round for an empty list. The pairs
  // make the order of gates count, not just their number.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) ++out[tokens[i] + " " + tokens[i + 1]];
  return out;
}

double distance(const std::vector<qasm::Op>& a, const std::vector<qasm::Op>& b) {
  const Bag first = bag(a);
  const Bag second = bag(b);
  std::uint64_t shared = 0;
  std::uint64_t total = 0;
  // Both maps are ordered by key: walk them together, each key once.
  auto i = first.begin();
  auto j = second.begin();
  while (i != first.end() || j != second.end()) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    if (j == second.end() || (i != first.end() && i->first < j->first)) {
      x = (i++)->second;
    } else if (i == first.end() || j->first < i->first) {
      y = (j++)->second;
    } else {
      x = (i++)->second;
      y = (j++)->second;
    }
    shared += std::min(x, y);
    total += std::max(x, y);
  }
  if (total == 0) return 0.0;
  // Chain h, cx 0,1, cx 1,2 against fan-out h, cx 0,1, cx 0,2: "h:0", "cx:0,1" and their pair are
  // shared once each, the larger counts sum to 7, and 1 - 3/7 is about 0.571.
  return 1.0 - static_cast<double>(shared) / static_cast<double>(total);
}

std::string fourier_text(std::size_t qubits) {
  std::string out = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (std::size_t i = 0; i < qubits; ++i) {
    out += "h q[" + std::to_string(i) + "];\n";
    for (std::size_t j = i + 1; j < qubits; ++j) {
      // The divisor is 2 to the power j - i + 1: the next qubit gets 2*pi/4, the one after it
      // 2*pi/8. The known widths stop at 12, so there the shift is 12 at most.
      out += "cp(2*pi/" + std::to_string(std::uint64_t{1} << (j - i + 1)) + ") q[" + std::to_string(j) + "],q[" +
             std::to_string(i) + "];\n";
    }
  }
  // Each swap is three cx. With an odd width the middle qubit is its own mirror image and is not
  // reached.
  for (std::size_t k = 0; k < qubits / 2; ++k) {
    const std::string a = std::to_string(k);
    const std::string b = std::to_string(qubits - 1 - k);
    out += "cx q[" + a + "],q[" + b + "];\ncx q[" + b + "],q[" + a + "];\ncx q[" + a + "],q[" + b + "];\n";
  }
  return out;
}

std::vector<Known> known(std::size_t qubits) {
  std::vector<Known> out;
  if (qubits == 0 || qubits > kMostKnownQubits) return out;
  const qasm::Inputs n{{"n", static_cast<std::int64_t>(qubits)}};
  if (qubits >= 2) out.push_back({"GHZ, by a chain of CNOTs", std::string(kChain), n, true});
  // With 3 qubits doubling gives the same gates as fan-out, and with 2 all three texts are h and
  // one cx, so the variants differ only from 4 on.
  if (qubits >= 4) {
    out.push_back({"GHZ, by doubling", std::string(kDoubling), n, true});
    out.push_back({"GHZ, by fan-out from one qubit", std::string(kFanOut), n, true});
  }
  out.push_back({"the uniform superposition", std::string(kUniform), n, true});
  // The width is already written into this text, so it needs no inputs.
  out.push_back({"the quantum Fourier transform", fourier_text(qubits), {}, false});
  return out;
}

std::uint64_t distance_work(std::uint64_t gates, std::uint64_t other) {
  return saturating_times(saturating_add(gates, other), kTokenWork);
}

std::uint64_t known_work(std::uint32_t qubits, std::uint64_t gates) {
  constexpr auto plus = saturating_add;
  std::uint64_t work = 0;
  // The Fourier transform is the longest construction of every width.
  const std::uint64_t longest = qubits + std::uint64_t{qubits} * (qubits - 1) / 2 + 3 * (qubits / 2);
  for (const Known& construction : known(qubits)) {
    work = plus(work, distance_work(gates, longest));
    work = plus(work, construction.prepares ? equiv::state_work(qubits, gates, longest)
                                            : equiv::dense_ladder_work(qubits, gates, longest));
  }
  return work;
}

json::Json assess(std::string_view text, const qasm::Inputs& inputs, const std::vector<Reference>& against,
                  const std::vector<std::string>& weighed, const std::optional<std::string>& reference,
                  const std::atomic<bool>* stop) {
  const Json cancelled{{"ok", false}, {"error", "cancelled"}};
  const auto candidate_read = qasm::parse_lines_with(text, inputs);
  if (!candidate_read.ok()) {
    return Json{{"ok", false}, {"error", "the candidate does not read: " + candidate_read.error().message}};
  }
  const qasm::Program& candidate = candidate_read->first;
  Nearest nearest;
  std::size_t compared = 0;
  Json rediscovers = Json::array();
  bool same_construction = false;
  for (const Known& construction : known(candidate.qubit_count)) {
    if (stop_flag::stopped(stop)) return cancelled;
    const auto read = qasm::parse_lines_with(construction.text, construction.inputs);
    if (!read.ok()) continue;
    const qasm::Program& program = read->first;
    ++compared;
    const double d = distance(candidate.ops, program.ops);
    nearest.offer(construction.name, d);
    // The construction already counts towards compared and nearest here; a candidate with steps
    // forgoes only the equality check.
    if (candidate.steps || program.qubit_count != candidate.qubit_count) continue;
    const Json verdict = construction.prepares
                             ? equiv::same_state(candidate, program, equiv::kUnbounded, stop)
                             : equiv::equivalent_programs(candidate, program, equiv::kUnbounded, stop);
    // The flag is read again before the verdict is used, so that a proof cut short is not taken
    // for a finished one.
    if (stop_flag::stopped(stop)) return cancelled;
    const Json& how = json::member_or_null(verdict, "how");
    // A verdict resting only on random test states proves nothing.
    if (json::string_member(verdict, "verdict") != "equivalent" || (how.is_string() && how == "random")) continue;
    // The unrounded distance decides: 0.4996 is shown as 0.5 and still counts as the same
    // construction.
    same_construction = same_construction || d < 0.5;
    Json match = Json::object();
    match["name"] = construction.name;
    set_route(match, d < 0.5 ? kSameConstruction : kDifferentRoute);
    match["distance"] = rounded(d);
    match["how"] = how;
    match["prepares"] = construction.prepares;
    rediscovers.push_back(std::move(match));
  }
  // This waits for the finished list, because the close match may come after one already labelled
  // a different route.
  if (same_construction) {
    for (Json& match : rediscovers) {
      if (json::string_member(match, "route_code") == kDifferentRoute.code) set_route(match, kAnotherConstruction);
    }
  }
  // References are read with the candidate's inputs and never enter rediscovers. One that does not
  // read is skipped uncounted, and on a tie a known construction stays nearest because it was
  // offered first.
  for (const auto& [name, source] : against) {
    if (stop_flag::stopped(stop)) return cancelled;
    const auto read = qasm::parse_lines_with(source, inputs);
    if (!read.ok()) continue;
    ++compared;
    nearest.offer(name, distance(candidate.ops, read->first.ops));
  }
  Json out = Json::object();
  out["ok"] = true;
  out["qubits"] = candidate.qubit_count;
  out["compared"] = compared;
  // With nothing compared, nearest and novelty are null; 0 would mean a program with the same bag
  // of tokens.
  out["nearest"] = nearest.held ? Json{{"name", nearest.held->first}, {"distance", rounded(nearest.held->second)}}
                                : Json();
  out["novelty"] = nearest.held ? Json(rounded(nearest.held->second)) : Json();
  out["rediscovers"] = std::move(rediscovers);
  if (reference) {
    const auto read = qasm::parse_lines_with(*reference, inputs);
    // The key is absent when there is no readable reference; an empty array means that no
    // unweighed measure is cheaper.
    if (read.ok()) out["unasked"] = unasked(candidate, read->first, weighed);
  }
  // For a candidate wider than 12 qubits with no references, this is the only point where the flag
  // is read.
  if (stop_flag::stopped(stop)) return cancelled;
  return out;
}

}  // namespace kiv_zuverur::engine::novelty
