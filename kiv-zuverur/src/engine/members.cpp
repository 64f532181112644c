#include "engine/members.hpp"

#include <algorithm>
#include <utility>

#include "engine/refusal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::members {

namespace {

const Member* find(const Table& table, std::string_view name) {
  const auto it = std::find_if(table.members.begin(), table.members.end(),
                               [&](const Member& member) { return member.name == name; });
  return it == table.members.end() ? nullptr : &*it;
}

Error unknown(const Table& table, const std::string& path, std::string_view code) {
  return refusal::tag(
      shown_path(path) + " is no member of " + std::string(table.what) + "; its members are " + names_of(table), code);
}

std::string_view kind_words(Kind kind) {
  switch (kind) {
    case Kind::Any: return "any value";
    case Kind::Text: return "a string";
    case Kind::Number: return "a number";
    case Kind::Count: return "a whole number from 0";
    case Kind::Flag: return "true or false";
    case Kind::Object: return "an object";
    case Kind::List: return "a list";
  }
  return "";
}

bool of_kind(const Json& value, Kind kind) {
  switch (kind) {
    case Kind::Any: return true;
    case Kind::Text: return value.is_string();
    case Kind::Number: return value.is_number();
    case Kind::Count:
      return value.is_number() && json::whole_literal(json::dump(value), json::kMostExactWhole).has_value();
    case Kind::Flag: return value.is_boolean();
    case Kind::Object: return value.is_object();
    case Kind::List: return value.is_array();
  }
  return false;
}

Error wrong_kind(const Member& member, const Json& value, const std::string& path, std::string_view code) {
  return refusal::tag(
      shown_path(path) + " is " + std::string(kind_words(member.kind)) + ", not " + text::excerpt(json::dump(value)),
      code);
}

// What a walk refuses with, and the notes it has made.
struct Walk {
  std::string_view code;
  std::vector<std::string> notes;
};

// Each member is checked, and what it holds below it, before the next is
// looked at, so the refusal names the first fault in the order written.
Status walk(const Json& value, const Shape& shape, const std::string& at, Walk& walked) {
  if (value.is_array() && shape.each != nullptr) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      KIV_CHECK(walk(value[i], *shape.each, json::element_location(at, i), walked));
    }
    return success();
  }
  if (!value.is_object()) return success();
  const Table* table = shape.pick != nullptr ? shape.pick(value) : shape.table;
  if (table == nullptr) return success();
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.value().is_null()) continue;
    const std::string path = json::member_location(at, it.key());
    const Member* member = find(*table, it.key());
    if (member == nullptr) return unknown(*table, path, walked.code);
    if (!of_kind(it.value(), member->kind)) return wrong_kind(*member, it.value(), path, walked.code);
    if (member->fate == Fate::PassedOver) {
      walked.notes.push_back(text::shown_name(path) + ": " + std::string(member->why) + "; passed over");
      continue;
    }
    KIV_CHECK(walk(it.value(), member->shape, path, walked));
  }
  return success();
}

}  // namespace

Result<std::vector<std::string>> check(const Json& value, const Shape& shape, std::string_view code,
                                       std::string_view at) {
  Walk walked{code, {}};
  KIV_CHECK(walk(value, shape, std::string(at), walked));
  return std::move(walked.notes);
}

std::string passed_over_note(std::string_view name, const Json& value, std::string_view why, std::string_view instead) {
  std::string note(name);
  note += ' ';
  note += text::excerpt(json::dump(value));
  note += ' ';
  note += why;
  note += ": ";
  note += instead;
  return note;
}

Error missing(std::string words) { return refusal::tag(std::move(words), "J001"); }

std::string names_of(const Table& table) {
  std::vector<std::string_view> names;
  for (const Member& member : table.members) {
    if (member.fate == Fate::Read) names.push_back(member.name);
  }
  return text::joined(names);
}

std::string shown_path(std::string_view path) { return "`" + text::shown_name(path) + "`"; }

}  // namespace kiv_zuverur::engine::members
