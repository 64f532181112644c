// The circuit layout every picture of a program is drawn from: each gate,
// measurement and reset becomes an item of cells (a qubit and the text drawn
// on its wire), items are packed into the leftmost column where their wires
// are free, and steps that run under a condition on measured bits carry a
// mark "?k" that points into a legend of condition texts.
#pragma once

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

// The cells of one gate, op absent. A gate held whole under extra controls
// draws a control on each extra qubit before its kind's own cells.
Item gate(const qasm::Op& op);

// The program's items packed into columns, with the legend of conditions.
Columns columns(const qasm::Program& program);

// {"qubits", "columns": [[{"cells", "joined", "op"}]], "legend"}.
json::Json layout(const qasm::Program& program);

}  // namespace kiv_zuverur::engine::draw
