#include "json.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kiv_zuverur::json {

Result<Json> parse(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return Error{std::string("the JSON text does not read: ") + e.what()};
  }
}

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

const Json& member_or_null(const Json& value, std::string_view key) {
  static const Json kNull;
  const Json* m = member(value, key);
  return m ? *m : kNull;
}

std::optional<std::string_view> string_member(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  if (!m || !m->is_string()) return std::nullopt;
  return std::string_view(m->get_ref<const std::string&>());
}

std::optional<bool> bool_member(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  if (!m || !m->is_boolean()) return std::nullopt;
  return m->get<bool>();
}

std::optional<std::int64_t> int_member(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  if (!m) return std::nullopt;
  if (m->is_number_integer() && !m->is_number_unsigned()) return m->get<std::int64_t>();
  if (m->is_number_unsigned()) {
    auto u = m->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (m->is_number_float()) {
    double d = m->get<double>();
    // 2^63 itself does not fit; every double below it that is whole does.
    if (std::isfinite(d) && d == std::floor(d) && d >= -0x1.0p63 && d < 0x1.0p63) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<double> number_member(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  if (!m || !m->is_number()) return std::nullopt;
  return m->get<double>();
}

std::string_view type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "value";
  }
}

}  // namespace kiv_zuverur::json
