// Leaf statements: the dispatch of every statement the walker does not run
// itself, the declarations that introduce names (qubit and bit registers,
// classical variables, `let`), and the statements that declare or announce
// rather than compute (version line, includes, pragmas, calibrations and the
// definitions of gates, subroutines and externs).
#include "qasm/elab/elab.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace S = ast::S;

// Variable kind bytes recorded by the declarations.
constexpr std::uint8_t kPlainVariable = 0;
// A variable carries one of these bytes in its kind field, set by plain assignment in
// variable_declaration and not combined there. The tests compare against the bare numbers: 2 for
// an input, 4 for an output.
constexpr std::uint8_t kConstant = 1;
constexpr std::uint8_t kInput = 2;
constexpr std::uint8_t kOutput = 4;

// Both halves are needed. A block adds a scope, so scopes.size() goes past 1, while a pushed call
// frame counts as not top level even when a single scope is open.
bool at_top(const Elab& el) { return el.scopes.size() == 1 && el.frames.empty(); }

// Builds the diagnostic without raising it, so a caller must return it to stop the declaration.
// The word passed in is quoted in the message as the keyword to move.
Diagnostic not_at_top(const Elab& el, std::string_view what, const ast::Loc& at) {
  return el.fail("Q105", at,
                 "declare `" + std::string(what) + "` at the top level, outside `if` blocks, loops and subroutines");
}

// The location is the name's own, so for a repeated declaration the message points at the later
// name and not at the one that already stands.
Diagnostic twice(const Elab& el, const ast::Name& name) {
  return el.fail("Q101", name.loc, name.text + " is declared twice");
}

// A gate's or subroutine's name holds for the whole program and is never
// shadowed: a name already given to one is refused for anything else.
Done not_defined(const Elab& el, const ast::Name& name, std::string_view what) {
  // Gates, subroutines, opaque gates and externs live in tables of their own, apart from the
  // scoped bindings. A lookup in the scopes therefore cannot find such a clash, and each
  // declaration that binds a name needs this check as well.
  return el.not_a_gate_name(name, what);
}

// The reverse of not_defined: it keeps a new gate, subroutine or extern from taking a name that a
// variable or register holds in a scope visible here. The two checks together make the rule hold
// whichever declaration comes first.
Done not_bound(const Elab& el, const ast::Name& name, std::string_view what) {
  const Binding* held = el.lookup(name.text);
  if (held == nullptr) return Unit{};
  const std::string_view is = std::holds_alternative<Binding::Variable>(held->v) ? "a variable" : "a register";
  return el.fail("Q101", name.loc,
                 "`" + name.text + "` is also " + std::string(is) + "; give the " + std::string(what) +
                     " another name");
}

// The first name of the list that an earlier one already took.
Done each_once(const Elab& el, const std::vector<const ast::Name*>& names) {
  // Compares each name with those before it, so the one reported is the later of a pair. For the
  // names a, p, a the match is found at i = 2, j = 0 and the error points at the third name. The
  // pointers refer into the syntax tree, which has to outlive the list.
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (names[j]->text == names[i]->text) return twice(el, *names[i]);
    }
  }
  return Unit{};
}

// The count of a register: its size expression, or 1 without one.
R<std::uint32_t> register_count(Elab& el, const ast::Box<ast::Expr>& size, std::string_view of) {
  // A missing size and a size of 1 both give a count of 1. The callers keep the difference by
  // storing !size in the binding, so this result alone does not tell `qubit q` from `qubit[1] q`.
  if (!size) return std::uint32_t{1};
  KIV_CHECK(el.check_constant(*size, "a register's size"));
  KIV_TRY(const std::size_t n, el.size(*size));
  // Zero is refused here, so callers may rely on a count of at least 1. Negative and fractional
  // sizes such as -1 or 2.5 already fail in el.size with the same code.
  if (n == 0) return el.fail("Q110", size->loc, "a register of no " + std::string(of) + "; a register holds at least one");
  return static_cast<std::uint32_t>(n);
}

// All checks come before grow and bind, so a refused declaration leaves the qubit count and the
// scope as they were.
Done qubit_declaration(Elab& el, const S::Qubit& q, const ast::Stmt& stmt) {
  if (!at_top(el)) return not_at_top(el, "qubit", stmt.loc);
  // The flag holds for the whole program and is set before its statements run: in a program with
  // `qubit a;` on the first line and `$3` on the second, the first line is the one refused.
  if (el.physical) {
    return el.fail("Q124", stmt.loc, "a program that names physical qubits (`$0`) declares none of its own");
  }
  KIV_TRY(const std::uint32_t count, register_count(el, q.size, "qubits"));
  if (el.lookup(q.name.text)) return twice(el, q.name);
  KIV_CHECK(not_defined(el, q.name, "register"));
  // The sum is taken in 64 bits so that two 32-bit counts cannot wrap round to a small total and
  // slip under the limits. With 65536 qubits held, one more gives 65537 and is refused.
  const std::uint64_t total = std::uint64_t{el.n_qubits} + count;
  if (total > kQubitLimit) {
    return el.fail("Q111", stmt.loc,
                   std::to_string(total) + " qubits; this service reads programs of at most " +
                       std::to_string(kQubitLimit));
  }
  // A second limit, set on the elaborator. The fixed cap is tested first, so a total over both is
  // reported against the service's own maximum.
  if (total > el.qubit_limit) {
    return el.fail("Q111", stmt.loc,
                   std::to_string(total) + " qubits; the program is held to " + std::to_string(el.qubit_limit));
  }
  // The first number has to be read before grow, which raises the count. With 3 qubits held and a
  // count of 3, the new register gets 3, 4 and 5.
  const std::uint32_t first = el.n_qubits;
  el.grow(static_cast<std::uint32_t>(total));
  std::vector<std::uint32_t> list(count);
  for (std::uint32_t i = 0; i < count; ++i) list[i] = first + i;
  el.bind(q.name.text, Binding{Binding::Qubits{numbers(std::move(list)), !q.size}});
  return Unit{};
}

// The initial value of a bit register, written into its bits.
Done bit_initial_value(Elab& el, const ast::Expr& init, const Numbers& bits, const std::string& name,
                       const ast::Stmt& stmt) {
  // A call is looked at before general evaluation, because a subroutine or callout is handed the
  // bits as its destination. A call to any other name, such as a built-in function, falls through
  // to evs below.
  if (const auto* call = std::get_if<E::Call>(&init.kind)) {
    if (el.defs.contains(call->name.text)) {
      KIV_CHECK(el.deeper(init.loc, [&]() -> Done {
        KIV_CHECK(el.call_def(CallRequest{call->name.text, &call->args, init.loc, bits}));
        return Unit{};
      }));
      return Unit{};
    }
    if (el.extern_names.contains(call->name.text)) {
      if (el.externs_on) return el.callout(call->name.text, call->args, bits, init.loc);
      return el.fail("Q125", init.loc,
                     call->name.text + " is an `extern`: its body is outside the program, so the reader cannot run it");
    }
  }
  if (const auto* m = std::get_if<E::Measure>(&init.kind)) {
    // The measured operand is resolved to qubit numbers first, then measured into this register's
    // bits. The location passed on is the statement's, not that of the expression.
    KIV_TRY(const std::vector<std::uint32_t> qubits, el.qubits_of(*m->operand));
    return el.measure(qubits, *bits, stmt.loc);
  }
  KIV_TRY(Ev x, el.evs(init));
  auto* value = std::get_if<Ev::Value>(&x.v);
  if (!value) return el.fail("Q319", init.loc, "a bit's initial value is a measurement or a value known on reading");
  // The target type takes its width from the bits already allocated, so the value is converted to
  // the register's exact size before set_bits writes it.
  const Ty target{Ty::Bit{static_cast<std::uint32_t>(bits->size())}};
  KIV_TRY(const Val bit_value, el.coerce(std::move(value->val), target, name, init.loc));
  el.set_bits(*bits, bit_value);
  return Unit{};
}

// Allocates the bits, binds the name and only then runs the initial value, which writes into bits
// that already exist. At the top level the bits are numbered from n_bits; inside a block or a
// subroutine body they come from the hidden range instead.
Done bit_declaration(Elab& el, const ast::S::Declare& d, const ast::Type::Bit& bit, const ast::Stmt& stmt) {
  if (d.storage == ast::Storage::Input) {
    return el.fail("Q115", stmt.loc, "only `int` and `uint` are read here, not `bit`");
  }
  if (d.storage == ast::Storage::Output && !at_top(el)) return not_at_top(el, "output", stmt.loc);
  KIV_TRY(const std::uint32_t n, register_count(el, bit.size, "bits"));
  KIV_CHECK(not_defined(el, d.name, "register"));
  KIV_CHECK(el.bit_bound(n, stmt.loc));
  // Accounts for the list before it is built, at 4 bytes a bit and 32 more. For 20000000 bits that
  // is 80000032 bytes, over the 64 MiB bound of 67108864, so the declaration fails before any such
  // vector is allocated.
  KIV_CHECK(el.make(true, 4 * std::uint64_t{n} + 32, stmt.loc));
  Numbers bits;
  if (!at_top(el)) {
    KIV_CHECK(el.check_name(d.name, "bit"));
    KIV_CHECK(el.bit_room(n, stmt.loc));
    // Hidden bits leave n_bits and top_bits untouched, so a block's registers do not shift the
    // numbers of top-level registers declared after it.
    bits = el.alloc_hidden(n);
  } else {
    KIV_CHECK(el.not_reserved(d.name, "bit"));
    if (el.lookup(d.name.text)) return twice(el, d.name);
    KIV_CHECK(el.bit_room(n, stmt.loc));
    // Bit numbers are 32-bit, and the 64-bit sum catches a count that would wrap n_bits and hand
    // out numbers already in use.
    if (std::uint64_t{el.n_bits} + n > std::numeric_limits<std::uint32_t>::max()) {
      return el.fail("Q112", stmt.loc, "too many bits");
    }
    std::vector<std::uint32_t> list(n);
    for (std::uint32_t i = 0; i < n; ++i) list[i] = el.n_bits + i;
    el.n_bits += n;
    el.top_bits = true;
    bits = numbers(std::move(list));
  }
  el.bind(d.name.text, Binding{Binding::Bits{bits, 0, !bit.size}});
  // The outputs list keeps the order of declaration. variable_declaration appends to the same
  // list, so bit and classical outputs stand in it in program order.
  if (d.storage == ast::Storage::Output) el.outputs.push_back(d.name);
  if (d.init) return bit_initial_value(el, *d.init, bits, d.name.text, stmt);
  return Unit{};
}

bool is_integer_type(const Ty& t) {
  return std::holds_alternative<Ty::Int>(t.kind) || std::holds_alternative<Ty::Uint>(t.kind);
}

// Builds the variable on the side and binds it as the last step. Its initial value is therefore
// evaluated before the new name exists in this scope, and a failure on the way leaves no binding
// behind.
Done variable_declaration(Elab& el, const ast::S::Declare& d, const ast::Stmt& stmt) {
  if (!at_top(el)) {
    if (d.storage == ast::Storage::Input) return not_at_top(el, "input", stmt.loc);
    if (d.storage == ast::Storage::Output) return not_at_top(el, "output", stmt.loc);
    if (std::holds_alternative<ast::Type::Array>(d.ty.kind)) return not_at_top(el, "array", stmt.loc);
  }
  KIV_TRY(Ty t, el.ty(d.ty));
  // The word ends up in the messages of both name checks, as in "give the integer another name"
  // for an int or uint and "give the variable another name" for a float.
  const std::string_view what = is_integer_type(t) ? "integer" : "variable";
  KIV_CHECK(el.check_name(d.name, what));
  KIV_CHECK(not_defined(el, d.name, what));
  Binding::Variable var{std::nullopt, t, "", kPlainVariable};
  switch (d.storage) {
    case ast::Storage::Plain:
    case ast::Storage::Output: {
      if (d.init) {
        KIV_TRY(Ev x, el.evs(*d.init));
        if (auto* value = std::get_if<Ev::Value>(&x.v)) {
          KIV_TRY(Val converted, el.coerce(std::move(value->val), t, d.name.text, d.init->loc));
          var.value = std::move(converted);
        } else if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
          // Bits reaching this point hold measured results, which exist only during a run, so the
          // variable is refused. An Unknown value below is treated differently: the declaration
          // stands, without a value.
          return el.runtime_value(b->name, d.init->loc);
        } else if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) {
          return el.fail("Q110", d.init->loc, "`" + q->name + "` is qubits, not a value");
        } else {
          // The variable is bound with no value but with the reason it has none, so a later use
          // can explain why. Code that reads var.value has to allow for it being empty.
          var.reason = std::get<Ev::Unknown>(x.v).reason;
        }
      } else if (std::holds_alternative<Ty::Stretch>(t.kind)) {
        // An unset stretch stands for itself: a duration known by its name.
        var.value = Val{value::v::Duration{Duration{Duration::Unit::Text, 0.0, d.name.text}}};
      } else {
        // The size is checked before zero builds the value, because a large array type would
        // otherwise be allocated first and refused afterwards.
        const auto [fits, bytes] = el.value_size(t);
        KIV_CHECK(el.make(fits, bytes, stmt.loc));
        var.value = el.zero(t);
        if (!var.value) internal_fault("a zero value for " + t.name());
      }
      if (d.storage == ast::Storage::Output) {
        el.outputs.push_back(d.name);
        var.kind = kOutput;
      }
      break;
    }
    case ast::Storage::Const: {
      if (!d.init) return el.fail("Q004", stmt.loc, "the constant " + d.name.text + " needs a value");
      // check_constant comes first so that an expression that is not constant is refused as such,
      // before known asks for its value. The result is then converted to the declared type like
      // any other initial value.
      KIV_CHECK(el.check_constant(*d.init, "the value of a `const`"));
      KIV_TRY(Val known, el.known(*d.init));
      KIV_TRY(Val converted, el.coerce(std::move(known), t, d.name.text, d.init->loc));
      var.value = std::move(converted);
      var.kind = kConstant;
      break;
    }
    case ast::Storage::Input: {
      // The word is the type's keyword without its width, so `input int[8] n` is reported as
      // `input int n`. The width still counts: the given value is converted to the full type
      // below.
      const std::string word(d.ty.word());
      if (!is_integer_type(t)) return el.fail("Q115", stmt.loc, "only `int` and `uint` are read here, not `" + word + "`");
      // An input's value comes with the run; the language gives its
      // declaration no initial value, which would otherwise stand unread.
      if (d.init) {
        return el.fail("Q004", d.init->loc,
                       "`" + d.name.text +
                           "` is an `input`: its value is given when the program is run, so its declaration ends "
                           "after its name");
      }
      const auto given = el.inputs.find(d.name.text);
      if (given == el.inputs.end()) {
        return el.fail("Q114", stmt.loc,
                       "the program takes `input " + word + " " + d.name.text + "`; give " + d.name.text + " a value");
      }
      // Recorded before the conversion, so an input whose value does not fit its type still counts
      // as declared.
      el.declared_inputs.insert(d.name.text);
      KIV_TRY(Val converted, el.coerce(value::int_val(given->second), t, d.name.text, stmt.loc));
      var.value = std::move(converted);
      var.kind = kInput;
      break;
    }
  }
  el.bind(d.name.text, Binding{std::move(var)});
  return Unit{};
}

// Binds a new name to qubits or bits that already exist and allocates none, so the counts stay the
// same. An outer variable may be shadowed by the alias, but an outer register or alias may not.
Done let_statement(Elab& el, const S::Alias& a) {
  const bool here = el.scopes.back().contains(a.name.text);
  if (!here) {
    const Binding* outer = el.lookup(a.name.text);
    if (outer && !std::holds_alternative<Binding::Variable>(outer->v)) {
      return el.fail("Q101", a.name.loc,
                     "`" + a.name.text +
                         "` already names qubits or bits outside this block: a `let` here makes a new name for this "
                         "block alone, so give it another");
    }
  }
  KIV_TRY(Ev x, el.reference(a.value));
  // This waits until the reference has been read, so an unknown name on the right is reported
  // ahead of a clash on the left. A reserved word takes the same path, which is why `let sizeof =
  // q;` is answered with "declared twice".
  if (here || lex::reserved_word(a.name.text)) return twice(el, a.name);
  KIV_CHECK(not_defined(el, a.name, "alias"));
  if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) {
    el.bind(a.name.text, Binding{Binding::Qubits{q->list}});
  } else if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
    el.bind(a.name.text, Binding{Binding::Bits{b->list, 0}});
  } else {
    return el.fail("Q110", a.value.loc, "`let` names qubits or bits");
  }
  return Unit{};
}

// ---- Statements that declare or announce.

void version_line(Elab& el, const S::Version& v, const ast::Stmt& stmt) {
  // Only the first character decides, so `2.0`, `3` and `3.0` pass silently. Anything else, an
  // empty text included, gets a note and is read on as version 3, not refused.
  if (!v.text.empty() && (v.text.front() == '2' || v.text.front() == '3')) return;
  el.note("Q010", stmt.loc, "`OPENQASM " + kiv_zuverur::text::excerpt(v.text) + "`: read as OpenQASM 3");
}

Diagnostic include_not_at_top(const Elab& el, const ast::Loc& at) {
  return el.fail("Q105", at, "write `include` at the top level, outside `if` blocks, loops and subroutines");
}

Done include_line(Elab& el, const S::Include& inc, const ast::Stmt& stmt) {
  if (!at_top(el)) return include_not_at_top(el, stmt.loc);
  // The standard libraries are built in; no other file is ever opened.
  if (inc.path == "qelib1.inc" || inc.path == "stdgates.inc") return Unit{};
  // A note and not an error: reading goes on, and a program that uses a gate from the skipped file
  // meets the missing name at that use.
  el.note("Q011", stmt.loc,
          "`" + kiv_zuverur::text::excerpt(inc.path) +
              "` is not one of the standard libraries; its definitions are not read");
  return Unit{};
}

// The name a `defcal` calibrates: the run of name characters after the
// keyword and the white space that follows it; empty when there is none.
std::string calibrated_name(std::string_view text) {
  // For `defcal   rz_2(angle[20] t) $1 { }` the keyword is found at 0 and p starts at 6, the
  // keyword's length. White space moves it to 9, the name runs up to the parenthesis at 13, and
  // the result is `rz_2`.
  const std::size_t at = text.find("defcal");
  if (at == std::string_view::npos) return {};
  std::size_t p = at + 6;
  while (p < text.size()) {
    const auto d = unicode::decode(text, p);
    if (!d || !unicode::is_white_space(d->c)) break;
    p += d->length;
  }
  const std::size_t start = p;
  while (p < text.size()) {
    const auto d = unicode::decode(text, p);
    if (!d) break;
    const char32_t c = d->c;
    const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    // Beyond ASCII a character has to be alphanumeric, so `δ1` is read whole. Each step adds the
    // decoded length in bytes, which keeps p on a character boundary; text that does not decode
    // ends the name.
    if (!ascii && !(c >= 0x80 && unicode::is_alphanumeric(c))) break;
    p += d->length;
  }
  return std::string(text.substr(start, p - start));
}

void calibration(Elab& el, const S::Calibration& c, const ast::Stmt& stmt) {
  std::string_view code;
  std::string_view what;
  switch (c.kind) {
    case lex::VerbatimKind::Defcal: {
      // The name is collected only for a `defcal`, and only when one was found. The text is kept
      // below in either case, so an unreadable name does not lose the calibration.
      std::string name = calibrated_name(c.text);
      if (!name.empty()) el.calibrated_names.insert(std::move(name));
      code = "Q450";
      what = "a `defcal`";
      break;
    }
    case lex::VerbatimKind::Cal:
      code = "Q451";
      what = "a `cal` block";
      break;
    case lex::VerbatimKind::Defcalgrammar:
      code = "Q452";
      what = "the `defcalgrammar`";
      break;
  }
  el.extra.kept_texts.push_back(c.text);
  el.note(code, stmt.loc, std::string(what) + " is kept for export, not executed");
}

Done gate_definition(Elab& el, const S::Gate& g, const ast::Stmt& stmt) {
  if (!at_top(el)) return not_at_top(el, "gate", stmt.loc);
  std::vector<const ast::Name*> names;
  for (const ast::Name& n : g.params) names.push_back(&n);
  for (const ast::Name& n : g.qubits) names.push_back(&n);
  // Parameters and qubits are checked as one list because they share the body's scope: `gate g(a)
  // a { }` is refused although each list on its own has no repeat.
  KIV_CHECK(each_once(el, names));
  // Runs over the body before the gate's own name is examined, so a bad operand is reported ahead
  // of a name already taken.
  for (const ast::Stmt& s : g.body) KIV_CHECK(el.check_gate_operands(s, g.name.text, g.qubits));
  if (g.name.text == "U" || g.name.text == "gphase") {
    return el.fail("Q106", g.name.loc, "`" + g.name.text + "` is a gate the language builds in, not one a program defines");
  }
  // callable_kind does not report standard gates, so a program may define its own `h`. Subroutines
  // and externs add a test with builtin and may not take such a name.
  if (el.callable_kind(g.name.text)) return twice(el, g.name);
  KIV_CHECK(not_bound(el, g.name, "gate"));
  KIV_CHECK(el.check_gate_body(g));
  // The gate enters the table only after its body has passed. emplace would silently keep an older
  // entry, but the duplicate check above rules one out.
  el.gates.emplace(g.name.text, std::make_shared<const GateDef>(GateDef{g.params, g.qubits, ast::Stmt::to_vec(g.body)}));
  return Unit{};
}

Done subroutine_definition(Elab& el, const S::Def& d, const ast::Stmt& stmt) {
  if (!at_top(el)) return not_at_top(el, "def", stmt.loc);
  if (el.callable_kind(d.name.text) || builtin(d.name.text)) return twice(el, d.name);
  KIV_CHECK(not_bound(el, d.name, "subroutine"));
  std::vector<const ast::Name*> names;
  for (const ast::Arg& a : d.args) {
    // An argument with the subroutine's own name needs a test of its own, since the subroutine is
    // not in defs yet and not_defined cannot find it.
    if (a.name.text == d.name.text) return twice(el, a.name);
    KIV_CHECK(not_defined(el, a.name, "argument"));
    names.push_back(&a.name);
  }
  KIV_CHECK(each_once(el, names));
  // The body is checked here, whether or not it is ever called.
  KIV_CHECK(el.check_def(d));
  std::optional<ast::Type> returns;
  if (d.returns) returns = *d.returns;
  el.defs.emplace(d.name.text, std::make_shared<const DefFn>(DefFn{ast::Arg::to_vec(d.args), std::move(returns),
                                                                   ast::Stmt::to_vec(d.body)}));
  return Unit{};
}

// The signature an `extern` statement writes, read again from its tokens.
R<std::optional<parser::ExternSignature>> extern_signature(const Elab& el, const ast::Stmt& stmt) {
  // The statement is located by matching its start position against the token list, and the parser
  // is then set to begin at that token. Without a match, first stays one past the last token.
  std::size_t first = el.tokens.size();
  for (std::size_t i = 0; i < el.tokens.size(); ++i) {
    if (el.tokens[i].start == stmt.loc.start) {
      first = i;
      break;
    }
  }
  parser::Parser reader(el.source, el.tokens, static_cast<ast::LangVersion>(el.version), first);
  return reader.extern_signature();
}

// An `opaque` gate is one more name of the program's: a gate, a subroutine
// or an `extern` of that name is declared twice. (A standard gate's name
// may be declared `opaque`: its calls run the standard gate.) Read again in
// a loop, a statement declares nothing new.
Done opaque_declaration(Elab& el, const S::Opaque& o) {
  const std::optional<Elab::Callable> taken = el.callable_kind(o.name.text);
  // At the top level any repeat is refused. Inside a block a repeated `opaque` passes, so a loop
  // body run three times inserts the same name into the set three times to no effect, but a gate,
  // subroutine or extern of that name is still refused there.
  if (taken && (*taken != Elab::Callable::Opaque || at_top(el))) return twice(el, o.name);
  KIV_CHECK(not_bound(el, o.name, "gate"));
  el.opaque_names.insert(o.name.text);
  return Unit{};
}

Done extern_declaration(Elab& el, const S::Extern& x, const ast::Stmt& stmt) {
  // A callout's name is no gate's, subroutine's, register's or variable's.
  const std::optional<Elab::Callable> taken = el.callable_kind(x.name.text);
  if ((taken && *taken != Elab::Callable::Extern) || builtin(x.name.text)) return twice(el, x.name);
  KIV_CHECK(not_bound(el, x.name, "extern"));
  // insert reports whether the name was new, which the duplicate test below relies on. The name is
  // recorded before the signature is read, so it stays taken even if the signature is refused.
  const bool first = el.extern_names.insert(x.name.text).second;
  if (!el.externs_on) {
    // A second declaration of one callout at the top level would leave
    // which signature a call meets to the order of reading.
    if (!first && at_top(el)) return el.fail("Q101", x.name.loc, x.name.text + " is declared twice");
    // Never called here, but its types are held to the language all the
    // same: widths the reader takes, made of constants.
    KIV_TRY(const std::optional<parser::ExternSignature> signature, extern_signature(el, stmt));
    // With externs off, a signature that cannot be read is let pass, since no call will use it.
    // With externs on, the empty result goes to declare_extern to be judged.
    if (!signature) return Unit{};
    for (const ast::Type& t : signature->args) KIV_CHECK(el.ty(t));
    if (signature->result) KIV_CHECK(el.ty(*signature->result));
    return Unit{};
  }
  if (!at_top(el)) return not_at_top(el, "extern", stmt.loc);
  KIV_TRY(const std::optional<parser::ExternSignature> signature, extern_signature(el, stmt));
  return el.declare_extern(x.name, signature, stmt.loc);
}

}  // namespace

// Picks the handler by the statement's type at compile time. Declarations report only success or
// failure, which `normal` turns into Flow::Normal or the error; statements that can steer control
// return their own Flow.
R<Flow> Elab::exec_leaf(const ast::Stmt& stmt) {
  auto normal = [](Done d) -> R<Flow> {
    if (!d.ok()) return std::move(d).error();
    return Flow::Normal;
  };
  return std::visit(
      [&](const auto& k) -> R<Flow> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, S::Version>) {
          version_line(*this, k, stmt);
          return Flow::Normal;
        } else if constexpr (std::is_same_v<K, S::Include>) {
          return normal(include_line(*this, k, stmt));
        } else if constexpr (std::is_same_v<K, S::Calibration>) {
          calibration(*this, k, stmt);
          return Flow::Normal;
        } else if constexpr (std::is_same_v<K, S::Pragma>) {
          note("Q013", stmt.loc, "`pragma " + kiv_zuverur::text::excerpt(k.text) + "` is kept, not applied");
          return Flow::Normal;
        } else if constexpr (std::is_same_v<K, S::Qubit>) {
          return normal(qubit_declaration(*this, k, stmt));
        } else if constexpr (std::is_same_v<K, S::Declare>) {
          return normal(declaration(k, stmt));
        } else if constexpr (std::is_same_v<K, S::Alias>) {
          return normal(let_statement(*this, k));
        } else if constexpr (std::is_same_v<K, S::Gate>) {
          return normal(gate_definition(*this, k, stmt));
        } else if constexpr (std::is_same_v<K, S::Opaque>) {
          return normal(opaque_declaration(*this, k));
        } else if constexpr (std::is_same_v<K, S::Def>) {
          return normal(subroutine_definition(*this, k, stmt));
        } else if constexpr (std::is_same_v<K, S::Extern>) {
          return normal(extern_declaration(*this, k, stmt));
        } else if constexpr (std::is_same_v<K, S::Call>) {
          return call(k, stmt);
        } else if constexpr (std::is_same_v<K, S::Measure>) {
          return measure_stmt(k, stmt);
        } else if constexpr (std::is_same_v<K, S::Reset>) {
          return reset_stmt(k, stmt);
        } else if constexpr (std::is_same_v<K, S::Barrier>) {
          return barrier_stmt(k, stmt);
        } else if constexpr (std::is_same_v<K, S::Delay>) {
          return delay_stmt(k, stmt);
        } else if constexpr (std::is_same_v<K, S::Assign>) {
          return normal(assign(k, stmt));
        } else if constexpr (std::is_same_v<K, S::Eval>) {
          return eval_stmt(k, stmt);
        } else if constexpr (std::is_same_v<K, S::Break> || std::is_same_v<K, S::Continue> ||
                             std::is_same_v<K, S::Return> || std::is_same_v<K, S::End>) {
          // These four share one handler and pass it the whole statement, because what differs
          // between them is the Flow they yield to the enclosing loop or call.
          return flow_stmt(stmt);
        } else {
          // Blocks, boxes, loops, `if` and `switch` are run by the walker.
          internal_fault("internal error: entered unreachable code: run by exec_here");
        }
      },
      stmt.kind);
}

// A `const` bit goes to variable_declaration: its value is known on reading, so it is held as a
// classical value and takes no bit numbers.
Done Elab::declaration(const ast::S::Declare& d, const ast::Stmt& stmt) {
  const auto* bit = std::get_if<ast::Type::Bit>(&d.ty.kind);
  if (bit && d.storage != ast::Storage::Const) return bit_declaration(*this, d, *bit, stmt);
  return variable_declaration(*this, d, stmt);
}

}  // namespace kiv_zuverur::qasm::elab
