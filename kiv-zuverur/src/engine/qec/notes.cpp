/*
 * Turns request members into usable values and collects a note for each one passed over. The
 * readers append to the caller's list and go on instead of failing; the list is written into the
 * result at the end, by one function that sets "notes" and another that puts new notes ahead of
 * those already there.
 */
#include "engine/qec/notes.hpp"

#include "engine/catalog/catalog.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::qec {

using Json = nlohmann::ordered_json;

std::optional<std::uint64_t> whole_or_note(const Json& value, std::string_view name, std::string_view instead,
                                           Notes& notes) {
  if (value.is_null()) return std::nullopt;
  const std::optional<std::uint64_t> whole = json::whole_count(value);
  if (!whole) notes.push_back(passed_over(name, value, catalog::not_whole(value), instead));
  return whole;
}

std::optional<std::string_view> word_or_note(const Json& value, std::string_view name, std::string_view instead,
                                             Notes& notes) {
  // The view points into the string held by `value`, so it is valid only while that JSON value
  // lives unchanged.
  if (value.is_string()) return std::string_view(value.get_ref<const std::string&>());
  if (!value.is_null()) notes.push_back(passed_over(name, value, "is not a string", instead));
  return std::nullopt;
}

// Both bounds are themselves allowed, and `least` must not exceed `most`. The note quotes `given`,
// as the request wrote it, not `count`.
std::uint64_t held_or_note(std::uint64_t count, const Json& given, std::string_view name, std::uint64_t least,
                           std::uint64_t most, Notes& notes) {
  if (count < least) {
    notes.push_back(passed_over(name, given, "is below " + std::to_string(least), std::to_string(least) + " used"));
    return least;
  }
  if (count > most) {
    notes.push_back(passed_over(name, given, "is past " + std::to_string(most), std::to_string(most) + " used"));
    return most;
  }
  return count;
}

std::string passed_over(std::string_view name, const Json& value, std::string_view why, std::string_view instead) {
  return catalog::passed_over_note(name, value, why, instead);
}

void add_notes(Json& result, const Notes& notes) {
  if (notes.empty()) return;
  Json listed = Json::array();
  for (const std::string& note : notes) listed.push_back(note);
  result["notes"] = std::move(listed);
}

void notes_first(Json& result, const Notes& notes) {
  // Indexing a non-object by name would throw, or turn a null into an object.
  if (notes.empty() || !result.is_object()) return;
  Json listed = Json::array();
  for (const std::string& note : notes) listed.push_back(note);
  // Earlier notes are copied before "notes" is overwritten: "a" put before ["b"] gives ["a", "b"].
  // A "notes" that is not an array is replaced.
  if (const Json* kept = json::member(result, "notes"); kept != nullptr && kept->is_array()) {
    for (const Json& note : *kept) listed.push_back(note);
  }
  result["notes"] = std::move(listed);
}

}  // namespace kiv_zuverur::engine::qec
