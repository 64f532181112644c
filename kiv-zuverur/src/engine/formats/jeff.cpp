#include "engine/formats/jeff.hpp"

#include <algorithm>

#include "engine/formats/capnp.hpp"
#include "engine/formats/jeff_runner.hpp"
#include "engine/formats/mod.hpp"

namespace kiv_zuverur::engine::formats::jeff {

namespace {

using qasm::diag::Diagnostic;

R<Module> decoded(std::span<const std::uint8_t> bytes, std::uint64_t budget) {
  const auto not_jeff = [](const Error& e) { return Diagnostic("not a jeff module: " + e.message, "Q700"); };
  auto message = capnp::Message::open(bytes, budget);
  if (!message) return not_jeff(message.error());
  auto root = message->root();
  if (!root) return not_jeff(root.error());
  auto module = decode(*root);
  if (!module) return not_jeff(module.error());
  return std::move(module).value();
}

// The entry point's sources as fresh qubits and registers, in order.
R<Values> entry_arguments(Runner& runner, const Func::Defined& entry, std::string_view what) {
  Values arguments;
  for (std::uint32_t source : entry.body.sources) {
    if (source >= entry.values.size()) {
      return Diagnostic(std::string(what) + ": value " + std::to_string(source) + " is outside the function's values",
                        "Q713");
    }
    const Ty& ty = entry.values[source];
    if (ty.kind == Ty::Kind::Qubit) {
      KIV_TRY(const std::uint32_t q, runner.fresh_qubit(what));
      arguments.emplace_back(V::Qubit{q});
    } else if (ty.kind == Ty::Kind::Qureg && ty.length) {
      KIV_TRY(V::Qureg reg, runner.fresh_register(*ty.length, what));
      arguments.emplace_back(std::move(reg));
    } else {
      return Diagnostic(std::string(what) + ": an entry point that takes " + ty.debug() + ", which is not known on reading",
                        "Q714");
    }
  }
  return arguments;
}

// The bits any `if` reads, at any depth.
void bits_read(const Stmts& stmts, std::vector<bool>& read) {
  const auto mark = [&read](const emit::Cond& c, const auto& self) -> void {
    switch (c.kind()) {
      case emit::Cond::Kind::Const: return;
      case emit::Cond::Kind::Bit:
        if (c.index() < read.size()) read[c.index()] = true;
        return;
      case emit::Cond::Kind::Not: self(c.inner(), self); return;
      case emit::Cond::Kind::And:
      case emit::Cond::Kind::Or:
        self(c.left(), self);
        self(c.right(), self);
        return;
    }
  };
  for (const emit::Stmt& stmt : stmts) {
    if (const auto* branch = std::get_if<emit::Stmt::If>(&stmt.node)) {
      mark(branch->cond, mark);
      bits_read(branch->then_stmts, read);
      bits_read(branch->else_stmts, read);
    }
  }
}

// The position of a bit that no condition reads and whose array slot a bit
// measured later took over, directly or through such bits, when that last
// bit has a position: the two measurements then write one bit, as a program
// writes one classical bit twice, rather than the first making a bit of its
// own. None otherwise.
std::optional<std::uint32_t> taken_over(std::uint32_t bit, const std::vector<std::uint32_t>& order,
                                        std::uint32_t positions, const Runner& runner,
                                        const std::vector<bool>& read) {
  if (read[bit]) return std::nullopt;
  std::uint32_t at = bit;
  for (std::size_t hops = 0; hops < order.size(); ++hops) {
    const auto next = runner.overwritten.find(at);
    if (next == runner.overwritten.end() || next->second == Runner::kOverwrittenTwice || next->second <= at ||
        next->second >= order.size()) {
      return std::nullopt;
    }
    at = next->second;
    if (order[at] < positions) return order[at];
  }
  return std::nullopt;
}

// The new number of every measured bit when the entry point returns its bits
// as one-bit integers: the known 0 holds a place without a bit, a bit whose
// slot a returned bit took over shares its place, and the other bits not
// returned follow in measurement order. None when the returned values do not
// name each bit at most once.
std::optional<std::pair<std::vector<std::uint32_t>, std::uint32_t>> returned_order(const Values& targets,
                                                                                   const Runner& runner,
                                                                                   const Stmts& stmts) {
  const std::uint32_t bits = runner.bits;
  std::vector<const IntV*> returned;
  for (const V& value : targets) {
    if (const auto* i = value.as<V::Int>(); i && i->width == 1) returned.push_back(&i->value);
    if (const auto* a = value.as<V::IntArray>(); a && a->width == 1) {
      for (const IntV& item : a->items) returned.push_back(&item);
    }
  }
  if (returned.empty()) return std::nullopt;
  constexpr std::uint32_t kUnplaced = 0xFFFFFFFF;
  std::vector<std::uint32_t> order(bits, kUnplaced);
  for (std::size_t p = 0; p < returned.size(); ++p) {
    const IntV& item = *returned[p];
    if (item.is_known()) {
      if (item.bits() != 0) return std::nullopt;
      continue;
    }
    if (item.cond().kind() != emit::Cond::Kind::Bit) return std::nullopt;
    const std::uint32_t b = item.cond().index();
    if (b >= bits || order[b] != kUnplaced) return std::nullopt;
    order[b] = static_cast<std::uint32_t>(p);
  }
  const auto positions = static_cast<std::uint32_t>(returned.size());
  std::vector<bool> read(bits, false);
  bits_read(stmts, read);
  std::vector<std::uint32_t> shared(bits, kUnplaced);
  for (std::uint32_t b = 0; b < bits; ++b) {
    if (order[b] != kUnplaced) continue;
    if (const auto place = taken_over(b, order, positions, runner, read)) shared[b] = *place;
  }
  auto next = positions;
  for (std::uint32_t b = 0; b < bits; ++b) {
    if (order[b] != kUnplaced) continue;
    order[b] = shared[b] != kUnplaced ? shared[b] : next++;
  }
  return std::pair{std::move(order), next};
}

std::string trimmed_end(std::string s) {
  while (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r'))) s.pop_back();
  return s;
}

}  // namespace

Result<Imported, Diagnostic> read(std::span<const std::uint8_t> bytes, std::size_t most_bytes) {
  if (bytes.size() > most_bytes) {
    return Diagnostic("a module of " + std::to_string(bytes.size()) + " bytes, larger than the " +
                          std::to_string(most_bytes) + " the reader takes",
                      "Q700");
  }
  const std::uint64_t budget = std::max<std::uint64_t>(capnp::kTraversalBudget, most_bytes / 4);
  KIV_TRY(const Module module, decoded(bytes, budget));
  const auto [major, minor, patch] = module.version;
  const std::string version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (major != 0 || (minor != 2 && minor != 3)) {
    return Diagnostic("jeff " + version + ": the reader takes 0.2 and 0.3", "Q701");
  }
  if (module.entry >= module.functions.size()) {
    return Diagnostic("the entry point is function " + std::to_string(module.entry) +
                          ", which the module does not have",
                      "Q700");
  }
  const auto* entry = std::get_if<Func::Defined>(&module.functions[module.entry].second.form);
  if (entry == nullptr) return Diagnostic("the entry point is declared and not defined", "Q706");

  Runner runner(module);
  const std::string entry_name = runner.name(module.entry);
  KIV_CHECK(runner.charge(entry->values.size(), "the entry point's values"));
  Frame frame(entry->values, module.entry);
  KIV_TRY(Values arguments,
          entry_arguments(runner, *entry, "in function `" + entry_name + "`, the entry point's arguments"));
  if (const std::size_t n = entry->body.sources.size(); n > 0) {
    runner.note("Q716", "the entry point takes " + std::to_string(n) + " qubit argument" + (n == 1 ? "" : "s") +
                            ": they are the program's first qubits, from |0⟩, and what it returns is not measured");
  }
  emit::Circuit circuit;
  KIV_TRY(const Values targets, runner.region(frame, entry->body, std::move(arguments), circuit.stmts, 0));
  if (runner.qubits == 0) return Diagnostic("the entry point `" + entry_name + "` uses no qubits", "Q100");

  circuit.qubits = runner.qubits;
  circuit.bits = runner.bits;
  const auto order = returned_order(targets, runner, circuit.stmts);
  if (order) {
    renumber(circuit.stmts, order->first);
    circuit.bits = order->second;
  }

  Imported imported;
  imported.notes = note_list(runner);
  for (Diagnostic& d : collect_notes(runner)) imported.notes.push_back(std::move(d));
  std::string header = "Read from jeff " + version;
  if (!module.tool.empty()) header += trimmed_end(", written by " + module.tool + " " + module.tool_version);
  header += ", entry point `" + entry_name + "`: " +
            (order ? "the bits are those the entry point returns, in its order"
                   : "the bits are in the order the program measures") +
            ".";
  imported.qasm = circuit.to_qasm(header);

  nlohmann::ordered_json& info = imported.info;
  info["format"] = "jeff";
  info["version"] = version;
  info["tool"] = module.tool;
  info["tool_version"] = module.tool_version;
  info["entry_point"] = entry_name;
  info["functions"] = module.functions.size();
  info["qubits"] = circuit.qubits;
  info["bits"] = circuit.bits;
  info["bits_returned"] = order.has_value();
  info["pauli_product_rotations"] = runner.rotations;
  auto custom = nlohmann::ordered_json::object();
  for (const auto& [name, uses] : runner.gate_names) custom[name] = uses;
  info["custom_gates"] = std::move(custom);
  info["arbitrary_angles"] = runner.odd_angles;
  return imported;
}

}  // namespace kiv_zuverur::engine::formats::jeff
