#include "engine/formats/jeff_runner.hpp"

namespace kiv_zuverur::engine::formats::jeff {

namespace {

qasm::diag::Diagnostic numbers_not_read(std::string_view what) {
  // least form: integer and float operations are not read yet; every one is refused.
  return qasm::diag::Diagnostic(std::string(what) + ": integer and float operations are not read yet", "Q700");
}

}  // namespace

R<V> Runner::int_op(std::uint16_t, std::uint64_t, const Values&, const Ty*, std::string_view what) {
  return numbers_not_read(what);
}
R<V> Runner::int_array_op(std::uint16_t, const std::vector<std::uint64_t>&, std::optional<std::uint8_t>,
                          const Values&, const Ty*, std::string_view what) {
  return numbers_not_read(what);
}
R<V> Runner::float_op(std::uint16_t, double, const Values&, std::optional<std::uint8_t>, std::string_view what) {
  return numbers_not_read(what);
}
R<V> Runner::float_array_op(std::uint16_t, const std::vector<double>&, const Values&, std::string_view what) {
  return numbers_not_read(what);
}

}  // namespace kiv_zuverur::engine::formats::jeff
