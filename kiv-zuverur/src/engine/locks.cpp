#include "engine/locks.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/named_call.hpp"

namespace kiv_zuverur::engine::locks {

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json&) {
  KIV_CHECK(named_call::pick(name, {"held", "check", "brief"}, "the rules"));
  // least form: edit locks are not built yet; no edit is passed as keeping
  // rules that were never checked.
  return Error{std::string(name) + ": edit locks are not built into this engine yet"};
}

}  // namespace kiv_zuverur::engine::locks
