// The OpenQASM 3 text that the QIR and jeff readers produce: a small circuit
// of statements (gates with modifiers, measurements, resets and `if` blocks
// on conditions over measured bits), written out for the ordinary reader.
// Everything here is a pure function of its arguments.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kiv_zuverur::engine::formats::emit {

// A condition on measured bits: a constant, a bit of `c` (true when it was
// measured 1), a negation, a conjunction or a disjunction. Trees own their
// children and copy deeply. The builders `not_`, `and_`, `or_` and `xor_`
// fold constants and double negations; the plain node makers do not.
class Cond {
 public:
  enum class Kind : std::uint8_t { Const, Bit, Not, And, Or };

  static Cond constant(bool value);
  static Cond bit(std::uint32_t index);
  static Cond not_node(Cond inner);
  static Cond and_node(Cond left, Cond right);
  static Cond or_node(Cond left, Cond right);

  static Cond not_(Cond x);
  static Cond and_(Cond a, Cond b);
  static Cond or_(Cond a, Cond b);
  // (a && !b) || (!a && b), each operand used twice.
  static Cond xor_(Cond a, Cond b);

  Kind kind() const { return kind_; }
  bool is_const(bool value) const { return kind_ == Kind::Const && value_ == value; }
  bool value() const { return value_; }        // of a Const
  std::uint32_t index() const { return index_; }  // of a Bit
  // The operand of a Not, the left and right operands of an And or Or.
  const Cond& inner() const { return children_[0]; }
  const Cond& left() const { return children_[0]; }
  const Cond& right() const { return children_[1]; }

  // Appends "true", "c[3]", "!(…)" or a flattened "(a && b && c)".
  void text(std::string& out) const;
  // On an And or Or: the operands of its chain of the same operator, left to
  // right. On any other node: the node itself.
  void flat(std::vector<const Cond*>& out) const;
  // Every node counts 1.
  std::size_t size() const;
  // Const and Bit 0; Not 1 more than its operand; a flattened chain 1 more
  // than its deepest operand.
  std::size_t depth() const;

  bool operator==(const Cond&) const = default;

 private:
  Cond(Kind kind, bool value, std::uint32_t index, std::vector<Cond> children);

  Kind kind_ = Kind::Const;
  bool value_ = false;
  std::uint32_t index_ = 0;
  std::vector<Cond> children_;
};

inline constexpr std::size_t kMostCondNodes = 1024;
inline constexpr std::size_t kMostCondDepth = 30;

// A condition the readers take: at most 1024 nodes and depth at most 30.
bool cond_fits(const Cond& cond);

struct Stmt {
  // `name` is a gate name from a static table, written as held. A `pow` of 0
  // or 1 writes no power.
  struct Gate {
    std::string_view name;
    std::vector<double> params;
    std::vector<std::uint32_t> controls;
    std::vector<std::uint32_t> targets;
    std::uint32_t pow = 1;
    bool inv = false;
  };
  struct Measure {
    std::uint32_t qubit = 0;
    std::uint32_t bit = 0;
  };
  struct Reset {
    std::uint32_t qubit = 0;
  };
  // An empty `else_stmts` writes no else block.
  struct If {
    Cond cond;
    std::vector<Stmt> then_stmts;
    std::vector<Stmt> else_stmts;
  };

  Stmt(Gate gate) : node(std::move(gate)) {}
  Stmt(Measure measure) : node(measure) {}
  Stmt(Reset reset) : node(reset) {}
  Stmt(If branch) : node(std::move(branch)) {}

  std::variant<Gate, Measure, Reset, If> node;
};

// Appends the statements, each line indented by two blanks per level of
// `depth`.
void write_body(std::string& out, std::span<const Stmt> stmts, unsigned depth);

struct Circuit {
  std::vector<Stmt> stmts;
  std::uint32_t qubits = 0;  // the size of register `q`
  std::uint32_t bits = 0;    // the size of register `c`; none declared at 0

  // The header's lines as comments, the version and include lines, the
  // registers and the statements.
  std::string to_qasm(std::string_view header) const;
};

}  // namespace kiv_zuverur::engine::formats::emit
