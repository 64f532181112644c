#include "engine/checks/critique.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <span>

#include "engine/checks/equiv.hpp"
#include "engine/rewrite/budget.hpp"

#include "lower/clifford.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"
#include "saturating.hpp"

namespace kiv_zuverur::engine::critique {

namespace {

using json::Json;

// The reference error rates and the chances of no error they leave; each
// chance is written as its own literal so that the model's powers are of
// exactly 0.999, 0.995 and 0.99.
constexpr double kOneQubitRate = 0.001;
constexpr double kTwoQubitRate = 0.005;
constexpr double kReadoutRate = 0.01;
constexpr double kOneQubitKept = 0.999;
constexpr double kTwoQubitKept = 0.995;
constexpr double kReadoutKept = 0.99;
// A three-qubit gate weighs as this many two-qubit gates in the model.
constexpr double kThreeQubitWeight = 6.0;

// The largest level any op reaches when each op sits one above the highest
// of its qubits; ops `counted` says no to take no part.
template <class Counted>
std::uint64_t layered_depth(const qasm::Program& program, Counted counted) {
  std::vector<std::uint64_t> level(program.qubit_count, 0);
  std::uint64_t deepest = 0;
  for (const qasm::Op& op : program.ops) {
    if (!counted(op)) continue;
    std::uint64_t top = 0;
    for (const std::uint32_t q : op.qubits) top = std::max(top, level[q]);
    for (const std::uint32_t q : op.qubits) level[q] = top + 1;
    deepest = std::max(deepest, top + 1);
  }
  return deepest;
}

// A program made from the text by the fixes of some of its smells.
struct Variant {
  std::string label;
  std::string text;
  std::vector<std::string> changes;  // the smells' messages, in the order applied
};

// Fixes of one pass, pass after pass, stop making a difference well before
// this; the bound keeps a fix that undoes another from cycling.
constexpr int kMostSimplifyingPasses = 8;
// The smells offered each as a variant of its own fix alone.
constexpr std::size_t kMostSingleFixes = 6;

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// The variants made and answered at once hold their texts this many times:
// made, as a candidate's member, and in the answer written out.
constexpr std::uint64_t kTextCopies = 3;

// Every fix taken, pass after pass: each pass finds the smells of the text
// as it stands and takes every fix whose lines no fix of the pass has named
// yet. None when no fix was taken.
std::optional<Variant> every_simplification(std::string_view text, const std::atomic<bool>* stop) {
  Variant variant{"every simplification", std::string(text), {}};
  for (int pass = 0; pass < kMostSimplifyingPasses; ++pass) {
    if (stopped(stop)) break;
    auto read = qasm::parse_lines_with(variant.text, qasm::Inputs{});
    if (!read) break;
    auto found = smells(variant.text, read->first, read->second);
    if (!found) break;
    std::vector<Edit> edits;
    std::set<std::size_t> named;
    for (const Smell& smell : *found) {
      if (!smell.fix) continue;
      const bool clashes =
          std::any_of(smell.fix->begin(), smell.fix->end(), [&](const Edit& e) { return named.count(e.line) > 0; });
      if (clashes) continue;
      for (const Edit& e : *smell.fix) named.insert(e.line);
      edits.insert(edits.end(), smell.fix->begin(), smell.fix->end());
      variant.changes.push_back(smell.message);
    }
    if (edits.empty()) break;
    variant.text = critique::apply(variant.text, edits);
  }
  if (variant.changes.empty()) return std::nullopt;
  return variant;
}

Json critique_failure(std::string_view message) {
  const auto line = line_of(message);
  return Json{{"ok", false}, {"error", message}, {"line", line ? Json(*line) : Json(nullptr)}};
}

}  // namespace

Json measures(const qasm::Program& program) {
  std::uint64_t one = 0, two = 0, three = 0, t_count = 0, non_clifford = 0;
  Json by_gate = Json::object();
  for (const qasm::Op& op : program.ops) {
    const std::string name = gate_name(op.kind);
    by_gate[name] = by_gate.contains(name) ? by_gate[name].get<std::uint64_t>() + 1 : std::uint64_t{1};
    switch (op.qubits.size()) {
      case 1: ++one; break;
      case 2: ++two; break;
      default: ++three; break;
    }
    t_count += qasm::gate_record(op.kind).t_count;
    if (!qasm::Program::lower_clifford(std::span<const qasm::Op>(&op, 1)).ok()) ++non_clifford;
  }
  const std::uint64_t measured = program.pairs.size();
  // The platform's power function, as a model score and not a simulation.
  const double estimate = (std::pow(kOneQubitKept, static_cast<double>(one)) *
                           std::pow(kTwoQubitKept, static_cast<double>(two) +
                                                              kThreeQubitWeight * static_cast<double>(three))) *
                          std::pow(kReadoutKept, static_cast<double>(measured));
  Json answer = Json::object();
  answer["ok"] = true;
  answer["qubits"] = program.qubit_count;
  answer["bits"] = program.bit_count;
  answer["gates"] = program.ops.size();
  answer["one_qubit"] = one;
  answer["two_qubit"] = two;
  answer["three_qubit"] = three;
  answer["t_count"] = t_count;
  answer["non_clifford"] = non_clifford;
  answer["clifford"] = non_clifford == 0;
  answer["depth"] = layered_depth(program, [](const qasm::Op&) { return true; });
  answer["two_qubit_depth"] = layered_depth(program, [](const qasm::Op& op) { return op.qubits.size() >= 2; });
  answer["measured"] = measured;
  answer["dynamic"] = program.steps.has_value();
  answer["by_gate"] = std::move(by_gate);
  answer["fidelity_model"] = Json{
      {"estimate", estimate},
      {"rates", Json{{"one_qubit", kOneQubitRate}, {"two_qubit", kTwoQubitRate}, {"readout", kReadoutRate}}},
      {"note",
       "the product of (1 \u2212 rate) over the gates and the measured qubits at these reference rates, a three-qubit "
       "gate counting as six two-qubit gates: a model of a device, not a run"}};
  return answer;
}

std::string gate_name(qasm::Kind kind) {
  std::string name(qasm::kind_name(kind));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

Json smell_json(const Smell& smell) {
  return Json{{"kind", smell.kind},     {"message", smell.message}, {"lines", smell.lines},
              {"ops", smell.ops},       {"qubits", smell.qubits},   {"fixable", smell.fix.has_value()}};
}

Json critique(std::string_view text) {
  auto read = qasm::parse_lines_with(text, qasm::Inputs{});
  if (!read) return critique_failure(read.error().message);
  const auto& [program, lines] = *read;
  auto found = smells(text, program, lines);
  if (!found) return critique_failure(found.error().message);
  Json document = measures(program);
  Json list = Json::array();
  for (const Smell& smell : *found) list.push_back(smell_json(smell));
  document["smells"] = std::move(list);
  return document;
}

Json variants(std::string_view text) { return variants(text, equiv::kUnbounded, nullptr); }

Json variants(std::string_view text, std::uint64_t memory_bytes, const std::atomic<bool>* stop) {
  const Json cancelled{{"ok", false}, {"error", "cancelled"}};
  auto read = qasm::parse_lines_with(text, qasm::Inputs{});
  if (!read) return Json{{"ok", false}, {"error", read.error().message}};
  const auto& [program, lines] = *read;
  using rewrite::add_bytes;
  using rewrite::times_bytes;
  const std::uint64_t held =
      add_bytes(add_bytes(smells_bound(program), times_bytes(2, rewrite::ops_bytes(program.ops))),
                times_bytes((kMostSingleFixes + 1) * kTextCopies, text.size()));
  if (held > memory_bytes) {
    return Json{{"ok", false},
                {"error", rewrite::over_memory("variants", "making the variants of this program", held, memory_bytes)
                              .message}};
  }
  auto found = smells(text, program, lines);
  if (!found) return Json{{"ok", false}, {"error", found.error().message}};
  std::vector<Variant> made;
  if (auto every = every_simplification(text, stop)) made.push_back(std::move(*every));
  if (stopped(stop)) return cancelled;
  std::size_t singles = 0;
  for (const Smell& smell : *found) {
    if (!smell.fix || singles == kMostSingleFixes) continue;
    ++singles;
    made.push_back({"only: " + smell.message, critique::apply(text, *smell.fix), {smell.message}});
  }
  Json candidates = Json::array();
  std::vector<std::string_view> texts;
  for (const Variant& variant : made) {
    if (stopped(stop)) return cancelled;
    // The earlier of two variants with one text stands; none is read twice.
    if (std::find(texts.begin(), texts.end(), variant.text) != texts.end()) continue;
    texts.push_back(variant.text);
    auto variant_read = qasm::parse_lines_with(variant.text, qasm::Inputs{});
    if (!variant_read) continue;
    Json verdict = equiv::equivalent_programs(program, variant_read->first, memory_bytes - held, stop);
    if (stopped(stop)) return cancelled;
    if (json::string_member(verdict, "verdict") == "different") continue;
    Json candidate = Json::object();
    candidate["label"] = variant.label;
    candidate["qasm"] = variant.text;
    candidate["changes"] = variant.changes;
    candidate["measures"] = measures(variant_read->first);
    candidate["equivalence"] = std::move(verdict);
    candidates.push_back(std::move(candidate));
  }
  Json out = Json::object();
  out["ok"] = true;
  out["base"] = measures(program);
  out["candidates"] = std::move(candidates);
  return out;
}

std::uint64_t variants_work(std::string_view text) {
  const auto read = qasm::parse_lines_with(text, qasm::Inputs{});
  if (!read) return 0;
  const auto& [program, lines] = *read;
  const auto found = smells(text, program, lines);
  if (!found) return 0;
  const auto fixes = static_cast<std::uint64_t>(
      std::count_if(found->begin(), found->end(), [](const Smell& smell) { return smell.fix.has_value(); }));
  if (fixes == 0) return 0;
  // Every fix taken together, and each of the first fixes alone.
  const std::uint64_t made = 1 + std::min<std::uint64_t>(fixes, kMostSingleFixes);
  // Reading a step and looking for its smells, about a microsecond each time.
  constexpr std::uint64_t kStepWork = 1'000;
  const std::uint64_t readings = kMostSimplifyingPasses + made;
  const std::uint64_t steps = program.ops.size() + program.pairs.size();
  return saturating_add(saturating_times(steps, readings * kStepWork),
                        saturating_times(made, equiv::ladder_work(program, program)));
}

std::optional<std::uint64_t> line_of(std::string_view message) {
  constexpr std::string_view kPrefix = "line ";
  if (message.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view number = message.substr(kPrefix.size());
  number = number.substr(0, number.find(':'));
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  if (number.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace kiv_zuverur::engine::critique
