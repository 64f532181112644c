// Names and scopes: visibility through blocks and bodies, the checks a new
// name passes before it is bound, extern declarations and annotations.
#include <algorithm>
#include <array>
#include <set>

#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

// Searches from the innermost scope outwards, so an inner name hides an outer one. Inside a body
// the walk stops at the frame's `scope_base`, and of the scopes below it only the global one is
// tried. With five scopes and a base of 3, it looks at 4, 3 and then 0; names in 1 and 2 stay
// invisible. Returns null when nothing matches.
const Binding* Elab::lookup(std::string_view name) const {
  const std::size_t base = frames.empty() ? 0 : frames.back().scope_base;
  // The index is compared before it is decremented, so the unsigned counter also ends properly at
  // a base of 0.
  for (std::size_t i = scopes.size(); i-- > base;) {
    const auto it = scopes[i].find(name);
    if (it != scopes[i].end()) return &it->second;
  }
  if (base > 0) {
    const auto it = scopes.front().find(name);
    if (it != scopes.front().end()) return &it->second;
  }
  return nullptr;
}

// Shares the const search so both follow the same visibility rules; the cast is allowed because
// this object is not const here.
Binding* Elab::lookup_mut(std::string_view name) { return const_cast<Binding*>(std::as_const(*this).lookup(name)); }

// Replaces a binding of the same name in the innermost scope without complaint. Refusing
// duplicates is the work of `check_name`, which has to run first.
void Elab::bind(std::string name, Binding binding) {
  if (scopes.empty()) internal_fault("a scope");
  scopes.back().insert_or_assign(std::move(name), std::move(binding));
}

Done Elab::not_reserved(const ast::Name& name, std::string_view what) const {
  if (lex::reserved_word(name.text)) {
    return fail("Q106", name.loc,
                "`" + name.text + "` is a word of the language; give the " + std::string(what) + " another name");
  }
  return Unit{};
}

Done Elab::check_name(const ast::Name& name, std::string_view what) const {
  KIV_CHECK(not_reserved(name, what));
  // A gate's, subroutine's or callout's name holds in every scope.
  KIV_CHECK(not_a_gate_name(name, what));
  // Names in `global_names` clash only outside bodies. The name is recorded in `global_lookups`
  // before the search, so a name that is not found is recorded as well.
  if (frames.empty()) {
    if (global_lookups) global_lookups->insert(name.text);
    const auto it = global_names.find(name.text);
    if (it != global_names.end()) {
      return fail("Q101", name.loc,
                  "`" + name.text + "` is also " + std::string(it->second) + "; give the " + std::string(what) +
                      " another name");
    }
  }
  // Only the innermost scope counts, so a block may reuse a name of an enclosing one.
  if (scopes.back().contains(name.text)) return fail("Q101", name.loc, name.text + " is declared twice");
  return Unit{};
}

// Builds the whole declaration locally and appends it as the last step, so a refused signature
// leaves `externs` as it was.
Done Elab::declare_extern(const ast::Name& name, const std::optional<parser::ExternSignature>& signature,
                          const ast::Loc& at) {
  if (!signature) {
    return fail("Q125", at,
                name.text + ": a callout's arguments are written as types, `extern f(bit[8], uint[32]) -> bit[4];`");
  }
  const bool twice = std::any_of(externs.begin(), externs.end(),
                                 [&](const ExternDecl& d) { return d.name == name.text; });
  if (twice) return fail("Q101", name.loc, name.text + " is declared twice");
  ExternDecl decl{name.text, {}, std::nullopt};
  for (const ast::Type& written : signature->args) {
    KIV_TRY(const Ty t, ty(written));
    // The first number tags the type: 0 bit, 1 uint, 2 int, 3 angle; the second is the width. A
    // plain `bit` counts as width 1, while the other three need a written width: `uint[32]`
    // becomes {1, 32}, and a bare `uint` leaves `arg` empty and is refused.
    std::optional<std::pair<std::uint8_t, std::uint32_t>> arg;
    if (const auto* b = std::get_if<Ty::Bit>(&t.kind)) {
      arg = {0, b->width.value_or(1)};
    } else if (const auto* u = std::get_if<Ty::Uint>(&t.kind); u && u->width) {
      arg = {1, *u->width};
    } else if (const auto* i = std::get_if<Ty::Int>(&t.kind); i && i->width) {
      arg = {2, *i->width};
    } else if (const auto* a = std::get_if<Ty::Angle>(&t.kind); a && a->width) {
      arg = {3, *a->width};
    }
    if (!arg) {
      return fail("Q125", at,
                  name.text + ": a callout takes `bit[n]`, `uint[k]`, `int[k]` and `angle[k]`, k from 1 to 64, not " +
                      t.name());
    }
    decl.args.push_back(*arg);
  }
  if (signature->result) {
    KIV_TRY(const Ty t, ty(*signature->result));
    const auto* b = std::get_if<Ty::Bit>(&t.kind);
    if (!b) {
      return fail("Q125", at,
                  name.text + ": a callout returns `bit[n]` or nothing, not " + t.name() +
                      ": the reader holds no other value set at run time");
    }
    decl.result = b->width.value_or(1);
  }
  externs.push_back(std::move(decl));
  return Unit{};
}

// Strips index expressions from the outside in, so `c[1][0]` gives `c`. An expression that does
// not rest on an identifier gives nullopt.
std::optional<std::string> Elab::base_name(const ast::Expr& e) const {
  const ast::Expr* at = &e;
  while (const auto* ix = std::get_if<ast::E::Index>(&at->kind)) at = ix->base.get();
  if (const auto* id = std::get_if<ast::E::Ident>(&at->kind)) return id->text;
  return std::nullopt;
}

void Elab::annotations(const ast::Stmt& stmt) {
  const bool is_while = std::holds_alternative<ast::S::While>(stmt.kind);
  for (const ast::Annotation& a : stmt.annotations) {
    // This annotation is passed over without a note on a `while` only; on any other statement it
    // is noted like the rest.
    if (is_while && a.name == "kiv.max_iterations") continue;
    note("Q013", a.loc, "the annotation `@" + a.name + "` is kept, not applied");
  }
}

}  // namespace kiv_zuverur::qasm::elab

namespace kiv_zuverur::qasm::elab {

// The first set that holds the name decides, so the order matters for the wording
// `not_a_gate_name` builds from it.
std::optional<Elab::Callable> Elab::callable_kind(std::string_view name) const {
  if (gates.contains(name)) return Callable::Gate;
  if (defs.contains(name)) return Callable::Subroutine;
  if (extern_names.contains(name)) return Callable::Extern;
  if (opaque_names.contains(name)) return Callable::Opaque;
  return std::nullopt;
}

namespace {

std::string_view callable_text(Elab::Callable c) {
  switch (c) {
    case Elab::Callable::Gate: return "a gate";
    case Elab::Callable::Subroutine: return "a subroutine";
    case Elab::Callable::Extern: return "an `extern`";
    case Elab::Callable::Opaque: return "an `opaque` gate";
  }
  return "a gate";
}

}  // namespace

Done Elab::not_a_gate_name(const ast::Name& name, std::string_view what) const {
  const std::optional<Callable> kind = callable_kind(name.text);
  if (!kind) return Unit{};
  const std::string_view is = callable_text(*kind);
  return fail("Q101", name.loc,
              "`" + name.text + "` is also " + std::string(is) + "; give the " + std::string(what) + " another name");
}

Diagnostic Elab::gate_call_name_fault(const ast::Name& name, bool is_value) const {
  return fail("Q103", name.loc,
              "`" + name.text + "` is " + (is_value ? "a variable" : "a register") +
                  " here, not a gate: give the one or the other another name");
}

Diagnostic Elab::physical_indexed(const std::string& name, const ast::Loc& at) const {
  return fail("Q110", at, "`" + name + "` is one physical qubit, not a register; name it without an index");
}

// Checks each gate of a broadcast call by itself. Operands of one qubit are repeated at every
// position; the others must hold at least `width` qubits. With {5} and {4, 5, 6} at width 3,
// position 1 pairs 5 with 5 and is refused at the second operand. With {0, 1} and {1, 0} no
// position repeats a qubit, so the call passes.
Done Elab::distinct_operands(const std::vector<std::vector<std::uint32_t>>& operands,
                             const std::vector<ast::Expr>& written, std::size_t width) const {
  if (operands.size() < 2) return Unit{};
  const auto at = [&](std::size_t j, std::size_t i) {
    return operands[j].size() == 1 ? operands[j][0] : operands[j][i];
  };
  // Operands of one qubit each name the same qubits at every position.
  const bool single = std::all_of(operands.begin(), operands.end(), [](const auto& o) { return o.size() == 1; });
  const std::size_t positions = single ? 1 : width;
  const auto twice = [&](std::size_t j, std::uint32_t q) {
    return fail("Q109", written[j].loc, "qubit " + std::to_string(q) + " named twice in one gate");
  };
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < positions; ++i) {
    // Cleared for each position, since one qubit may appear in different gates of the same
    // broadcast.
    seen.clear();
    for (std::size_t j = 1; j < operands.size(); ++j) {
      const std::uint32_t q = at(j, i);
      // A few operands are compared in turn; many through a set.
      if (operands.size() <= 16) {
        for (std::size_t k = 0; k < j; ++k) {
          if (at(k, i) == q) return twice(j, q);
        }
      } else {
        // The inner loop starts at operand 1, so operand 0 has to be put in here. Both routes then
        // report the first operand that repeats an earlier one.
        if (j == 1) seen.insert(at(0, i));
        if (!seen.insert(q).second) return twice(j, q);
      }
    }
  }
  return Unit{};
}

// Only words the failure; the caller finds the repeat. The value is 128 bits wide, which
// `std::to_string` does not take, hence `value::decimal`.
Diagnostic Elab::twice_in_switch(i128 value, const ast::Loc& at) const {
  return fail("Q101", at, "`case " + value::decimal(value) + "` stands twice in this `switch`: each value selects one case");
}

}  // namespace kiv_zuverur::qasm::elab
