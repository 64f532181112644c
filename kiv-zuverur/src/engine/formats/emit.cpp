/*
 * Builds conditions over measured bits as trees and writes circuits as OpenQASM 3 text. The
 * `and_`, `or_`, `not_` and `xor_` builders simplify as they join, and `flat` later turns nested
 * pairs of one operator into the list that `text` and `depth` work from, so the grouping inside a
 * chain changes neither. `size` ignores that flattening and counts the tree as held.
 * `Circuit::to_qasm` writes the header, the declarations and then the statements through
 * `write_body`, which calls itself for nested blocks and `Cond::text` for their conditions.
 */
#include "engine/formats/emit.hpp"

#include <algorithm>

#include "text.hpp"

namespace kiv_zuverur::engine::formats::emit {

Cond::Cond(Kind kind, bool value, std::uint32_t index, std::vector<Cond> children)
    : kind_(kind), value_(value), index_(index), children_(std::move(children)) {}

Cond Cond::constant(bool value) { return Cond(Kind::Const, value, 0, {}); }

Cond Cond::bit(std::uint32_t index) { return Cond(Kind::Bit, false, index, {}); }

Cond Cond::not_node(Cond inner) {
  std::vector<Cond> children;
  children.push_back(std::move(inner));
  return Cond(Kind::Not, false, 0, std::move(children));
}

Cond Cond::and_node(Cond left, Cond right) {
  std::vector<Cond> children;
  children.reserve(2);
  children.push_back(std::move(left));
  children.push_back(std::move(right));
  return Cond(Kind::And, false, 0, std::move(children));
}

Cond Cond::or_node(Cond left, Cond right) {
  // Both kinds hold two operands in the same layout, so the node is built as a conjunction and
  // relabelled.
  Cond node = and_node(std::move(left), std::move(right));
  node.kind_ = Kind::Or;
  return node;
}

Cond Cond::not_(Cond x) {
  if (x.kind_ == Kind::Const) return constant(!x.value_);
  // Hands back the operand under the existing negation, so !!c[1] becomes c[1]. Moving it out is
  // harmless to the caller, as `x` is this function's own value.
  if (x.kind_ == Kind::Not) return std::move(x.children_[0]);
  return not_node(std::move(x));
}

Cond Cond::and_(Cond a, Cond b) {
  if (a.is_const(false) || b.is_const(false)) return constant(false);
  if (a.is_const(true)) return b;
  if (b.is_const(true)) return a;
  return and_node(std::move(a), std::move(b));
}

Cond Cond::or_(Cond a, Cond b) {
  if (a.is_const(true) || b.is_const(true)) return constant(true);
  if (a.is_const(false)) return b;
  if (b.is_const(false)) return a;
  return or_node(std::move(a), std::move(b));
}

Cond Cond::xor_(Cond a, Cond b) {
  // This line copies `a` and `b` because the next one moves them out, so the two cannot trade
  // places as written. Where nothing folds, the result has 2·size(a) + 2·size(b) + 5 nodes.
  // Joining plain bits one at a time thus gives 9 nodes for two bits, 25 for three, 1017 for eight
  // and 2041 for nine, which is past `kMostCondNodes`.
  Cond a_not_b = and_(a, not_(b));
  Cond not_a_b = and_(not_(std::move(a)), std::move(b));
  return or_(std::move(a_not_b), std::move(not_a_b));
}

void Cond::flat(std::vector<const Cond*>& out) const {
  if (kind_ != Kind::And && kind_ != Kind::Or) {
    out.push_back(this);
    return;
  }
  // Follows the right operands in a loop and recurses into a left operand of the same kind, which
  // keeps the order. For (a && b) && (c && d) the recursion adds a and b, the loop steps right and
  // adds c, then stops at d, which is added last. The pointers lead into this tree, so they hold
  // only while it stays alive and unchanged.
  const Cond* node = this;
  while (node->kind_ == kind_) {
    const Cond& left = node->children_[0];
    if (left.kind_ == kind_) {
      left.flat(out);
    } else {
      out.push_back(&left);
    }
    node = &node->children_[1];
  }
  out.push_back(node);
}

void Cond::text(std::string& out) const {
  switch (kind_) {
    case Kind::Const:
      out += value_ ? "true" : "false";
      return;
    case Kind::Bit:
      out += "c[" + std::to_string(index_) + "]";
      return;
    case Kind::Not:
      out += "!(";
      children_[0].text(out);
      out += ")";
      return;
    case Kind::And:
    case Kind::Or: {
      std::vector<const Cond*> operands;
      // None of these operands has this node's own operator, so parentheses nest where the
      // operator changes, not once per pair.
      flat(operands);
      const char* joint = kind_ == Kind::And ? " && " : " || ";
      out += "(";
      for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i > 0) out += joint;
        operands[i]->text(out);
      }
      out += ")";
      return;
    }
  }
}

std::size_t Cond::size() const {
  std::size_t n = 1;
  for (const Cond& child : children_) n += child.size();
  return n;
}

std::size_t Cond::depth() const {
  switch (kind_) {
    case Kind::Const:
    case Kind::Bit:
      return 0;
    case Kind::Not:
      return 1 + children_[0].depth();
    case Kind::And:
    case Kind::Or: {
      std::vector<const Cond*> operands;
      flat(operands);
      std::size_t deepest = 0;
      // A chain is one level however many operands it joins: c[0] && c[1] && c[2] has 5 nodes but
      // depth 1.
      for (const Cond* operand : operands) deepest = std::max(deepest, operand->depth());
      return 1 + deepest;
    }
  }
  return 0;
}

// Both limits are inclusive. Size is tested first, so a tree with too many nodes is refused
// without working out its depth.
bool cond_fits(const Cond& cond) { return cond.size() <= kMostCondNodes && cond.depth() <= kMostCondDepth; }

namespace {

// The caller owns `first`, so that controls and targets, added by two calls, form one
// comma-separated list. With no qubits nothing is added, not even the blank after the name.
void append_qubits(std::string& out, const std::vector<std::uint32_t>& qubits, bool& first) {
  for (std::uint32_t q : qubits) {
    out += first ? " " : ", ";
    first = false;
    out += "q[" + std::to_string(q) + "]";
  }
}

void write_gate(std::string& out, const Stmt::Gate& gate) {
  // Modifiers apply from the one nearest the name outwards: power, inverse, controls. `ctrl` takes
  // its qubits from the front of the operands, so the count here must match the controls, and they
  // are written before the targets.
  if (gate.controls.size() == 1) {
    out += "ctrl @ ";
  } else if (gate.controls.size() > 1) {
    out += "ctrl(" + std::to_string(gate.controls.size()) + ") @ ";
  }
  if (gate.inv) out += "inv @ ";
  if (gate.pow > 1) out += "pow(" + std::to_string(gate.pow) + ") @ ";
  out += gate.name;
  if (!gate.params.empty()) {
    out += "(";
    for (std::size_t i = 0; i < gate.params.size(); ++i) {
      if (i > 0) out += ", ";
      out += text::debug(gate.params[i]);
    }
    out += ")";
  }
  bool first = true;
  append_qubits(out, gate.controls, first);
  append_qubits(out, gate.targets, first);
  out += ";\n";
}

}  // namespace

void write_body(std::string& out, std::span<const Stmt> stmts, unsigned depth) {
  const std::string indent(std::size_t{depth} * 2, ' ');
  for (const Stmt& stmt : stmts) {
    out += indent;
    if (const auto* gate = std::get_if<Stmt::Gate>(&stmt.node)) {
      write_gate(out, *gate);
    } else if (const auto* measure = std::get_if<Stmt::Measure>(&stmt.node)) {
      out += "c[" + std::to_string(measure->bit) + "] = measure q[" + std::to_string(measure->qubit) + "];\n";
    } else if (const auto* reset = std::get_if<Stmt::Reset>(&stmt.node)) {
      out += "reset q[" + std::to_string(reset->qubit) + "];\n";
    } else {
      const auto& branch = std::get<Stmt::If>(stmt.node);
      out += "if (";
      branch.cond.text(out);
      out += ") {\n";
      write_body(out, branch.then_stmts, depth + 1);
      // The inner statements ended their own lines, so the closing brace needs this level's indent
      // again.
      out += indent + "}";
      if (!branch.else_stmts.empty()) {
        out += " else {\n";
        write_body(out, branch.else_stmts, depth + 1);
        out += indent + "}";
      }
      out += "\n";
    }
  }
}

std::string Circuit::to_qasm(std::string_view header) const {
  std::string out;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find('\n', start);
    // Worked out before `end` is clamped, so that `next > end` below means a line feed was found.
    // A header ending in a line feed gives no extra empty comment.
    const std::size_t next = end == std::string_view::npos ? header.size() : end + 1;
    if (end == std::string_view::npos) end = header.size();
    std::string_view line = header.substr(start, end - start);
    // For "a\r\nb" the first pass has end 2 and next 3, and "a\r" loses its carriage return; the
    // last line has next equal to end and is kept as it is.
    if (next > end && line.ends_with('\r')) line.remove_suffix(1);
    out += "// ";
    out += line;
    out += "\n";
    start = next;
  }
  out += "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  // The register sizes are written as given. Nothing here compares them with the statements, so
  // the caller must make them cover each index used.
  out += "qubit[" + std::to_string(qubits) + "] q;\n";
  if (bits > 0) out += "bit[" + std::to_string(bits) + "] c;\n";
  write_body(out, stmts, 0);
  return out;
}

}  // namespace kiv_zuverur::engine::formats::emit
