#include "engine/taste.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/named_call.hpp"

namespace kiv_zuverur::engine::taste {

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json&) {
  KIV_CHECK(named_call::pick(name, {"rank", "next", "summary", "choose", "features"}, "the taste model"));
  // least form: the taste model is not built yet; no ranking or profile is made
  // up.
  return Error{std::string(name) + ": the taste model is not built into this engine yet"};
}

}  // namespace kiv_zuverur::engine::taste
