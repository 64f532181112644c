/*
 * Turns a program into one line of English text. `describe` lays the program out as the picture
 * would be, states its size from the counts, and then takes one of two paths: a program with steps
 * is told in running order, each step led by its condition, and any other is told column by column
 * from the layout's JSON. Both paths take their gate phrases from `gate`, which fills the holes in
 * the gate table's wording. Past a fixed number of columns or steps the text only counts what is
 * left.
 */
#include "engine/views/describe.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/draw/angle.hpp"
#include "engine/draw/layout.hpp"
#include "engine/draw/reach.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::describe {

namespace {

using qasm::Kind;

// Zero takes the plural as well: "0 gates", "1 gate", "2 gates".
std::string told_plural(std::uint64_t count) { return count == 1 ? "" : "s"; }

std::string told_number(std::uint64_t n) { return std::to_string(n); }

// The bit comes as text because the layout holds it inside a cell's label, while a step holds it
// as a number and has it converted first.
std::string told_measure(std::uint32_t qubit, std::string_view bit) {
  return "measure qubit " + told_number(qubit) + " into bit " + std::string(bit);
}

std::string told_reset(std::uint32_t qubit) { return "reset qubit " + told_number(qubit) + " to 0"; }

// One item of a layout column, from its JSON: a gate by its op, else its
// first cell tells a measurement ("M" and the bit) or a reset.
std::string item_phrase(const qasm::Program& program, const json::Json& item) {
  const json::Json& op = item["op"];
  if (op.is_number_unsigned()) {
    const qasm::Op& gate_op = program.ops.at(op.get<std::size_t>());
    return gate(gate_op.kind, gate_op.qubits, gate_op.params);
  }
  const json::Json& cell = item["cells"].at(0);
  // A cell is a pair of qubit and label. With [1, "M0"] the qubit is 1 and the text after the "M"
  // is the bit, giving "measure qubit 1 into bit 0".
  const auto qubit = cell.at(0).get<std::uint32_t>();
  const std::string text = cell.at(1).get<std::string>();
  if (text.starts_with("M")) return told_measure(qubit, std::string_view(text).substr(1));
  return told_reset(qubit);
}

std::string told_by_columns(const qasm::Program& program, const json::Json& columns) {
  std::string out;
  // Caps the loop, not the count: with 401 columns, 400 are told and the sentence after them
  // counts 1 more.
  const std::size_t told = std::min(columns.size(), kMostColumnsTold);
  for (std::size_t c = 0; c < told; ++c) {
    std::string phrases;
    for (const json::Json& item : columns[c]) {
      if (!phrases.empty()) phrases += "; ";
      phrases += item_phrase(program, item);
    }
    out += " Column " + told_number(c + 1) + ": " + phrases + ".";
  }
  if (columns.size() > kMostColumnsTold) out += " And " + told_number(columns.size() - kMostColumnsTold) + " more columns.";
  return out;
}

// Every step's condition text: the whole condition it runs under, in the
// legend's words; none for a step that runs whatever the bits.
std::vector<std::optional<std::string>> step_conditions(const qasm::Program& program) {
  // `steps` is optional and is read here without a check, so callers must come only with a program
  // that has them, as `describe` does.
  const std::vector<qasm::Instr>& steps = *program.steps;
  draw::Reach reach(steps);
  std::vector<std::optional<std::string>> texts(steps.size());
  // Steps under the same condition share its text, so the wording is built once for each distinct
  // condition rather than for each step.
  std::unordered_map<draw::Reach::Cond, std::string> written;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const draw::Reach::Cond cond = reach.at(i);
    // Branches and jumps get no text since they are never told themselves. Their slots stay empty,
    // which keeps the result's indexes equal to the step indexes.
    const bool told = !std::holds_alternative<qasm::instr::Branch>(steps[i]) &&
                      !std::holds_alternative<qasm::instr::Jump>(steps[i]);
    if (!told || cond == draw::Reach::kAlways) continue;
    auto it = written.find(cond);
    if (it == written.end()) it = written.emplace(cond, reach.words(cond)).first;
    texts[i] = it->second;
  }
  return texts;
}

std::string told_by_steps(const qasm::Program& program) {
  const std::vector<qasm::Instr>& steps = *program.steps;
  const auto conditions = step_conditions(program);
  std::string phrases;
  std::size_t count = 0;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    std::string phrase;
    if (const auto* g = std::get_if<qasm::instr::Gate>(&steps[s])) {
      const qasm::Op& op = program.ops.at(g->op);
      phrase = gate(op.kind, op.qubits, op.params);
    } else if (const auto* m = std::get_if<qasm::instr::Measure>(&steps[s])) {
      phrase = told_measure(m->qubit, told_number(m->bit));
    } else if (const auto* r = std::get_if<qasm::instr::Reset>(&steps[s])) {
      phrase = told_reset(r->qubit);
    } else {
      continue;  // branches and jumps are told through the conditions they set
    }
    // Counting goes on past the limit so that the closing sentence can say how many were left out.
    // Only steps that have a phrase count, so branches and jumps do not use up the limit.
    if (++count > kMostStepsTold) continue;
    if (count > 1) phrases += "; ";
    if (conditions[s]) phrases += *conditions[s] + ", ";
    phrases += phrase;
  }
  std::string out = " It measures in the middle, so it is read in the order it runs: " + phrases + ".";
  if (count > kMostStepsTold) out += " And " + told_number(count - kMostStepsTold) + " more steps.";
  return out;
}

}  // namespace

// The leading space belongs to the result, so wording can place it straight after a word, and a
// gate without parameters leaves no gap.
std::string params(std::span<const double> values) {
  if (values.empty()) return "";
  std::string out = " by ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ", ";
    out += draw::angle(values[i]);
  }
  return out;
}

std::string qubits(std::span<const std::uint32_t> list) {
  if (list.empty()) return "";
  if (list.size() == 1) return "qubit " + told_number(list[0]);
  std::string head;
  // Joins all but the last with commas: for 0, 1, 2 the head is "0, 1" and the return adds " and
  // 2". Writing the bound as i + 1 avoids subtracting from the unsigned size.
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    if (i != 0) head += ", ";
    head += told_number(list[i]);
  }
  return "qubits " + head + " and " + told_number(list.back());
}

std::string condition(const qasm::instr::Branch& branch) { return draw::condition(branch); }

std::string gate(Kind kind, std::span<const std::uint32_t> on, std::span<const double> values) {
  // Guards the numbered holes: a gate with fewer qubits than its wording names is reported as an
  // internal fault instead of being read past the end.
  const auto q = [&on](std::size_t i) {
    if (i >= on.size()) internal_fault("a gate names fewer qubits than its kind needs");
    return told_number(on[i]);
  };
  const std::string p = params(values);
  const std::string all = qubits(on);
  // The record's words with {p}, {all} and the qubit places {0} {1} {2} filled in.
  const std::string_view words = qasm::gate_record(kind).description;
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != '{') {
      out += words[i];
      continue;
    }
    // The table's wording must close each brace, and a hole holds "p", "all" or a single digit,
    // which is turned into a qubit place by subtracting '0'.
    const std::size_t close = words.find('}', i);
    const std::string_view hole = words.substr(i + 1, close - i - 1);
    if (hole == "p") out += p;
    else if (hole == "all") out += all;
    else out += q(static_cast<std::size_t>(hole[0] - '0'));
    // Leaves i on the closing brace, and the loop's own step then moves past it.
    i = close;
  }
  return out;
}

std::string describe(const qasm::Program& program) {
  // The layout is needed on both paths, since the opening sentence gives the number of columns
  // even when the steps are told. `columns` refers into it, so it has to live until the end.
  const json::Json laid = draw::layout(program);
  const json::Json& columns = laid["columns"];
  const std::uint64_t n = program.qubit_count;
  const std::uint64_t bits = program.bit_count;
  const std::uint64_t gates = program.ops.size();
  std::string out = "A circuit on " + told_number(n) + " qubit" + told_plural(n);
  // A program without classical bits does not mention them, while zero gates are still stated.
  if (bits != 0) out += " and " + told_number(bits) + " classical bit" + told_plural(bits);
  out += ", " + told_number(gates) + " gate" + told_plural(gates) + ", drawn in " + told_number(columns.size()) + " column" +
         told_plural(columns.size()) + ", read left to right.";
  out += program.steps ? told_by_steps(program) : told_by_columns(program, columns);
  return out;
}

}  // namespace kiv_zuverur::engine::describe
