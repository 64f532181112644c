#include "engine/formats/jeff_runner.hpp"

namespace kiv_zuverur::engine::formats::jeff {

// least form: qubit and register operations are not read yet; every one is refused.
R<Values> Runner::qubit_op(std::uint16_t, const Gate*, Values, Stmts&, std::string_view what) {
  return qasm::diag::Diagnostic(std::string(what) + ": qubit operations are not read yet", "Q700");
}

// least form: see qubit_op.
R<Values> Runner::qureg_op(std::uint16_t, Values, std::string_view what) {
  return qasm::diag::Diagnostic(std::string(what) + ": register operations are not read yet", "Q700");
}

R<Values> Runner::gate(const Gate&, Values, Stmts&, std::string_view what) {
  return qasm::diag::Diagnostic(std::string(what) + ": gates are not read yet", "Q700");
}

R<std::uint32_t> Runner::qubit(const V& value, std::string_view what) const {
  if (const auto* q = value.as<V::Qubit>()) return q->qubit;
  return qasm::diag::Diagnostic(std::string(what) + ": a qubit is expected", "Q713");
}

}  // namespace kiv_zuverur::engine::formats::jeff
