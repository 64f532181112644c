/*
 * Passes the unroller's text on by move, or turns its diagnostic into a plain text error.
 */
#include "qasm/read/instantiation.hpp"

namespace kiv_zuverur::qasm::instantiation {

Result<std::string> instantiate(std::string_view source, const unroll::Inputs& inputs) {
  auto r = unroll::instantiate(source, inputs);
  if (!r.ok()) return r.error().to_error();
  return std::move(r).value();
}

}  // namespace kiv_zuverur::qasm::instantiation
