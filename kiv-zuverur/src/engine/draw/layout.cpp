#include "engine/draw/layout.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/draw/angle.hpp"
#include "engine/draw/reach.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::draw {

namespace {

constexpr std::string_view kControlGlyph = qasm::kControlLabel;

// Every parameter through `angle`, joined by a bare comma: U(π/2,0,π).
std::string parameter_text(const qasm::Op& op) {
  std::string out;
  for (std::size_t i = 0; i < op.params.size(); ++i) {
    if (i != 0) out += ',';
    out += angle(op.params[i]);
  }
  return out;
}

// The texts on the kind's own qubits (its arity of them), in qubit order.
std::vector<std::string> kind_cell_texts(qasm::Kind kind, const std::string& params) {
  const qasm::GateRecord& record = qasm::gate_record(kind);
  std::vector<std::string> out;
  out.reserve(record.arity);
  for (std::size_t i = 0; i < record.arity; ++i) {
    std::string cell(record.labels[i]);
    if ((record.labels_take_params >> i) & 1u) cell += "(" + params + ")";
    out.push_back(std::move(cell));
  }
  return out;
}

// A branch drawn in the plain form: it runs under no other condition, its
// body holds only drawn steps that run under its test alone (and the jump
// that closes the body when it has an else part), and its else part only
// drawn steps that run when its test fails. Such a branch gets its legend
// entries where it stands, even with an empty body, and its else part is
// written "else of ?k".
bool plain_branch(const qasm::Program& program, Reach& reach, const Condition& c) {
  const std::vector<qasm::Instr>& steps = *program.steps;
  if (reach.at(c.branch) != Reach::kAlways) return false;
  const auto drawn_under = [&](std::pair<std::size_t, std::size_t> range, Reach::Cond cond,
                                std::optional<std::size_t> closing_jump) {
    for (std::size_t i = range.first; i < range.second; ++i) {
      if (i == closing_jump) continue;
      const bool drawn = std::holds_alternative<qasm::instr::Gate>(steps[i]) ||
                         std::holds_alternative<qasm::instr::Measure>(steps[i]) ||
                         std::holds_alternative<qasm::instr::Reset>(steps[i]);
      if (!drawn || reach.at(i) != cond) return false;
    }
    return true;
  };
  const Reach::Cond test = reach.test(c.branch);
  if (!c.otherwise) return drawn_under(c.body, test, std::nullopt);
  return drawn_under(c.body, test, c.otherwise->first - 1) &&
         drawn_under(*c.otherwise, reach.opposite(test), std::nullopt);
}

// The legend of a step list and each step's mark (0: none, else a legend
// number counted from 1). Every drawn step that runs under a condition
// points at the one entry that holds its whole condition; steps under the
// same condition share it. An entry is written when first needed, as
// "else of ?k" when it is the opposite of entry k, and a plain branch
// writes its entries where it stands.
std::vector<std::size_t> condition_marks(const qasm::Program& program, std::vector<std::string>& legend) {
  const std::vector<qasm::Instr>& steps = *program.steps;
  Reach reach(steps);
  std::vector<std::size_t> marks(steps.size(), 0);
  std::unordered_map<Reach::Cond, std::size_t> entry_of;
  const auto add = [&](Reach::Cond cond, std::string text) {
    legend.push_back(std::move(text));
    entry_of.emplace(cond, legend.size());
    return legend.size();
  };
  const auto entry = [&](Reach::Cond cond) {
    if (const auto it = entry_of.find(cond); it != entry_of.end()) return it->second;
    if (const auto it = entry_of.find(reach.opposite(cond)); it != entry_of.end()) {
      return add(cond, "else of ?" + std::to_string(it->second));
    }
    return add(cond, reach.words(cond));
  };
  const std::vector<Condition> branches = conditions(program);
  std::size_t next_branch = 0;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (next_branch < branches.size() && branches[next_branch].branch == s) {
      const Condition& c = branches[next_branch++];
      if (plain_branch(program, reach, c)) {
        const Reach::Cond test = reach.test(c.branch);
        const std::size_t k = add(test, condition(std::get<qasm::instr::Branch>(steps[s])));
        if (c.otherwise) add(reach.opposite(test), "else of ?" + std::to_string(k));
      }
      continue;
    }
    if (std::holds_alternative<qasm::instr::Jump>(steps[s]) || reach.at(s) == Reach::kAlways) continue;
    marks[s] = entry(reach.at(s));
  }
  return marks;
}

Item measure_item(std::uint32_t qubit, std::uint32_t bit) {
  return Item{std::nullopt, {{qubit, "M" + std::to_string(bit)}}, false};
}

Item gate_item(const qasm::Program& program, std::size_t index) {
  if (index >= program.ops.size()) internal_fault("a gate step names an op past the program's ops");
  Item item = gate(program.ops[index]);
  item.op = index;
  return item;
}

// Walks the program's drawn steps in drawing order: `visit(qubits, joined,
// make)` for each, with the wires it is drawn on, whether it is one
// operation across them, and `make()` giving its item, condition mark
// included, for a visitor that keeps it. Stops, answering false, once
// `visit` answers false.
template <typename Visit>
bool walk_items(const qasm::Program& program, std::vector<std::string>& legend, Visit visit) {
  const auto gate_wires = [&](std::size_t index) -> const std::vector<std::uint32_t>& {
    if (index >= program.ops.size()) internal_fault("a gate step names an op past the program's ops");
    return program.ops[index].qubits;
  };
  if (!program.steps) {
    for (std::size_t i = 0; i < program.ops.size(); ++i) {
      const std::vector<std::uint32_t>& wires = gate_wires(i);
      if (!visit(std::span(wires), wires.size() > 1, [&] { return gate_item(program, i); })) return false;
    }
    for (const auto& [qubit, bit] : program.pairs) {
      const std::uint32_t wire = qubit;
      if (!visit(std::span(&wire, 1), false, [&, bit = bit] { return measure_item(wire, bit); })) return false;
    }
    return true;
  }
  const std::vector<qasm::Instr>& steps = *program.steps;
  const std::vector<std::size_t> marks = condition_marks(program, legend);
  const auto marked = [&](Item item, std::size_t s) {
    if (marks[s] != 0) {
      const std::string mark = "?" + std::to_string(marks[s]);
      for (auto& cell : item.cells) cell.second += mark;
    }
    return item;
  };
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const qasm::Instr& step = steps[s];
    bool going = true;
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      const std::vector<std::uint32_t>& wires = gate_wires(g->op);
      going = visit(std::span(wires), wires.size() > 1, [&] { return marked(gate_item(program, g->op), s); });
    } else if (const auto* m = std::get_if<qasm::instr::Measure>(&step)) {
      going = visit(std::span(&m->qubit, 1), false, [&] { return marked(measure_item(m->qubit, m->bit), s); });
    } else if (const auto* r = std::get_if<qasm::instr::Reset>(&step)) {
      going = visit(std::span(&r->qubit, 1), false, [&] {
        return marked(Item{std::nullopt, {{r->qubit, "|0⟩"}}, false}, s);
      });
    }  // branches and jumps draw nothing
    if (!going) return false;
  }
  return true;
}

// Places items one after another in the leftmost column right of everything
// already on the wires of their span; a joined item reserves the wires
// between its cells.
class Packer {
 public:
  explicit Packer(std::uint32_t qubit_count) : next_free_(qubit_count, 0) {}

  std::uint64_t place(std::span<const std::uint32_t> wires, bool joined) {
    if (wires.empty()) internal_fault("a drawn item without cells");
    std::uint32_t low = wires.front();
    std::uint32_t high = low;
    for (const std::uint32_t q : wires) {
      if (q >= next_free_.size()) internal_fault("a drawn cell on a qubit past the program's qubits");
      low = std::min(low, q);
      high = std::max(high, q);
    }
    std::uint64_t column = 0;
    if (joined) {
      for (std::uint32_t q = low; q <= high; ++q) column = std::max(column, next_free_[q]);
      for (std::uint32_t q = low; q <= high; ++q) next_free_[q] = column + 1;
    } else {
      for (const std::uint32_t q : wires) column = std::max(column, next_free_[q]);
      for (const std::uint32_t q : wires) next_free_[q] = column + 1;
    }
    columns_ = std::max(columns_, column + 1);
    return column;
  }
  std::uint64_t columns() const { return columns_; }

 private:
  std::vector<std::uint64_t> next_free_;
  std::uint64_t columns_ = 0;
};

// Steps walked between two looks at a stop flag.
constexpr std::size_t kStepsBetweenLooks = 4096;

json::Json columns_json(const std::vector<Column>& columns) {
  json::Json out = json::Json::array();
  for (const Column& column : columns) {
    json::Json items = json::Json::array();
    for (const Item& item : column) {
      json::Json cells = json::Json::array();
      for (const auto& [qubit, text] : item.cells) cells.push_back(json::Json::array({qubit, text}));
      json::Json entry = json::Json::object();
      entry["cells"] = std::move(cells);
      entry["joined"] = item.joined;
      entry["op"] = item.op ? json::Json(*item.op) : json::Json(nullptr);
      items.push_back(std::move(entry));
    }
    out.push_back(std::move(items));
  }
  return out;
}

}  // namespace

// "=" when the body runs on equality (flag set), "≠" when it runs on difference.
std::string condition(const qasm::instr::Branch& branch) { return "if " + test_words(branch, true); }

std::vector<Condition> conditions(const qasm::Program& program) {
  std::vector<Condition> out;
  if (!program.steps) return out;
  const std::vector<qasm::Instr>& steps = *program.steps;
  const std::size_t count = steps.size();
  for (std::size_t v = 0; v < count; ++v) {
    const auto* branch = std::get_if<qasm::instr::Branch>(&steps[v]);
    if (branch == nullptr) continue;
    const std::size_t t = branch->target;
    Condition c{v, {v + 1, std::max(v + 1, std::min(t, count))}, std::nullopt};
    // A jump just before the target closes the body; the steps it skips
    // form the else part.
    if (t >= 1 && t - 1 < count && t > v + 1) {
      if (const auto* jump = std::get_if<qasm::instr::Jump>(&steps[t - 1])) {
        c.otherwise = std::pair{t, std::max(t, std::min(jump->target, count))};
      }
    }
    out.push_back(c);
  }
  return out;
}

Item gate(const qasm::Op& op) {
  const std::size_t arity = qasm::kind_arity(op.kind);
  if (op.qubits.size() < arity) internal_fault("a gate names fewer qubits than its kind needs");
  const std::size_t extra = op.qubits.size() - arity;
  const std::vector<std::string> own = kind_cell_texts(op.kind, parameter_text(op));
  Item item;
  item.cells.reserve(op.qubits.size());
  for (std::size_t i = 0; i < extra; ++i) item.cells.emplace_back(op.qubits[i], kControlGlyph);
  for (std::size_t i = 0; i < arity; ++i) item.cells.emplace_back(op.qubits[extra + i], own[i]);
  item.joined = item.cells.size() > 1;
  return item;
}

Columns columns(const qasm::Program& program) {
  Columns out;
  Packer packer(program.qubit_count);
  walk_items(program, out.legend, [&](std::span<const std::uint32_t> wires, bool joined, const auto& make) {
    const std::uint64_t column = packer.place(wires, joined);
    if (column == out.columns.size()) out.columns.emplace_back();
    out.columns[static_cast<std::size_t>(column)].push_back(make());
    return true;
  });
  return out;
}

std::optional<FirstColumns> first_columns(const qasm::Program& program, std::size_t most,
                                          const std::atomic<bool>* stop) {
  FirstColumns out;
  Packer packer(program.qubit_count);
  const bool walked =
      walk_items(program, out.drawn.legend, [&](std::span<const std::uint32_t> wires, bool joined, const auto& make) {
        if (out.item_count % kStepsBetweenLooks == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) {
          return false;
        }
        ++out.item_count;
        const std::uint64_t column = packer.place(wires, joined);
        if (column >= most) return true;
        if (column >= out.drawn.columns.size()) out.drawn.columns.resize(static_cast<std::size_t>(column) + 1);
        out.drawn.columns[static_cast<std::size_t>(column)].push_back(make());
        return true;
      });
  if (!walked) return std::nullopt;
  out.column_count = packer.columns();
  return out;
}

json::Json layout(const qasm::Program& program) {
  const Columns packed = columns(program);
  json::Json out = json::Json::object();
  out["qubits"] = program.qubit_count;
  out["columns"] = columns_json(packed.columns);
  out["legend"] = packed.legend;
  return out;
}

std::optional<json::Json> layout_of_first(const qasm::Program& program, std::size_t most,
                                          const std::atomic<bool>* stop) {
  std::optional<FirstColumns> first = first_columns(program, most, stop);
  if (!first) return std::nullopt;
  json::Json out = json::Json::object();
  out["qubits"] = program.qubit_count;
  out["columns"] = columns_json(first->drawn.columns);
  out["legend"] = first->drawn.legend;
  out["column_count"] = first->column_count;
  out["item_count"] = first->item_count;
  return out;
}

}  // namespace kiv_zuverur::engine::draw
