#include "engine/named_call.hpp"
#include "text.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace kiv_zuverur::engine::named_call {

Status pick(std::string_view name, std::initializer_list<std::string_view> calls, std::string_view tool) {
  if (std::find(calls.begin(), calls.end(), name) != calls.end()) return success();
  return Error{text::excerpt(name) + ": no such call on " + std::string(tool)};
}

Result<std::string_view> text_member(const nlohmann::ordered_json& args, std::string_view name, std::string_view key) {
  if (args.is_object()) {
    const auto found = args.find(key);
    if (found != args.end() && found->is_string()) return std::string_view(found->get_ref<const std::string&>());
  }
  return Error{text::excerpt(name) + ": give \"" + std::string(key) + "\""};
}

}  // namespace kiv_zuverur::engine::named_call
