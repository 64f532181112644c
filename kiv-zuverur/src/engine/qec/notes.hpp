// What the reading of an error-correction request passed over: a member of
// another type than its own, or a whole number past what the operation
// runs, each said in the result's "notes" with what ran instead ("seed -1
// is below 0: 1 used"), so that what ran is said beside a request whose
// text says otherwise. Whole numbers are read as the job request's form
// reads them: 5, 5.0 and 5e0 are all 5.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::qec {

using Notes = std::vector<std::string>;

// `value` as a whole number of 0 or more however it is written; none when it
// is null (a member absent reads so), or, noted as "{name} {value} {why}:
// {instead}", when it is anything else.
std::optional<std::uint64_t> whole_or_note(const nlohmann::ordered_json& value, std::string_view name,
                                           std::string_view instead, Notes& notes);

// `value` as a string; none when it is null, or, noted, when it is of
// another type.
std::optional<std::string_view> word_or_note(const nlohmann::ordered_json& value, std::string_view name,
                                             std::string_view instead, Notes& notes);

// `count`, read from `given`, held from `least` to `most`; a count outside
// is noted ("rounds 100 is past 50: 50 used").
std::uint64_t held_or_note(std::uint64_t count, const nlohmann::ordered_json& given, std::string_view name,
                           std::uint64_t least, std::uint64_t most, Notes& notes);

// A note for `value` read past: "{name} {value} {why}: {instead}".
std::string passed_over(std::string_view name, const nlohmann::ordered_json& value, std::string_view why,
                        std::string_view instead);

// Appends "notes", the list of `notes`, to a result object that has any.
void add_notes(nlohmann::ordered_json& result, const Notes& notes);

// Puts `notes` (the request's members passed over) before the notes a result
// has, making its "notes" when it has none.
void notes_first(nlohmann::ordered_json& result, const Notes& notes);

}  // namespace kiv_zuverur::engine::qec
