// A guard for the tables of members, shared by each request's tests: every
// member a table admits is read by some reader, so that given a value of a
// kind no reader takes it is refused, or said in the answer's notes, and
// never runs as if it were absent. The names come from the table itself,
// through the refusal of a member it does not know, so a member added to a
// table without a reader shows in the guard of its request.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::members::testing {

using Json = nlohmann::ordered_json;

// The names a refusal of an unknown member lists after "its members are ",
// up to the code that ends it.
inline std::vector<std::string> names_listed(const std::string& refusal) {
  const std::string lead = "its members are ";
  const std::size_t from = refusal.find(lead);
  const std::size_t to = refusal.rfind(" [");
  std::vector<std::string> names;
  if (from == std::string::npos || to == std::string::npos || to < from) return names;
  const std::string list = refusal.substr(from + lead.size(), to - from - lead.size());
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(", ", at), list.size());
    names.push_back(list.substr(at, comma - at));
    at = comma + 2;
  }
  return names;
}

// `request` with `value` set at the dotted `path` ("memory.distance"), the
// objects on the way made where they are missing.
inline Json with_at(Json request, std::string_view path, Json value) {
  Json* at = &request;
  for (std::size_t from = 0;;) {
    const std::size_t dot = path.find('.', from);
    const std::string name(path.substr(from, dot == std::string_view::npos ? path.npos : dot - from));
    if (!at->is_object()) *at = Json::object();
    at = &(*at)[name];
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  *at = std::move(value);
  return request;
}

// What a request runs to: the notes of its answer, or its refusal.
using Run = std::function<Result<Json>(const Json& request)>;

// Each member the table at `at` (empty for the request itself) admits,
// given a value of a kind no reader takes in `base`, a request that runs:
// it must be refused, or noted by a note that begins with its path. The
// names in `exempt` are read elsewhere, and are left to their own tests.
inline void expect_every_member_read(const Json& base, std::string_view at, const Run& notes_of,
                                     const std::vector<std::string>& exempt = {}) {
  const std::string prefix = at.empty() ? std::string() : std::string(at) + ".";
  ASSERT_TRUE(notes_of(base).ok()) << base.dump();
  const Result<Json> misspelt = notes_of(with_at(base, prefix + "zzz_unknown", 1));
  ASSERT_FALSE(misspelt.ok()) << base.dump();
  const std::vector<std::string> names = names_listed(misspelt.error().message);
  ASSERT_FALSE(names.empty()) << misspelt.error().message;
  for (const std::string& name : names) {
    if (std::find(exempt.begin(), exempt.end(), name) != exempt.end()) continue;
    const std::string path = prefix + name;
    SCOPED_TRACE(path);
    const Result<Json> ran = notes_of(with_at(base, path, Json::parse("[[[]]]")));
    if (!ran.ok()) continue;
    // A note on the member, or on one that holds it passed over whole.
    const auto says = [&](const std::string& note) {
      if (note.starts_with(path)) return true;
      for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1)) {
        if (note.starts_with(path.substr(0, dot) + ":")) return true;
      }
      return false;
    };
    const bool said = ran->is_array() && std::any_of(ran->begin(), ran->end(), [&](const Json& note) {
                        return note.is_string() && says(note.get_ref<const std::string&>());
                      });
    EXPECT_TRUE(said) << ran->dump();
  }
}

}  // namespace kiv_zuverur::engine::members::testing
