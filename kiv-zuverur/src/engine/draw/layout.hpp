// The circuit layout every picture of a program is drawn from: each gate,
// measurement and reset becomes an item of cells (a qubit and the text drawn
// on its wire), items are packed into the leftmost column where their wires
// are free, and steps that run under a condition on measured bits carry a
// mark "?k" that points into a legend of condition texts, one entry holding
// the whole condition a step runs under.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json.hpp"

namespace kiv_zuverur::qasm {
struct Op;
struct Program;
namespace instr {
struct Branch;
}
}  // namespace kiv_zuverur::qasm

namespace kiv_zuverur::engine::draw {

// One drawable operation.
struct Item {
  std::optional<std::size_t> op;  // the gate's index; none for a measurement or a reset
  // (qubit, text) in the order the operation names its qubits, controls first.
  std::vector<std::pair<std::uint32_t, std::string>> cells;
  bool joined = false;  // one operation across several wires, drawn connected
  bool operator==(const Item&) const = default;
};

using Column = std::vector<Item>;

struct Columns {
  std::vector<Column> columns;
  std::vector<std::string> legend;  // the k-th text (from 1) is what "?k" stands for
};

// A branch's condition as the legend writes it: "if bit {} {} {}" for one
// bit, "if bits ({}) {} {}" for several (the last listed first), with "="
// when the comparison flag is set and "≠" when it is not.
std::string condition(const qasm::instr::Branch& branch);

// What one branch of a step list reaches: its body, the steps after it up to
// its target, and, when the step before the target is a jump, the else part
// from the target up to the jump's target. Ranges are [first, second) and
// end at the step list's end.
struct Condition {
  std::size_t branch = 0;  // the branch's step index
  std::pair<std::size_t, std::size_t> body;
  std::optional<std::pair<std::size_t, std::size_t>> otherwise;
};

// Every branch of the program's step list, in step order; none without one.
std::vector<Condition> conditions(const qasm::Program& program);

// The cells of one gate, op absent. A gate held whole under extra controls
// draws a control on each extra qubit before its kind's own cells.
Item gate(const qasm::Op& op);

// The program's items packed into columns, with the legend of conditions.
Columns columns(const qasm::Program& program);

// The first `most` columns of the program's drawing (those a picture
// draws), with how many columns and items the whole drawing has: the items
// past those columns are placed but never made, so that a loop unrolled
// into millions of gates costs a picture its packing alone. None once `stop`
// is seen set (looked at every few thousand items).
struct FirstColumns {
  Columns drawn;
  std::uint64_t column_count = 0;
  std::uint64_t item_count = 0;
};
std::optional<FirstColumns> first_columns(const qasm::Program& program, std::size_t most,
                                          const std::atomic<bool>* stop = nullptr);

// {"qubits", "columns": [[{"cells", "joined", "op"}]], "legend"}.
json::Json layout(const qasm::Program& program);

// The layout of the first `most` columns, its "columns" those alone, then
// "column_count" and "item_count" of the whole drawing; none once `stop` is
// seen set.
std::optional<json::Json> layout_of_first(const qasm::Program& program, std::size_t most,
                                          const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::draw
