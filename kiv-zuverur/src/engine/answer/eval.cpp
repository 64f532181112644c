#include "engine/answer/eval.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "engine/answer/prompt.hpp"

namespace kiv_zuverur::engine::answer::eval {

namespace {

using json::Json;

constexpr std::string_view kMarkerPrefix = "]]>kiv:";
constexpr std::string_view kReceiptMarker = "]]>kiv:receipt ";

// least form: the line reader and evaluator of the answer language are not
// in this engine yet. Every operation checks its arguments as the finished
// layer will, then refuses with this message instead of pretending to have
// read the answer; "marker" and "prompt" need no reader and are whole.
constexpr std::string_view kNotBuilt = "the answer reader is not built into this engine yet";

Result<std::string_view> text_of(const Json& arguments) {
  auto text = json::string_member(arguments, "text");
  if (!text) return Error{"give \"text\": the answer's text"};
  return *text;
}

bool carries_receipt_marker(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kReceiptMarker)) return true;
    start = end + 1;
  }
  return false;
}

Result<Json> reading(const Json& arguments) {
  if (auto text = text_of(arguments); !text.ok()) return text.error();
  return Error{std::string(kNotBuilt)};
}

Result<Json> value(const Json& arguments) {
  if (auto text = text_of(arguments); !text.ok()) return text.error();
  if (!json::string_member(arguments, "name")) return Error{"give \"name\": the statement's name"};
  return Error{std::string(kNotBuilt)};
}

Result<Json> verify(const Json& arguments) {
  auto text = text_of(arguments);
  if (!text.ok()) return text.error();
  if (!carries_receipt_marker(*text)) return Error{"the answer carries no receipt marker (]]>kiv:receipt {…})"};
  return Error{std::string(kNotBuilt)};
}

Result<Json> marker(const Json& arguments) {
  auto statement = json::string_member(arguments, "statement");
  if (!statement) return Error{"give \"statement\": the seal's name"};
  // A sealed result without a receipt still gets its marker, carrying null.
  const Json& receipt = json::member_or_null(json::member_or_null(json::member_or_null(arguments, "sealed"), "result"), "receipt");
  Json carried = Json::object();
  carried["statement"] = std::string(*statement);
  carried["receipt"] = receipt;
  Json answer = Json::object();
  answer["marker"] = std::string(kMarkerPrefix) + "receipt " + json::dump(carried);
  return answer;
}

}  // namespace

Result<Json> call(std::string_view name, const Json& arguments, const Context&) {
  if (name == "parse" || name == "snapshot" || name == "evaluate") return reading(arguments);
  if (name == "value") return value(arguments);
  if (name == "verify") return verify(arguments);
  if (name == "marker") return marker(arguments);
  if (name == "prompt") return Json{{"prompt", prompt()}};
  return Error{"no answer call " + std::string(name) + ": parse, snapshot, value, evaluate, verify, marker or prompt"};
}

}  // namespace kiv_zuverur::engine::answer::eval
