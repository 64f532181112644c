#include "engine/equiv.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "qasm/read.hpp"

namespace kiv_zuverur::engine::equiv {

namespace {

json::Json unchecked_answer(std::string why) {
  return json::Json{{"verdict", "unchecked"}, {"how", "none"}, {"why", std::move(why)}};
}

}  // namespace

json::Json equivalent_programs(const qasm::Program&, const qasm::Program&) {
  // least form: the equivalence ladder is not built yet; nothing is called
  // equivalent or different until a rung has settled it.
  return unchecked_answer("the equivalence ladder is not built into this version yet, so the two programs were not compared");
}

json::Json equivalent(std::string_view first, std::string_view second) {
  // Both are read before either result is looked at.
  auto a = qasm::parse_lines_with(first, qasm::Inputs{});
  auto b = qasm::parse_lines_with(second, qasm::Inputs{});
  if (!a) return unchecked_answer("the first program does not read: " + a.error().message);
  if (!b) return unchecked_answer("the second program does not read: " + b.error().message);
  return equivalent_programs(a->first, b->first);
}

}  // namespace kiv_zuverur::engine::equiv
