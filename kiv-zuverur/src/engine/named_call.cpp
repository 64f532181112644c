#include "engine/named_call.hpp"
#include "text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/members.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "typed_json.hpp"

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
  return members::missing(text::excerpt(name) + ": give \"" + std::string(key) + "\"");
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

Result<qasm::Inputs> whole_inputs(const nlohmann::ordered_json& inputs) {
  constexpr std::string_view kPrefix = "inputs: ";
  if (inputs.is_null()) return qasm::Inputs{};
  // Coded as a job's request codes them: a value that does not read, and a
  // whole number past what every reader reads alike.
  if (!inputs.is_object()) {
    return not_an_object(std::string(kPrefix) + "expected an object of input names to integers, found " +
                         inputs.type_name());
  }
  qasm::Inputs out;
  for (auto it = inputs.begin(); it != inputs.end(); ++it) {
    const nlohmann::ordered_json& v = it.value();
    const std::string name = std::string(kPrefix) + text::quoted(it.key());
    if (!v.is_number()) return not_a_whole_number(name + ": expected a whole number, found " + v.type_name(), v);
    const double d = v.get<double>();
    if (!v.is_number_integer() && !(std::isfinite(d) && d == std::floor(d))) {
      return not_a_whole_number(name + ": expected a whole number, found the number " + json::dump(v), v);
    }
    if (inputs_code(v) == "J005") {
      return not_a_whole_number(
          name + ": " + text::excerpt(json::dump(v)) +
              " is past ±9007199254740991 (2^53 − 1), the whole numbers every JSON reader reads alike",
          v);
    }
    out.insert_or_assign(it.key(), v.is_number_integer() ? v.get<std::int64_t>() : static_cast<std::int64_t>(d));
  }
  return out;
}

std::string_view inputs_code(const nlohmann::ordered_json& value) {
  constexpr auto kMost = static_cast<std::int64_t>(json::kMostExactWhole);
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() > json::kMostExactWhole ? "J005" : "J003";
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    return n < -kMost || n > kMost ? "J005" : "J003";
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Every double past the bound is whole.
    return std::fabs(d) > static_cast<double>(json::kMostExactWhole) ? "J005" : "J003";
  }
  return "J003";
}

Error not_a_whole_number(std::string words, const nlohmann::ordered_json& value) {
  return refusal::tag(std::move(words), inputs_code(value));
}

Error not_an_object(std::string words) { return refusal::tag(std::move(words), "J003"); }

Result<qasm::Inputs> stored_inputs(const nlohmann::ordered_json& inputs, std::string_view before) {
  Result<qasm::Inputs> read = typed_json::map<qasm::Inputs>(typed_json::from_document(inputs), typed_json::i64);
  if (read.ok()) return read;
  // The value the reader refused: the first, in the order written, that is
  // no signed 64-bit integer.
  std::string_view code = "J003";
  if (inputs.is_object()) {
    for (const auto& [name, value] : inputs.items()) {
      if (!typed_json::i64(typed_json::from_document(value)).ok()) {
        code = inputs_code(value);
        break;
      }
    }
  }
  return refusal::tag(Error::wrapped(before, read.error()), code);
}

}  // namespace kiv_zuverur::engine::named_call
