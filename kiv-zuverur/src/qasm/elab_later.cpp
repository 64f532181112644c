// The services of the reader's later parts that the walker and the evaluator
// call: each of these refuses, naming the capability it lacks, until the part
// that owns it is built.
#include "qasm/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace v = value::v;

std::string not_built(std::string_view what) {
  return "internal: " + std::string(what) + " is not built into the reader yet";
}

}  // namespace


// least form: gradient tangents of names.
R<std::optional<double>> Elab::name_tangent(std::string_view, const ast::Loc& at) {
  return fail("Q129", at, not_built("following gradients through names"));
}


// least form: powers of gates.
R<std::vector<Prim>> Elab::power(std::vector<Prim>, const ast::Loc& at, double) {
  return fail("Q205", at, not_built("powers of gates"));
}

// least form: the inverse of gates (nothing reaches it before gate application exists).
std::vector<Prim> invert(std::vector<Prim>) { internal_fault(not_built("inverses of gates")); }

// least form: subroutine calls.
R<CallResult> Elab::call_def(const CallRequest& request) {
  return fail("Q005", request.at, not_built("calling the subroutine `" + request.name + "`"));
}

// least form: whether an expression calls a subroutine; none exists before definitions are read.
bool Elab::calls_def(const ast::Expr&) const { return false; }

// least form: whether an expression depends on a tracked tangent; none is tracked yet.
bool Elab::depends(const ast::Expr&) const { return false; }

Diagnostic Elab::runtime_value(std::string_view name, const ast::Loc& at) const {
  const std::string n(name);
  return fail("Q306", at,
              "`" + n + "` holds measured bits, known only at run time; conditions read bits directly (`if (" + n +
                  " == 3)`), and no other run-time value is held");
}

// least form: extern calls.
Done Elab::callout(std::string_view name, const std::vector<ast::Expr>&, Numbers, const ast::Loc& at) {
  return fail("Q125", at, not_built("calling the extern `" + std::string(name) + "`"));
}

// least form: tangents of expressions.
R<std::vector<double>> Elab::tangent(const ast::Expr& e) {
  return fail("Q129", e.loc, not_built("following gradients through expressions"));
}

// least form: a gate parameter read with its division flag.
R<double> Elab::real(const ast::Expr& e) { return fail("Q110", e.loc, not_built("gate parameters")); }

}  // namespace kiv_zuverur::qasm::elab
