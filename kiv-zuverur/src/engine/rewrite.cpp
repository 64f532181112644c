#include "engine/rewrite.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "engine/named_call.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

// The program members each call reads, in the order it reads them.
std::span<const std::string_view> members_read(std::string_view name) {
  static constexpr std::string_view kApply[] = {"id", "qasm"};
  static constexpr std::string_view kTwo[] = {"a", "b"};
  static constexpr std::string_view kOne[] = {"qasm"};
  if (name == "apply") return kApply;
  if (name == "prove" || name == "explain") return kTwo;
  return kOne;
}

}  // namespace

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args) {
  KIV_CHECK(named_call::pick(name, {"options", "explain", "simplify", "apply", "prove"}, "the rewrites"));
  for (std::string_view key : members_read(name)) KIV_CHECK(named_call::text_member(args, name, key));
  // least form: checked rewrites are not built yet; no program is rewritten
  // unchecked.
  return Error{std::string(name) + ": checked rewrites are not built into this engine yet"};
}

std::optional<nlohmann::ordered_json> prove(const qasm::Program&, const qasm::Program&) {
  // least form: checked rewrites are not built yet, so nothing is proved and
  // a caller goes on to its next way of deciding; never a proof unearned.
  return std::nullopt;
}

}  // namespace kiv_zuverur::engine::rewrite
