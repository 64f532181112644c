// The verdict document "kiv.zuverur.verdict/1": its starting form, the
// reading of the program it judges, that program's smells, and the closing
// step that decides its level, rank, holds and statement from the rest.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::verdict {

using Json = nlohmann::ordered_json;

// How far a verdict got, weakest first; the rank is the place in that order.
struct Level {
  enum Value : std::uint8_t { Refused = 0, Parsed = 1, Executed = 2, Evidence = 3, Proof = 4 };
  Value value = Refused;

  // The level named exactly (lower case), or none.
  static std::optional<Level> parse(std::string_view name);
  std::string_view name() const;
  int rank() const { return value; }
  bool operator==(const Level&) const = default;
};

// A verdict with "schema" set, "level", "rank", "holds", "statement" and
// "executed" null, "parsed" as given, and "intent", "critique" and "repairs"
// empty. Later writes replace members in place, so this order stays.
Json base(Json parsed);

// The "parsed" object of a program text, and its reading when it reads.
struct Parsed {
  Json object;
  std::optional<qasm::Reading> reading;
};

// Reads the text with no inputs, again with controlled gates kept whole
// when the ordinary reading stops at more controls or gates than it lowers.
Parsed parsed(std::string_view text);

// The "parsed" object of a diagnostic that refused a program: its JSON, then
// "ok" false and "text", the diagnostic's text.
Json unread(const qasm::diag::Diagnostic& diagnostic);

// The "critique" list of a program text: {"kind", "message", "lines"} for
// each smell of its critique. When the critique cannot be made, one entry of
// kind "unavailable" carries its message, so that no verdict passes a program
// as free of smells that nobody looked at.
Json smells(std::string_view text);

// Sets "level", "rank", "holds" and "statement" from the other members.
// Never fails: mistyped members read as absent.
void conclude(Json& verdict);

// The phrase a statement gives a check's "how" word; an unknown word stands
// for itself.
std::string how_words(std::string_view how);

}  // namespace kiv_zuverur::engine::verdict
