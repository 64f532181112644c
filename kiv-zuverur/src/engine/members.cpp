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

std::string names_of(const Table& table) {
  std::vector<std::string_view> names;
  for (const Member& member : table.members) {
    if (member.fate == Fate::Read) names.push_back(member.name);
  }
  return text::joined(names);
}

std::string shown_path(std::string_view path) { return "`" + text::shown_name(path) + "`"; }

}  // namespace kiv_zuverur::engine::members
