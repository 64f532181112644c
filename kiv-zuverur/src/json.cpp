#include "json.hpp"

#include <cmath>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>

namespace kiv_zuverur::json {

namespace {

Error too_deep(std::size_t most) {
  return Error{"arrays and objects nested more than " + std::to_string(most) + " deep"};
}

}  // namespace

// For a text that is not JSON the count may be off; the reader refuses such
// a text anyway.
Status text_nesting_within(std::string_view text, std::size_t most) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > most) return too_deep(most);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return success();
}

Result<Json> read(std::string_view text, std::size_t most) {
  KIV_CHECK(text_nesting_within(text, most));
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // The reader's description without its "[json.exception.…] " prefix.
    std::string_view what = e.what();
    if (const auto end = what.find("] "); !what.empty() && what.front() == '[' && end != std::string_view::npos) {
      what.remove_prefix(end + 2);
    }
    return Error{std::string(what)};
  }
}

Result<Json> parse(std::string_view text, std::size_t most) {
  auto value = read(text, most);
  if (!value.ok()) return Error{"the JSON text does not read: " + value.error().message};
  return value;
}

Status nesting_within(const Json& value, std::size_t most) {
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    if (depth + 1 > most) return too_deep(most);
    for (const Json& child : *v) pending.emplace_back(&child, depth + 1);
  }
  return success();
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
