// The members a request may hold, at every depth: one table per form of
// request (a job request, its compile, an observable, an error-correction
// request, ...), checked once, where the request arrives, before any of its
// values is read. A member no table at its place knows is refused naming its
// whole path ("`compile.levle` is no member of a compile; ..."), so a
// misspelt member never runs as if it were absent. A member a page or a
// stored document may send on purpose, which this form does not read, is
// listed as passed over: the reading says so in a note instead.
//
// The tables name members, and may give the kind of value a member holds
// (a text, a number, a list, ...), so that a value of another kind is
// refused naming its path before any reader sees it; what else a value must
// be is its reader's business, and a member whose reader checks the names
// inside it (a noise object, a contract) is listed without a table of its
// own.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::members {

using Json = nlohmann::ordered_json;

struct Table;

// What a value holds below it, as far as names go. A shape applies to the
// values it fits: a table to an object, `each` to an array's elements; any
// other value has nothing below it to check.
struct Shape {
  const Table* table = nullptr;  // an object's members
  const Shape* each = nullptr;   // each element of an array
  // An object whose form its own members decide (a decode on a code or on a
  // circuit): the table for that object, chosen before it is checked.
  const Table* (*pick)(const Json& object) = nullptr;
};

// Whether a member is read by the form, or sent on purpose and not read.
enum class Fate : std::uint8_t { Read, PassedOver };

// The kind of value a member holds; `Any` leaves it to the member's reader.
// `Count` is a whole number from 0 up to 2^53 - 1, however written.
enum class Kind : std::uint8_t { Any, Text, Number, Count, Flag, Object, List };

struct Member {
  std::string_view name;
  Shape shape = {};
  Fate fate = Fate::Read;
  // For a member passed over: why, as the note says it ("a decode on a code
  // reads no circuit").
  std::string_view why = {};
  Kind kind = Kind::Any;
};

struct Table {
  // The form, as the refusal names it: "a compile" in "`compile.levle` is no
  // member of a compile".
  std::string_view what;
  std::span<const Member> members;
};

// Checks `value` against `shape`, `at` being where the value stands (empty
// for a request itself). A member that is null counts as absent. The first
// member, depth first in the order written, that the table at its place does
// not know, or whose value is not of the kind the table gives, is refused
// with `code`, the code of the request's own refusals
// (J003 for a job, J009 for an error-correction request, ...). On success, a
// note for each member passed over, in the order found: "{path}: {why};
// passed over".
Result<std::vector<std::string>> check(const Json& value, const Shape& shape, std::string_view code,
                                       std::string_view at = {});

// The note for a member whose value runs as something else than it says:
// "{name} {value} {why}: {instead}", the value as compact JSON (excerpted
// when long), as "shots 1.5 is not a whole number: 1024 used".
std::string passed_over_note(std::string_view name, const Json& value, std::string_view why, std::string_view instead);

// The refusal of a request without a member it must hold (or holding it as
// no value of the kind it takes): `words`, which name the member ("give
// \"qasm\": the program"), with J001, the code a job request without its
// program is refused with, so that every form refuses a missing member alike.
Error missing(std::string words);

// The names of the members a table reads (those passed over left out),
// joined by ", ".
std::string names_of(const Table& table);

// How a path is written in a message: between backquotes, each name shown
// as a name from outside is.
std::string shown_path(std::string_view path);

}  // namespace kiv_zuverur::engine::members
