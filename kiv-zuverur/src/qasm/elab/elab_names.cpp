// Names and scopes: visibility through blocks and bodies, the checks a new
// name passes before it is bound, extern declarations and annotations.
#include <algorithm>
#include <array>

#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

const Binding* Elab::lookup(std::string_view name) const {
  const std::size_t base = frames.empty() ? 0 : frames.back().scope_base;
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

Binding* Elab::lookup_mut(std::string_view name) { return const_cast<Binding*>(std::as_const(*this).lookup(name)); }

void Elab::bind(std::string name, Binding binding) {
  if (scopes.empty()) internal_fault("a scope");
  scopes.back().insert_or_assign(std::move(name), std::move(binding));
}

Done Elab::check_name(const ast::Name& name, std::string_view what) const {
  if (lex::reserved_word(name.text)) {
    return fail("Q106", name.loc,
                "`" + name.text + "` is a word of the language; give the " + std::string(what) + " another name");
  }
  if (frames.empty()) {
    if (global_lookups) global_lookups->insert(name.text);
    const auto it = global_names.find(name.text);
    if (it != global_names.end()) {
      return fail("Q101", name.loc,
                  "`" + name.text + "` is also " + std::string(it->second) + "; give the " + std::string(what) +
                      " another name");
    }
  }
  if (scopes.back().contains(name.text)) return fail("Q101", name.loc, name.text + " is declared twice");
  return Unit{};
}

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

std::optional<std::string> Elab::base_name(const ast::Expr& e) const {
  const ast::Expr* at = &e;
  while (const auto* ix = std::get_if<ast::E::Index>(&at->kind)) at = ix->base.get();
  if (const auto* id = std::get_if<ast::E::Ident>(&at->kind)) return id->text;
  return std::nullopt;
}

void Elab::annotations(const ast::Stmt& stmt) {
  const bool is_while = std::holds_alternative<ast::S::While>(stmt.kind);
  for (const ast::Annotation& a : stmt.annotations) {
    if (is_while && a.name == "kiv.max_iterations") continue;
    note("Q013", a.loc, "the annotation `@" + a.name + "` is kept, not applied");
  }
}

}  // namespace kiv_zuverur::qasm::elab

namespace kiv_zuverur::qasm::elab {

Done Elab::not_a_gate_name(const ast::Name& name, std::string_view what) const {
  std::optional<std::string_view> is;
  if (gates.contains(name.text)) is = "a gate";
  if (defs.contains(name.text)) is = "a subroutine";
  if (!is) return Unit{};
  return fail("Q101", name.loc,
              "`" + name.text + "` is also " + std::string(*is) + "; give the " + std::string(what) + " another name");
}

Diagnostic Elab::gate_call_name_fault(const ast::Name& name, bool is_value) const {
  return fail("Q103", name.loc,
              "`" + name.text + "` is " + (is_value ? "a variable" : "a register") +
                  " here, not a gate: give the one or the other another name");
}

Diagnostic Elab::twice_in_switch(i128 value, const ast::Loc& at) const {
  return fail("Q101", at, "`case " + value::decimal(value) + "` stands twice in this `switch`: each value selects one case");
}

}  // namespace kiv_zuverur::qasm::elab
