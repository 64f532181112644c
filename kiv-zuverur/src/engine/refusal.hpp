// Refusals of the engine: an error whose message is followed by its code in
// square brackets ("... [J005]"). Every refusal a job request can meet is
// tagged here, and any error can be turned into a refusal record that
// explains its code.
//
// J codes (requests and jobs) live in the table below; Q codes (reading and
// running a program) live with the reader and are only looked up here.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::refusal {

// What became of the thing a J code names. The numbering is fixed: other
// layers read the table directly.
enum class Outcome : std::uint8_t { Refused = 0, Retry = 1, Dropped = 2, Defaulted = 3, Warned = 4 };

// "refused", "retry", "dropped", "defaulted" or "warned".
std::string_view outcome_word(Outcome outcome);

struct CodeRow {
  std::string_view code;  // "J" and three digits
  Outcome outcome;
  std::string_view explanation;  // one paragraph for the person reading it
};

// Every J code, ascending by code (57 rows).
std::span<const CodeRow> j_codes();

// The row of a J code, by exact comparison; null when the table has none.
const CodeRow* find_code(std::string_view code);

// The refusal `message` with `code`: "{message} [{code}]"; a message that
// already ends with "[{code}]" keeps its text, so tagging twice is harmless.
// `code` is a J or Q code of four characters. Takes an owned message (moved
// in) or a fixed text alike; an error tagged keeps its own codes before
// `code`.
Error tag(std::string message, std::string_view code);
Error tag(Error inner, std::string_view code);

// The known codes of an error, in the order its message writes them, repeats
// kept: each code that stands in the J or the Q table. Codes that neither
// table holds are passed over.
std::vector<std::string> codes_in(const Error& error);

// The refusal of a message that arrives as text alone from outside the
// engine (a failed job's answer the page hands back to be judged): its codes
// are the known ones the text writes in square brackets, in order. An error
// made here keeps the codes it was made with instead.
Error from_text(std::string message);

// The refusal record of an error: {"message", "code", "codes", "outcome",
// "meaning"} in this order. The last known code decides "code", "outcome" and
// "meaning"; without one, "code" is null, "outcome" "failed", "meaning" "".
nlohmann::ordered_json refusal_json(const Error& error);

}  // namespace kiv_zuverur::engine::refusal
