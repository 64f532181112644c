// The check of statements that are not run where they stand: the bodies of
// subroutines and gates when they are defined (called or not), and the
// branches, cases and loop bodies that a condition known on reading skips.
// Nothing is evaluated but constants: each name must stand for what its
// place takes (a gate, qubits, bits, a value that may change), each call must
// be given as many parameters, qubits and arguments as it takes, and each
// statement must be one its place holds, so that a program the language
// refuses is refused at the fault whether or not that code ever runs.
#include <algorithm>

#include "qasm/builtin_gates.hpp"
#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace S = ast::S;

// The kind of a program input. `constant` accepts it beside real constants, and the assignment
// check refuses to write it.
constexpr std::uint8_t kInputKind = 2;
// Given by `argument_sym` to an array argument that is not mutable; an assignment to such a name
// is refused with Q131.
constexpr std::uint8_t kReadonlyKind = 5;

// What a name stands for in code that is checked without running it.
struct Sym {
  enum class Is : std::uint8_t { Qubits, Bits, Value };
  Is is = Is::Value;
  std::uint8_t kind = 0;              // a value's kind byte, as the bindings record it
  std::optional<std::size_t> count;  // of qubits or bits, when known
  bool global_qubits = false;        // a register of the program seen from a subroutine
  bool global = false;               // a name of the program's seen from a subroutine
  bool bit_argument = false;         // a subroutine's bit argument
  bool single = false;               // one qubit or bit, declared without a size
  std::string type_text{};           // a value's type, when known
};

// Translates a binding of the running program into the form the checker uses for its own names, so
// that `find` can answer alike for both. A binding that is neither qubits nor bits must be a
// variable, since `std::get` throws otherwise.
std::optional<Sym> from_binding(const Binding& b) {
  // The length of the list becomes the count, which is what lets `indexed` check a literal index
  // against the register.
  if (const auto* q = std::get_if<Binding::Qubits>(&b.v)) {
    Sym s{Sym::Is::Qubits, 0, q->list->size()};
    s.single = q->single;
    return s;
  }
  if (const auto* bits = std::get_if<Binding::Bits>(&b.v)) {
    Sym s{Sym::Is::Bits, 0, bits->list->size()};
    s.bit_argument = bits->flag != 0;
    s.single = bits->single;
    return s;
  }
  const auto& var = std::get<Binding::Variable>(b.v);
  Sym s{Sym::Is::Value, var.kind, std::nullopt};
  s.type_text = var.ty.name();
  return s;
}

// A literal integer index, when the expression is one.
std::optional<i128> literal_index(const ast::Expr& e) {
  if (const auto* i = std::get_if<E::Int>(&e.kind)) {
    // The bound of 2^100 keeps the value, and its negation below, well inside a signed 128-bit
    // integer. A larger literal counts as not known, and the checks that rely on a known number
    // are skipped.
    if (i->value < (static_cast<unsigned __int128>(1) << 100)) return static_cast<i128>(i->value);
    return std::nullopt;
  }
  // The sign is applied by recursion, so `-3` gives -3 and `--3` gives 3. A name or a sum such as
  // `1 + 1` gives nothing, even if it is constant.
  if (const auto* u = std::get_if<E::Unary>(&e.kind); u && u->op == "-" && u->operand) {
    if (const std::optional<i128> v = literal_index(*u->operand)) return -*v;
  }
  return std::nullopt;
}

// Tells whether an index picks one element. `r[2]` and `r[i]` do, while `r[0:2]` and `r[{0, 1}]`
// pick a register that may be indexed again.
bool plain_index(const E::Index& ix) {
  return ix.items.size() == 1 && !std::holds_alternative<E::Range>(ix.items[0].kind) &&
         !std::holds_alternative<E::Set>(ix.items[0].kind);
}

// Walks a body by the type of its statements and expressions and stops at the first fault.
// `value`, `qubits`, `bits` and `constant` are the four questions asked of an expression, chosen
// by the place it stands in; names are answered by `find`, first from the scopes kept here and
// then from the `Elab`.
class Checker {
 public:
  // Selects the rules that differ by place: `Def` marks the program's names as global, `Gate`
  // knows the gate's own name and forbids `return`, and `Unrun` sees names as the running program
  // does at that point.
  enum class Place : std::uint8_t { Def, Gate, Unrun };

  // The first scope is opened here because `bind` and `declared` use the innermost one, and
  // `back()` on an empty vector is undefined.
  Checker(const Elab& el, Place place) : el_(el), place_(place) { scopes_.emplace_back(); }

  // How many loops enclose the current statement; `break` and `continue` need at least one.
  // `check_unrun` starts it at 1 for code that stands in a loop already running.
  std::size_t loops = 0;
  bool returns_value = false;   // the subroutine declares a result
  bool in_subroutine = false;   // `return` stands inside a subroutine
  std::string self;             // the definition's own name: a subroutine may call itself
  // Read by `def_arity` when the subroutine calls itself, in place of an entry in the table of
  // definitions.
  std::size_t self_arity = 0;

  // Puts the name into the innermost scope and replaces one already there. It refuses nothing, so
  // a declaration must go through `declared` first.
  void bind(const std::string& name, Sym s) { scopes_.back().insert_or_assign(name, std::move(s)); }

  // Opens no scope of its own. A definition's arguments therefore share a scope with its body, and
  // `def f(int a) { int a; }` is refused as declared twice.
  Done body(const ast::Body& b) {
    for (const ast::Stmt& s : b) KIV_CHECK(stmt(s));
    return Unit{};
  }

  // The result is held until the scope is closed, so that a fault in the body does not leave the
  // scope open.
  Done scoped(const ast::Body& b) {
    scopes_.emplace_back();
    Done d = body(b);
    scopes_.pop_back();
    return d;
  }

  // Overload resolution picks the `on` for the statement's type; the whole statement goes along
  // because its location is kept there and not in the kind.
  Done stmt(const ast::Stmt& s) {
    return std::visit([&](const auto& k) -> Done { return on(k, s); }, s.kind);
  }

  // ---- Names.

  std::optional<Sym> find(std::string_view name) const {
    // Searches from the innermost scope outwards, so that a local name hides an outer one. The
    // test before the decrement lets the unsigned index stop at 0 without wrapping.
    for (std::size_t i = scopes_.size(); i-- > 0;) {
      const auto it = scopes_[i].find(name);
      if (it != scopes_[i].end()) return it->second;
    }
    const Binding* b = el_.lookup(name);
    if (!b) return std::nullopt;
    std::optional<Sym> s = from_binding(*b);
    // Marks what comes from the program while a subroutine is checked. Its qubits may not be used
    // there at all, while its variables and bits may be read but not written.
    if (place_ == Place::Def) {
      s->global = true;
      if (s->is == Sym::Is::Qubits) s->global_qubits = true;
    }
    return s;
  }

  // Covers the sources a gate name can come from. Inside a gate's body the gate's own name counts
  // too, with `gate_shape` giving its sizes from `self_shape`.
  bool is_gate(std::string_view name) const {
    return name == "gphase" || el_.gates.contains(name) || builtin(name) || qelib1_gate(name) ||
           el_.opaque_names.contains(name) || el_.calibrated_names.contains(name) ||
           (place_ == Place::Gate && name == self);
  }

  bool is_def(std::string_view name) const {
    return el_.defs.contains(name) || (place_ == Place::Def && name == self);
  }

  // Call this after `is_def` has said yes: the result of the lookup is used without a test for a
  // missing name.
  std::size_t def_arity(std::string_view name) const {
    if (place_ == Place::Def && name == self) return self_arity;
    return el_.defs.find(name)->second->args.size();
  }

  // ---- Expressions that give values.

  Done value(const ast::Expr& e) {
    // Checks an expression used for its value without computing it; the visit hands it to the
    // branch of `value_of` for its kind.
    return std::visit([&](const auto& k) -> Done { return value_of(k, e); }, e.kind);
  }

  // One template serves the expression kinds. `if constexpr` compiles just the branch that
  // matches, so each branch can name members the other kinds do not have.
  template <class K>
  Done value_of(const K& k, const ast::Expr& e) {
    using T = std::decay_t<K>;
    if constexpr (std::is_same_v<T, E::Ident>) {
      return name_value(k.text, e.loc);
    } else if constexpr (std::is_same_v<T, E::Index>) {
      // The base is checked as a value as well, so `q[0]` on a qubit register is refused here
      // through `name_value`.
      KIV_CHECK(value(*k.base));
      for (const ast::Expr& i : k.items) KIV_CHECK(value(i));
      return Unit{};
    } else if constexpr (std::is_same_v<T, E::Unary>) {
      return value(*k.operand);
    } else if constexpr (std::is_same_v<T, E::Binary>) {
      KIV_CHECK(value(*k.left));
      return value(*k.right);
    } else if constexpr (std::is_same_v<T, E::Chain>) {
      KIV_CHECK(value(*k.first));
      for (const auto& [op, operand] : k.rest) KIV_CHECK(value(operand));
      return Unit{};
    } else if constexpr (std::is_same_v<T, E::Call>) {
      return call_value(k, e);
    } else if constexpr (std::is_same_v<T, E::Cast>) {
      KIV_CHECK(type(*k.ty));
      return value(*k.operand);
    } else if constexpr (std::is_same_v<T, E::Measure>) {
      // Declarations, assignments and `return` take out a measurement standing directly on their
      // right before they ask for a value. One that reaches this line sits deeper in an expression
      // or in a place that takes none.
      return el_.fail("Q128", e.loc, "a measurement gives bits: assign it to a bit register (`c = measure q;`)");
    } else if constexpr (std::is_same_v<T, E::Set>) {
      for (const ast::Expr& i : k.items) KIV_CHECK(value(i));
      return Unit{};
    } else if constexpr (std::is_same_v<T, E::Range>) {
      // The three parts of a range may be left out, as in `r[:2]`, so they are tested for presence
      // first.
      if (k.start) KIV_CHECK(value(*k.start));
      if (k.step) KIV_CHECK(value(*k.step));
      if (k.end) KIV_CHECK(value(*k.end));
      return Unit{};
    } else if constexpr (std::is_same_v<T, E::Concat>) {
      KIV_CHECK(value(*k.left));
      return value(*k.right);
    } else {
      // The remaining kinds hold nothing that is looked up here, so they pass.
      return Unit{};
    }
  }

  // Built-in constants and physical qubits pass before the scopes are searched. Bits pass as well
  // as values, because a bit register can be read as one; a qubit register is refused.
  Done name_value(const std::string& name, const ast::Loc& at) {
    if (builtin_constant(name) || is_physical(name)) return Unit{};
    const std::optional<Sym> s = find(name);
    if (!s) return el_.fail("Q102", at, "unknown name " + name);
    if (s->is == Sym::Is::Qubits) return qubits_not_here(name, *s, at, "is qubits, not a value");
    return Unit{};
  }

  // A register of the program used in a subroutine gets the message that tells how to pass it,
  // since saying that it is qubits would not help; the caller's wording serves for the rest.
  Diagnostic qubits_not_here(const std::string& name, const Sym& s, const ast::Loc& at, std::string_view what) const {
    if (s.global_qubits) return global_qubits(name, at);
    return el_.fail("Q110", at, "`" + name + "` " + std::string(what));
  }

  Diagnostic global_qubits(const std::string& name, const ast::Loc& at) const {
    return el_.fail("Q102", at,
                    "`" + name +
                        "` is a qubit register of the program, which a subroutine does not see: pass the qubits it "
                        "acts on as its arguments");
  }

  // The order decides what a name means: subroutines come first, then externs, then built-in
  // functions. Gates are asked about last, just to give a better message than an unknown function.
  Done call_value(const E::Call& c, const ast::Expr& e) {
    const std::string& f = c.name.text;
    if (is_def(f)) {
      const std::size_t n = def_arity(f);
      if (c.args.size() != n) {
        return el_.fail("Q104", e.loc,
                        f + " takes " + std::to_string(n) + " arguments, given " + std::to_string(c.args.size()));
      }
      // Subroutine arguments go through `argument`, which admits qubits; the arguments of externs
      // and built-in functions below go through `value`, which does not.
      for (const ast::Expr& a : c.args) KIV_CHECK(argument(a));
      return distinct_qubit_arguments(f, c.args);
    }
    // An extern's arguments are checked as values, but their number is not compared with anything.
    if (el_.extern_names.contains(f)) {
      for (const ast::Expr& a : c.args) KIV_CHECK(value(a));
      return Unit{};
    }
    if (const std::optional<std::size_t> arity = function_arity(f)) {
      // `sizeof` is the one built-in function with an optional argument: it takes one or two, so
      // the exact comparison below does not serve it.
      if (f == "sizeof") {
        if (c.args.empty() || c.args.size() > 2) return el_.fail("Q104", e.loc, "sizeof takes an array and a dimension");
      } else if (c.args.size() != *arity) {
        return el_.fail("Q104", e.loc,
                        f + " takes " + std::to_string(*arity) + " argument(s), given " + std::to_string(c.args.size()));
      }
      for (const ast::Expr& a : c.args) KIV_CHECK(value(a));
      return Unit{};
    }
    if (is_gate(f)) return el_.fail("Q110", e.loc, f + " is a gate: apply it to qubits, as `" + f + "(…) q;`");
    return el_.fail("Q102", c.name.loc, "unknown function " + f);
  }

  // Two qubit arguments of one call written alike: a call passes each
  // qubit once.
  Done distinct_qubit_arguments(const std::string& f, const std::vector<ast::Expr>& args) const {
    // Holds the qubit arguments as text. The comparison is by spelling: `f(q[0], q[0])` is
    // refused, while `q` and `q[0]` are different texts and pass here.
    std::vector<std::string> seen;
    for (const ast::Expr& a : args) {
      const ast::Expr* root = &a;
      while (const auto* ix = std::get_if<E::Index>(&root->kind)) root = ix->base.get();
      const auto* id = std::get_if<E::Ident>(&root->kind);
      const std::optional<Sym> sym = id ? find(id->text) : std::nullopt;
      // Arguments that are not qubits are left out, since the same variable or literal may well be
      // given twice.
      if (!id || !(is_physical(id->text) || (sym && sym->is == Sym::Is::Qubits))) continue;
      const std::string here = plain_operand(a);
      // An empty text means that the operand has no literal index, as in `q[i]`, so sameness can't
      // be told from the writing.
      if (here.empty()) continue;
      if (std::find(seen.begin(), seen.end(), here) != seen.end()) {
        return el_.fail("Q109", a.loc,
                        "`" + here + "` given twice to " + f + ": a subroutine call passes each qubit once");
      }
      seen.push_back(here);
    }
    return Unit{};
  }

  // A subroutine's argument: a value, or qubits or bits it takes by reference.
  Done argument(const ast::Expr& e) {
    // The name under the indices decides the question: `q[0:1]` is checked as qubits when `q` is,
    // and the rest, bits included, is checked as a value.
    const ast::Expr* root = &e;
    while (const auto* ix = std::get_if<E::Index>(&root->kind)) root = ix->base.get();
    if (const auto* id = std::get_if<E::Ident>(&root->kind)) {
      if (const std::optional<Sym> s = find(id->text); s && s->is == Sym::Is::Qubits) return qubits(e);
    }
    return value(e);
  }

  // ---- Written types: their widths and sizes are constants.

  Done type(const ast::Type& t) {
    return std::visit(
        [&](const auto& k) -> Done {
          using T = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<T, ast::Type::Complex>) {
            if (!k.inner) return Unit{};
            // The parts of a complex number can be floats and nothing else; the fault is placed at
            // the inner type's own location.
            if (!std::holds_alternative<ast::Type::Float>(k.inner->kind)) {
              return el_.complex_parts(k.inner_loc);
            }
            return type(*k.inner);
          } else if constexpr (std::is_same_v<T, ast::Type::Array>) {
            KIV_CHECK(type(*k.element));
            for (const ast::Expr& d : k.dims) KIV_CHECK(constant(d, "a size"));
            // Matches a type that has a `size` member, decided at compile time. A type without a
            // written width passes; a written one must be constant.
            return Unit{};
          } else if constexpr (requires { k.size; }) {
            if (k.size) return constant(*k.size, "a width");
            return Unit{};
          } else {
            return Unit{};
          }
        },
        t.kind);
  }

  // An expression the language takes only as a constant: its names are
  // constants (or the gate's own parameters), its calls built-in functions.
  Done constant(const ast::Expr& e, std::string_view what) {
    // Runs first so that an unknown name is reported as unknown, and not as a name that is no
    // constant.
    KIV_CHECK(value(e));
    std::optional<Diagnostic> fault;
    // The size of an array is known however its elements change.
    std::vector<std::pair<std::size_t, std::size_t>> sized;
    // The spans of the `sizeof` calls are collected in a walk of their own, because the second
    // walk sees one expression at a time and not what encloses it. In `sizeof(a) + n` it then
    // skips `a` and still tests `n`.
    el_.walk(e, [&](const ast::Expr& x) {
      if (const auto* c = std::get_if<E::Call>(&x.kind); c && c->name.text == "sizeof") {
        sized.emplace_back(x.loc.start, x.loc.end);
      }
    });
    auto in_sizeof = [&](const ast::Loc& at) {
      return std::any_of(sized.begin(), sized.end(), [&](const auto& r) { return at.start >= r.first && at.end <= r.second; });
    };
    el_.walk(e, [&](const ast::Expr& x) {
      // The walk goes on after a fault, so later visits return at once and the first fault is the
      // one reported.
      if (fault || in_sizeof(x.loc)) return;
      if (const auto* id = std::get_if<E::Ident>(&x.kind)) {
        if (builtin_constant(id->text)) return;
        // A program's inputs are given before it is read: they stand as
        // constants in what it declares.
        const std::optional<Sym> s = find(id->text);
        // With `int n = 3;` the name has kind 0 and `bit[n]` is refused; with `const int n = 3;`
        // it passes. Gate parameters are bound with the constant kind and pass too, but a loop's
        // variable does not.
        if (s && s->is == Sym::Is::Value && (s->kind == kConstantKind || s->kind == kInputKind)) return;
        fault = not_constant(el_, id->text, x.loc, what);
      } else if (const auto* c = std::get_if<E::Call>(&x.kind)) {
        // A call is constant only if it is to a built-in function, so subroutines and externs are
        // refused here even with constant arguments.
        if (!function_arity(c->name.text)) fault = not_constant(el_, c->name.text, x.loc, what);
      } else if (std::holds_alternative<E::Measure>(x.kind)) {
        fault = not_constant(el_, "a measurement", x.loc, what);
      }
    });
    if (fault) return std::move(*fault);
    return Unit{};
  }

  // ---- Operands.

  Done qubits(const ast::Expr& e) {
    // Accepts a name, an indexed name or a concatenation of these. Physical qubits are taken
    // without a lookup, since they are not declared.
    if (const auto* id = std::get_if<E::Ident>(&e.kind)) {
      if (is_physical(id->text)) return Unit{};
      const std::optional<Sym> s = find(id->text);
      if (!s) {
        return el_.fail("Q102", e.loc,
                        "no qubit register named " + id->text + "; declare it first, e.g. `qubit[2] " + id->text + ";`");
      }
      // Comes before the acceptance at the end: the name does stand for qubits, but of the
      // program, which a subroutine may not touch.
      if (s->global_qubits) return global_qubits(id->text, e.loc);
      if (s->is == Sym::Is::Bits) return el_.fail("Q110", e.loc, "`" + id->text + "` is a bit register, not qubits");
      if (s->is == Sym::Is::Value) return el_.fail("Q110", e.loc, "expected qubits");
      return Unit{};
    }
    if (const auto* ix = std::get_if<E::Index>(&e.kind)) return indexed(*ix, e, Sym::Is::Qubits);
    // Both sides are checked in full, so `a ++ b` fails at the side that is at fault.
    if (const auto* c = std::get_if<E::Concat>(&e.kind)) {
      KIV_CHECK(qubits(*c->left));
      return qubits(*c->right);
    }
    return el_.fail("Q110", e.loc, "expected qubits");
  }

  // The counterpart of `qubits`. A bit register of the program passes here even in a subroutine;
  // writing to it is refused apart, by `not_written_from_here`.
  Done bits(const ast::Expr& e) {
    if (const auto* id = std::get_if<E::Ident>(&e.kind)) {
      const std::optional<Sym> s = find(id->text);
      if (!s) {
        return el_.fail("Q102", e.loc,
                        "no bit register named " + id->text + "; declare it first, e.g. `bit[2] " + id->text + ";`");
      }
      // The message names the type when it came from a binding; variables declared in the checked
      // code carry no type text and are called "a variable".
      if (s->is == Sym::Is::Value) {
        return el_.fail("Q128", e.loc,
                        "`" + id->text + "` is " + (s->type_text.empty() ? std::string("a variable") : s->type_text) +
                            ", not bits: a measurement writes bits, and the reader holds no other value that a "
                            "measurement sets at run time");
      }
      if (s->is == Sym::Is::Qubits) return el_.fail("Q110", e.loc, "`" + id->text + "` is qubits, not bits");
      return Unit{};
    }
    if (const auto* ix = std::get_if<E::Index>(&e.kind)) return indexed(*ix, e, Sym::Is::Bits);
    if (const auto* c = std::get_if<E::Concat>(&e.kind)) {
      KIV_CHECK(bits(*c->left));
      return bits(*c->right);
    }
    return el_.fail("Q110", e.loc, "expected bits");
  }

  // `r[i]`: one qubit or bit is not indexed again, and a constant index lies
  // inside a register whose length is known.
  Done indexed(const E::Index& ix, const ast::Expr& e, Sym::Is want) {
    const ast::Expr& base = *ix.base;
    // `r[0][1]` is refused because `r[0]` is a single element, while `r[0:2][1]` goes on, the
    // range still being a register.
    if (const auto* inner = std::get_if<E::Index>(&base.kind); inner && plain_index(*inner)) {
      return el_.fail("Q110", e.loc,
                      "`" + text_of(base) + "` is one " + (want == Sym::Is::Qubits ? "qubit" : "bit") +
                          "; it has no elements to index");
    }
    if (const auto* b = std::get_if<E::Ident>(&base.kind); b && want == Sym::Is::Qubits && is_physical(b->text)) {
      return el_.physical_indexed(b->text, e.loc);
    }
    // Checking the base first means that an unknown name or a wrong kind is reported before a
    // fault in the index. For nested indices this comes back here through `qubits` or `bits`.
    KIV_CHECK(want == Sym::Is::Qubits ? qubits(base) : bits(base));
    for (const ast::Expr& i : ix.items) KIV_CHECK(value(i));
    const auto* id = std::get_if<E::Ident>(&base.kind);
    // A concatenation, a nested index or several indices give no single declared length to compare
    // with, so the check ends here.
    if (!id || ix.items.size() != 1) return Unit{};
    const std::optional<Sym> s = find(id->text);
    // `qubit q;` declares one qubit, so even `q[0]` is refused, although 0 would lie inside its
    // count of 1.
    if (s && s->single) {
      return el_.fail("Q110", e.loc,
                      "`" + id->text + "` is one " + (want == Sym::Is::Qubits ? "qubit" : "bit") +
                          ", not a register; name it without an index");
    }
    const std::optional<i128> at = literal_index(ix.items[0]);
    if (!s || !s->count || !at) return Unit{};
    // The length is made signed so that negative indices count from the end. For a length of 3, -1
    // becomes 2 and passes, -4 becomes -1 and is refused, and so is 3.
    const auto length = static_cast<i128>(*s->count);
    const i128 p = *at < 0 ? *at + length : *at;
    if (p < 0 || p >= length) {
      return el_.fail("Q107", ix.items[0].loc,
                      id->text + "[" + value::decimal(*at) + "] is outside " + id->text + ", which has " +
                          std::to_string(*s->count));
    }
    return Unit{};
  }

  std::string text_of(const ast::Expr& e) const {
    // The location is tested against the source before it is cut, since a start past the end makes
    // `substr` throw and an end before the start would wrap the length.
    if (e.loc.end > e.loc.start && e.loc.end <= el_.source.size()) {
      return std::string(el_.source.substr(e.loc.start, e.loc.end - e.loc.start));
    }
    return "the operand";
  }

  // ---- Statements.

  Done on(const S::Version&, const ast::Stmt& s) { return el_.fail("Q005", s.loc, std::string(kVersionFirst)); }
  Done on(const S::Include&, const ast::Stmt& s) {
    return el_.fail("Q105", s.loc, "write `include` at the top level, outside `if` blocks, loops and subroutines");
  }
  Done on(const S::Calibration&, const ast::Stmt&) { return Unit{}; }
  Done on(const S::Pragma&, const ast::Stmt&) { return Unit{}; }
  Done on(const S::Qubit&, const ast::Stmt& s) { return top_only("qubit", s.loc); }
  Done on(const S::Gate&, const ast::Stmt& s) { return top_only("gate", s.loc); }
  Done on(const S::Def&, const ast::Stmt& s) { return top_only("def", s.loc); }
  Done on(const S::Opaque&, const ast::Stmt&) { return Unit{}; }
  Done on(const S::Extern&, const ast::Stmt&) { return Unit{}; }
  Done on(const S::End&, const ast::Stmt&) { return Unit{}; }

  Done top_only(std::string_view what, const ast::Loc& at) const {
    return el_.fail("Q105", at,
                    "declare `" + std::string(what) + "` at the top level, outside `if` blocks, loops and subroutines");
  }

  // Must run before `bind`, or the name would be found as its own duplicate. The innermost scope
  // alone is searched, so a block may reuse a name from outside it.
  Done declared(const ast::Name& name, std::string_view what) {
    if (lex::reserved_word(name.text)) {
      return el_.fail("Q106", name.loc,
                      "`" + name.text + "` is a word of the language; give the " + std::string(what) + " another name");
    }
    if (scopes_.back().contains(name.text)) return el_.fail("Q101", name.loc, name.text + " is declared twice");
    return el_.not_a_gate_name(name, what);
  }

  Done on(const S::Declare& d, const ast::Stmt& s) {
    if (d.storage == ast::Storage::Input) return top_only("input", s.loc);
    if (d.storage == ast::Storage::Output) return top_only("output", s.loc);
    if (std::holds_alternative<ast::Type::Array>(d.ty.kind)) return top_only("array", s.loc);
    KIV_CHECK(type(d.ty));
    // A `const bit` is treated as a value: it can stand in a width, and a measurement can't be
    // written to it.
    const bool is_bit = std::holds_alternative<ast::Type::Bit>(d.ty.kind) && d.storage != ast::Storage::Const;
    // The initial value is checked before the name is bound, so in `int x = x;` the right side
    // means an outer `x` and is unknown if there is none.
    if (d.init) {
      if (d.storage == ast::Storage::Const) {
        KIV_CHECK(constant(*d.init, "the value of a `const`"));
      } else if (const auto* m = std::get_if<E::Measure>(&d.init->kind); m && is_bit) {
        KIV_CHECK(qubits(*m->operand));
      } else {
        KIV_CHECK(value(*d.init));
      }
    }
    const bool integer = std::holds_alternative<ast::Type::Int>(d.ty.kind) || std::holds_alternative<ast::Type::Uint>(d.ty.kind);
    KIV_CHECK(declared(d.name, is_bit ? "bit" : integer ? "integer" : "variable"));
    Sym sym{is_bit ? Sym::Is::Bits : Sym::Is::Value,
            static_cast<std::uint8_t>(d.storage == ast::Storage::Const ? kConstantKind : 0), std::nullopt};
    if (is_bit) {
      const auto& b = std::get<ast::Type::Bit>(d.ty.kind);
      // `bit c;` is one bit and can't be indexed. `bit[4] c;` has a count of 4 for the index
      // check, and `bit[n] c;` leaves the count open, since constants are not evaluated here.
      if (!b.size) {
        sym.count = 1;
        sym.single = true;
      } else if (const std::optional<i128> n = literal_index(*b.size); n && *n >= 0) {
        sym.count = static_cast<std::size_t>(*n);
      }
    }
    bind(d.name.text, std::move(sym));
    return Unit{};
  }

  Done on(const S::Alias& a, const ast::Stmt&) {
    // Finds the leftmost name of the value, which tells whether the alias stands for qubits or
    // bits.
    const ast::Expr* root = &a.value;
    while (const auto* ix = std::get_if<E::Index>(&root->kind)) root = ix->base.get();
    while (const auto* c = std::get_if<E::Concat>(&root->kind)) root = c->left.get();
    // Qubits are the default, so an unknown name is reported as a missing qubit register.
    Sym::Is is = Sym::Is::Qubits;
    if (const auto* id = std::get_if<E::Ident>(&root->kind)) {
      if (const std::optional<Sym> s = find(id->text); s && s->is == Sym::Is::Bits) is = Sym::Is::Bits;
    }
    KIV_CHECK(is == Sym::Is::Bits ? bits(a.value) : qubits(a.value));
    if (lex::reserved_word(a.name.text) || scopes_.back().contains(a.name.text)) {
      return el_.fail("Q101", a.name.loc, a.name.text + " is declared twice");
    }
    KIV_CHECK(el_.not_a_gate_name(a.name, "alias"));
    // The length of the alias is left open, so a literal index into it is not compared with a
    // range.
    bind(a.name.text, Sym{is, 0, std::nullopt});
    return Unit{};
  }

  // Checks the name, the parameters and then the number of operands. The expected number is what
  // the gate takes plus one for each control added by the modifiers, so `ctrl @ x a, b;` needs 1 +
  // 1 = 2.
  Done on(const S::Call& c, const ast::Stmt& s) {
    const std::string& name = c.name.text;
    // A subroutine is called as one, `f(q);`, never applied as a gate.
    if (is_def(name)) return el_.fail("Q211", c.name.loc, name + " is a subroutine, not a gate");
    std::size_t added = 0;
    // Turns false when a control count is constant but not a literal, as in `ctrl(n)`; the
    // operands are then not counted.
    bool counted = true;
    for (const ast::ModifierKind& m : c.modifiers) {
      if (const auto* ctrl = std::get_if<ast::Modifier::Ctrl>(&m)) {
        if (!ctrl->count) {
          ++added;
          continue;
        }
        KIV_CHECK(constant(*ctrl->count, "a control count"));
        const std::optional<i128> n = literal_index(*ctrl->count);
        if (n && *n < 1) return el_.fail("Q207", ctrl->loc, "a control modifier adds at least one control");
        if (n) {
          // A literal count can be as large as 2^100, so it is held at 2^20 before the conversion.
          // That keeps the sum from overflowing and is still refused when compared with the
          // operands.
          added += static_cast<std::size_t>(std::min<i128>(*n, 1 << 20));
        } else {
          counted = false;
        }
      } else if (const auto* p = std::get_if<ast::Modifier::Pow>(&m)) {
        KIV_CHECK(value(p->exponent));
      }
    }
    KIV_CHECK(gate_name(c.name));
    for (const ast::Expr& p : c.params) KIV_CHECK(value(p));
    if (c.duration) KIV_CHECK(value(*c.duration));
    // In a gate's body the operands are not looked up here; their number and distinctness are
    // still checked below.
    if (place_ != Place::Gate) {
      for (const ast::Expr& o : c.operands) KIV_CHECK(qubits(o));
    }
    const std::optional<std::pair<std::size_t, std::size_t>> shape = gate_shape(name);
    // For an opaque or calibrated name the sizes may be unknown, and distinct operands are then
    // the one thing left to check.
    if (!shape) return distinct_operands(c.operands);
    const auto [params, own] = *shape;
    // `gphase` acts on no qubits of its own. Without controls the check ends after its parameter;
    // with controls the operands must match their number.
    if (name == "gphase") {
      if (c.params.size() != 1) return el_.fail("Q104", s.loc, "gphase takes 1 parameter");
      if (added == 0) return Unit{};
    } else if (c.params.size() != params || (added == 0 && c.operands.size() != own)) {
      return el_.fail("Q104", s.loc,
                      name + " takes " + std::to_string(params) + " parameters and " + std::to_string(own) + " qubits");
    }
    // Reached with controls added. The message gives the total, as `own` alone would not explain
    // how many qubits are missing.
    if (added > 0 && counted && c.operands.size() != own + added) {
      return el_.fail("Q104", s.loc,
                      name + " under " + std::to_string(added) + " added control(s) takes " +
                          std::to_string(own + added) + " qubits, given " + std::to_string(c.operands.size()));
    }
    return distinct_operands(c.operands);
  }

  // The name a gate call applies must be a gate, and not a register or a
  // variable in the same place.
  Done gate_name(const ast::Name& name) {
    // A register or variable of that name comes first, even where a gate has the same name; the
    // flag tells the message which of the two it is.
    if (const std::optional<Sym> s = find(name.text)) {
      return el_.gate_call_name_fault(name, s->is == Sym::Is::Value);
    }
    if (is_gate(name.text)) return Unit{};
    return el_.unknown_gate(name);
  }

  // Two operands written alike name the same qubits: a gate acts on
  // distinct ones.
  Done distinct_operands(const std::vector<ast::Expr>& operands) const {
    // Compares each operand with those before it, so that the fault stands at the repetition: in
    // `cx q[0], q[0];` the second is marked. Operands with no plain form are passed over.
    for (std::size_t i = 0; i < operands.size(); ++i) {
      const std::string here = plain_operand(operands[i]);
      if (here.empty()) continue;
      for (std::size_t j = 0; j < i; ++j) {
        if (plain_operand(operands[j]) == here) {
          return el_.fail("Q109", operands[i].loc, "`" + here + "` named twice in one gate");
        }
      }
    }
    return Unit{};
  }

  // A plain name or a name with a literal index, as written; empty for
  // anything else.
  std::string plain_operand(const ast::Expr& e) const {
    if (const auto* id = std::get_if<E::Ident>(&e.kind)) return id->text;
    if (const auto* ix = std::get_if<E::Index>(&e.kind); ix && ix->items.size() == 1) {
      const auto* id = std::get_if<E::Ident>(&ix->base->kind);
      const std::optional<i128> at = literal_index(ix->items[0]);
      // The index is written again from its value, so two spellings of one number give the same
      // text. A negative index gives none, because the register's length would be needed to tell
      // which element it means.
      if (id && at && *at >= 0) return id->text + "[" + value::decimal(*at) + "]";
    }
    return {};
  }

  // The parameters and qubits a gate takes, when the name fixes them.
  std::optional<std::pair<std::size_t, std::size_t>> gate_shape(std::string_view name) const {
    // The order settles a name with several meanings: a gate the program defines is asked for
    // before the built-in ones. No answer at the end means that the sizes are not known.
    if (name == "gphase") return std::pair<std::size_t, std::size_t>{1, 0};
    if (const auto g = el_.gates.find(name); g != el_.gates.end()) {
      return std::pair<std::size_t, std::size_t>{g->second->params.size(), g->second->qubits.size()};
    }
    if (place_ == Place::Gate && name == self) return self_shape;
    if (const std::optional<BuiltinGate> b = builtin(name)) {
      return std::pair<std::size_t, std::size_t>{b->params, kind_arity(b->kind)};
    }
    return qelib1_gate(name);
  }

  // Set by `check_gate_body` from the gate's header; empty in the other places.
  std::optional<std::pair<std::size_t, std::size_t>> self_shape;

  // A measurement without a target needs just its qubits. With one, the target must be bits and
  // may not belong to the program when this is a subroutine.
  Done on(const S::Measure& m, const ast::Stmt&) {
    KIV_CHECK(qubits(m.source));
    if (m.target) {
      KIV_CHECK(bits(*m.target));
      return not_written_from_here(*m.target);
    }
    return Unit{};
  }

  // A subroutine sees the program's variables and bit registers as
  // constants: it reads them and does not change them.
  Done not_written_from_here(const ast::Expr& target) const {
    // The indices are taken off first, since writing `c[0]` changes `c`.
    const ast::Expr* root = &target;
    while (const auto* ix = std::get_if<E::Index>(&root->kind)) root = ix->base.get();
    const auto* id = std::get_if<E::Ident>(&root->kind);
    if (!id) return Unit{};
    const std::optional<Sym> s = find(id->text);
    // Locals and arguments are not global and may be written. Qubits are let through because the
    // callers refuse them with a message of their own.
    if (!s || !s->global || s->is == Sym::Is::Qubits) return Unit{};
    return el_.fail("Q127", target.loc,
                    "`" + id->text + "` is " + (s->is == Sym::Is::Bits ? "a bit register" : "a variable") +
                        " of the program, which a subroutine reads and does not change: return the value, or pass "
                        "it as a `mutable` argument");
  }
  Done on(const S::Reset& r, const ast::Stmt&) { return qubits(r.operand); }
  // Inside a gate's body the operands of a barrier are accepted without a lookup.
  Done on(const S::Barrier& b, const ast::Stmt&) {
    if (place_ == Place::Gate) return Unit{};
    for (const ast::Expr& o : b.operands) KIV_CHECK(qubits(o));
    return Unit{};
  }
  Done on(const S::Delay& d, const ast::Stmt&) {
    KIV_CHECK(value(d.duration));
    for (const ast::Expr& o : d.operands) KIV_CHECK(qubits(o));
    return Unit{};
  }
  // The duration is checked outside the scope of the body, so it can't use names declared in it.
  Done on(const S::Box& b, const ast::Stmt&) {
    if (b.duration) KIV_CHECK(value(*b.duration));
    return scoped(b.body);
  }
  Done on(const S::Block& b, const ast::Stmt&) { return scoped(b.body); }

  Done on(const S::Assign& a, const ast::Stmt&) {
    const ast::Expr* root = &a.target;
    const E::Index* ix = std::get_if<E::Index>(&a.target.kind);
    if (ix) root = ix->base.get();
    const auto* id = std::get_if<E::Ident>(&root->kind);
    if (!id) return el_.fail("Q110", a.target.loc, "an assignment's target is a variable or a register's bits");
    if (ix) {
      for (const ast::Expr& i : ix->items) KIV_CHECK(value(i));
    }
    const std::optional<Sym> s = find(id->text);
    const auto* m = std::get_if<E::Measure>(&a.value.kind);
    // For an unknown target the kind of the right side picks the message: with a measurement it
    // advises declaring a bit register, otherwise the name is just unknown.
    if (!s) {
      if (m) return bits(a.target);
      return el_.fail("Q102", a.target.loc, "unknown name " + id->text);
    }
    // Stands before the split by kind so that it covers the program's bits and variables alike.
    // Qubits wait for their own message below.
    if (s->is != Sym::Is::Qubits) KIV_CHECK(not_written_from_here(a.target));
    if (s->is == Sym::Is::Bits) {
      KIV_CHECK(bits(a.target));
      if (m) return qubits(*m->operand);
      return value(a.value);
    }
    // From here on the target is not bits, so a measurement is refused before its kind is looked
    // at more closely.
    if (m) return el_.fail("Q128", a.value.loc, "`" + id->text + "` is not a bit: a measurement gives bits");
    if (s->is == Sym::Is::Qubits) {
      if (s->global_qubits) return global_qubits(id->text, a.target.loc);
      return el_.fail("Q110", a.target.loc, "`" + id->text + "` is qubits; qubits are changed by gates");
    }
    // Comes ahead of the other kinds because the way out differs: declaring the array `mutable`
    // makes the write legal.
    if (s->kind == kReadonlyKind) {
      return el_.fail("Q131", a.target.loc,
                      "`" + id->text +
                          "` is a `readonly` array argument: a reference to the caller's array, which this subroutine "
                          "reads and does not change; declare it `mutable` to write it");
    }
    if (s->kind == 1 || s->kind == 2 || s->kind == kLoopVariable) {
      const std::string_view what = s->kind == 1 ? "a constant" : s->kind == 2 ? "an input" : "a loop's variable";
      return el_.fail("Q127", a.target.loc, "`" + id->text + "` is " + std::string(what) + "; it cannot be assigned");
    }
    return value(a.value);
  }

  Done on(const S::Eval& e, const ast::Stmt&) { return value(e.expr); }

  Done on(const S::If& i, const ast::Stmt&) {
    // The conditions do not choose anything: the branches are checked one after another, each in a
    // scope of its own.
    for (const auto& [cond, b] : i.branches) {
      KIV_CHECK(value(cond));
      KIV_CHECK(scoped(b));
    }
    if (i.otherwise) return scoped(*i.otherwise);
    return Unit{};
  }

  Done on(const S::For& f, const ast::Stmt&) {
    // Checked before the variable exists, so the `i` in `for int i in [0:i]` is an outer one.
    KIV_CHECK(value(f.iterable));
    if (f.ty) KIV_CHECK(type(*f.ty));
    // The variable gets a scope around that of the body, so the body may declare the same name
    // again without a clash.
    scopes_.emplace_back();
    // `KIV_CHECK` returns from the function it stands in. The lambda confines that return, so the
    // scope opened above is closed after a fault too.
    Done d = [&]() -> Done {
      KIV_CHECK(declared(f.var, place_ == Place::Gate ? "loop's variable" : "integer"));
      bind(f.var.text, Sym{Sym::Is::Value, kLoopVariable, std::nullopt});
      ++loops;
      Done inner = scoped(f.body);
      --loops;
      return inner;
    }();
    scopes_.pop_back();
    return d;
  }

  Done on(const S::While& w, const ast::Stmt&) {
    KIV_CHECK(value(w.condition));
    // Raised after the condition and lowered before the result is returned, so a fault in the body
    // leaves the count right.
    ++loops;
    Done d = scoped(w.body);
    --loops;
    return d;
  }

  // The labels are checked and compared before the bodies. A switch does not count as a loop, so a
  // `break` in it still needs one outside.
  Done on(const S::Switch& sw, const ast::Stmt&) {
    KIV_CHECK(value(sw.subject));
    for (const ast::Case& c : sw.cases) {
      for (const ast::Expr& label : c.labels) KIV_CHECK(constant(label, "a `case` value"));
    }
    KIV_CHECK(distinct_literals(sw));
    for (const ast::Case& c : sw.cases) KIV_CHECK(scoped(c.body));
    if (sw.default_) return scoped(*sw.default_);
    return Unit{};
  }

  // Two `case` values written as the same integer literal.
  Done distinct_literals(const S::Switch& sw) const {
    // Collects labels across the cases, so a repetition inside one `case` and between two are both
    // found. Comparison is by number, and labels such as constant names are skipped.
    std::vector<i128> seen;
    for (const ast::Case& c : sw.cases) {
      for (const ast::Expr& label : c.labels) {
        const std::optional<i128> n = literal_index(label);
        if (!n) continue;
        if (std::find(seen.begin(), seen.end(), *n) != seen.end()) return el_.twice_in_switch(*n, label.loc);
        seen.push_back(*n);
      }
    }
    return Unit{};
  }

  Done on(const S::Break&, const ast::Stmt& s) { return loop_exit("`break`", s.loc); }
  Done on(const S::Continue&, const ast::Stmt& s) { return loop_exit("`continue`", s.loc); }
  Done loop_exit(std::string_view word, const ast::Loc& at) const {
    if (loops == 0) return el_.fail("Q314", at, std::string(word) + " outside a loop");
    return Unit{};
  }

  Done on(const S::Return& r, const ast::Stmt& s) {
    // Comes first, since a gate's body has no subroutine around it and would otherwise get the
    // less fitting message below.
    if (place_ == Place::Gate) return el_.fail("Q212", s.loc, "a gate's body holds no `return`");
    if (!in_subroutine) return el_.fail("Q314", s.loc, "`return` outside a subroutine");
    if (!r.value) {
      // Whether a value must be given is judged while a definition is checked, and not for a
      // skipped branch of a running subroutine.
      if (returns_value && place_ == Place::Def) {
        return el_.fail("Q110", s.loc,
                        "`" + self + "` declares a result, so each `return` in it gives a value: `return x;`");
      }
      return Unit{};
    }
    if (!returns_value && place_ == Place::Def) {
      return el_.fail("Q110", r.value->loc,
                      "a subroutine that declares no result returns no value: write its type after its arguments, "
                      "as `-> bit`");
    }
    // `return measure q;` is allowed, so its operand is checked here; `value` would refuse the
    // measurement.
    if (const auto* m = std::get_if<E::Measure>(&r.value->kind)) return qubits(*m->operand);
    if (const auto* id = std::get_if<E::Ident>(&r.value->kind)) {
      if (const std::optional<Sym> s2 = find(id->text); s2 && s2->is == Sym::Is::Qubits) {
        return qubits_not_here(id->text, *s2, r.value->loc, "is qubits; a subroutine returns a value");
      }
    }
    return value(*r.value);
  }

 private:
  // Held by reference, so the `Elab` must outlive the checker. Being const, it is read for names
  // and messages and gains no bindings from the checked code.
  const Elab& el_;
  Place place_;
  // Innermost scope last, with at least the first one present. `std::less<>` allows a search by
  // `string_view` without building a string.
  std::vector<std::map<std::string, Sym, std::less<>>> scopes_;
};

// Describes an argument as the body sees it. `qubit q` is one qubit that takes no index, `qubit[3]
// q` has a count of 3, and `qubit[n] q` has none, so its indices are not compared with a length.
Sym argument_sym(const ast::Arg& a) {
  if (const auto* q = std::get_if<ast::ArgKind::Qubit>(&a.kind)) {
    Sym s{Sym::Is::Qubits, 0, std::nullopt};
    if (!q->size) {
      s.count = 1;
      s.single = true;
    } else if (const std::optional<i128> n = literal_index(*q->size); n && *n >= 0) {
      s.count = static_cast<std::size_t>(*n);
    }
    return s;
  }
  if (const auto* r = std::get_if<ast::ArgKind::ArrayRef>(&a.kind)) {
    // A mutable array gets kind 0, like a plain variable, which is what lets an assignment to it
    // pass.
    return Sym{Sym::Is::Value, static_cast<std::uint8_t>(r->mutable_ ? 0 : kReadonlyKind), std::nullopt};
  }
  // A bit argument is bits when the caller gives bits and a value when it
  // gives one: either way it reads as bits here.
  const auto& c = std::get<ast::ArgKind::Classical>(a.kind);
  // The count is left open even for a written width, so a literal index into a bit argument is not
  // range-checked.
  if (std::holds_alternative<ast::Type::Bit>(c.ty.kind)) return Sym{Sym::Is::Bits, 0, std::nullopt};
  return Sym{Sym::Is::Value, 0, std::nullopt};
}

}  // namespace

// Builds the refusal shared by the checks for constants; `what` is a noun phrase with its article,
// such as "a width", that starts the second half of the sentence.
Diagnostic not_constant(const Elab& el, std::string_view name, const ast::Loc& at, std::string_view what) {
  return el.fail("Q110", at,
                 "`" + std::string(name) + "` is not a constant, and " + std::string(what) +
                     " is made of constants (literals, `const` names, inputs and built-in functions)");
}

// Checks a definition once, without values for its arguments. The header is read from left to
// right, and the body then runs in the same scope as the arguments.
Done Elab::check_def(const ast::S::Def& d) {
  Checker c(*this, Checker::Place::Def);
  c.in_subroutine = true;
  c.returns_value = static_cast<bool>(d.returns);
  // The name and the number of arguments are set before the body is read, so that a call to itself
  // is checked like another call.
  c.self = d.name.text;
  c.self_arity = d.args.size();
  for (const ast::Arg& a : d.args) {
    if (const auto* q = std::get_if<ast::ArgKind::Qubit>(&a.kind); q && q->size) {
      KIV_CHECK(c.constant(*q->size, "a size"));
    } else if (const auto* cl = std::get_if<ast::ArgKind::Classical>(&a.kind)) {
      KIV_CHECK(c.type(cl->ty));
    } else if (const auto* r = std::get_if<ast::ArgKind::ArrayRef>(&a.kind)) {
      KIV_CHECK(c.type(r->ty));
    }
    // Arguments are bound with a kind that is not constant, so in `def f(int n, qubit[n] q)` the
    // size `n` is found but refused.
    c.bind(a.name.text, argument_sym(a));
  }
  if (d.returns) KIV_CHECK(c.type(*d.returns));
  return c.body(d.body);
}

Done Elab::check_gate_body(const ast::S::Gate& g) {
  Checker c(*this, Checker::Place::Gate);
  c.self = g.name.text;
  c.self_shape = std::pair<std::size_t, std::size_t>{g.params.size(), g.qubits.size()};
  // Parameters count as constants, so they can stand where a constant is required and can't be
  // assigned to.
  for (const ast::Name& p : g.params) c.bind(p.text, Sym{Sym::Is::Value, kConstantKind, std::nullopt});
  for (const ast::Name& q : g.qubits) c.bind(q.text, Sym{Sym::Is::Qubits, 0, 1});
  return c.body(g.body);
}

// Checks a body that a known condition skips. `var` is the variable of a skipped `for` body and
// null where there is none.
Done Elab::check_unrun(const ast::Body& body, const ast::Name* var) {
  // The address of the body is the key, so a skipped branch inside a loop is walked the first time
  // and answered at once after that. It relies on the syntax tree staying in place.
  if (!unrun_checked.insert(&body).second) return Unit{};
  Checker c(*this, Checker::Place::Unrun);
  c.in_subroutine = !frames.empty() && !frames.back().keeps_line;
  c.returns_value = c.in_subroutine && frames.back().return_type.has_value();
  // A running loop counts only if it belongs to the current frame: a subroutine called from inside
  // a loop can't `break` out of the caller's.
  c.loops = !loops.empty() && loops.back().frame_depth == frames.size() ? 1 : 0;
  if (var) c.bind(var->text, Sym{Sym::Is::Value, kLoopVariable, std::nullopt});
  return c.scoped(body);
}

// Tests an expression against the names visible now, and does so anew on each call, as the record
// of checked code is not consulted.
Done Elab::check_constant(const ast::Expr& e, std::string_view what) {
  Checker c(*this, Checker::Place::Unrun);
  return c.constant(e, what);
}

Done Elab::check_unrun_condition(const ast::Expr& cond) {
  // Shares the record with `check_unrun`, so a condition passed over again and again in a loop is
  // checked once.
  if (!unrun_checked.insert(&cond).second) return Unit{};
  Checker c(*this, Checker::Place::Unrun);
  return c.value(cond);
}

}  // namespace kiv_zuverur::qasm::elab
