#include "engine/named_call.hpp"
#include "text.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace kiv_zuverur::engine::named_call {

namespace {

// "a", "a and b", "a, b and c".
std::string listed(std::initializer_list<std::string_view> calls) {
  std::string out;
  std::size_t i = 0;
  for (std::string_view call : calls) {
    if (i > 0) out += i + 1 == calls.size() ? " and " : ", ";
    out += call;
    ++i;
  }
  return out;
}

}  // namespace

Status pick(std::string_view name, std::initializer_list<std::string_view> calls, std::string_view tool) {
  if (std::find(calls.begin(), calls.end(), name) != calls.end()) return success();
  return Error{text::excerpt(name) + ": no such call on " + std::string(tool) + "; the calls are " + listed(calls)};
}

namespace {

Error give(std::string_view name, std::string_view key) {
  return Error{text::excerpt(name) + ": give \"" + std::string(key) + "\""};
}

}  // namespace

Result<const nlohmann::ordered_json*> required(const nlohmann::ordered_json& args, std::string_view name,
                                               std::string_view key) {
  if (args.is_object()) {
    const auto found = args.find(key);
    if (found != args.end()) return &*found;
  }
  return give(name, key);
}

Result<std::string_view> text_member(const nlohmann::ordered_json& args, std::string_view name, std::string_view key) {
  KIV_TRY(const nlohmann::ordered_json* found, required(args, name, key));
  if (!found->is_string()) return give(name, key);
  return std::string_view(found->get_ref<const std::string&>());
}

}  // namespace kiv_zuverur::engine::named_call
