// Who wrote each line and gate of a version: every line carries the hand of
// the version that last wrote it, found by walking the history from v0 and
// carrying each line forward through the one line matcher. A line a person
// reworked from the assistant's or an agent's line gets the mixed hand and
// remembers the version it first came from.
//
// The hands are what each version's recorder declared in "by". A version's
// seal shows which key recorded it, never whose hand wrote it: the shares and
// the attestation state what the history declares, and nothing more.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/versions/history.hpp"

namespace kiv_zuverur::engine::versions {

// The first five are the kinds of `By`, in the same order; the order also
// orders the shares' members.
enum class Hand : std::uint8_t { person, assistant, agent, engine, origin, assistant_then_person, agent_then_person };

std::string_view word(Hand hand);

// The attribution of one line of one version.
struct Cell {
  std::size_t version = 0;  // the position of the version that last wrote the line
  Hand hand = Hand::person;
  // With a mixed hand only: the position of the version where the assistant
  // or the agent first wrote the line a person reworked.
  std::optional<std::size_t> from;
  bool operator==(const Cell&) const = default;
};

// One line in blame, by version ids.
struct Line {
  std::string version;
  Hand hand = Hand::person;
  std::optional<std::string> from;

  // {"version", "hand", "from" when present}
  nlohmann::ordered_json to_json() const;
  bool operator==(const Line&) const = default;
};

// One combination of hand and author, with what it wrote.
struct Contributor {
  Kind kind = Kind::person;
  std::optional<std::string> name;
  Hand hand = Hand::person;
  std::uint64_t gates = 0;
  std::uint64_t lines = 0;

  // {"kind", "name" when present, "hand", "gates", "lines"}
  nlohmann::ordered_json to_json() const;
  bool operator==(const Contributor&) const = default;
};

// The shares of a version's gates and counted lines (neither blank nor a
// comment) by hand and by contributor; most gates first, then most lines.
struct Authorship {
  std::map<Hand, std::uint64_t> gates;
  std::map<Hand, std::uint64_t> lines;
  std::uint64_t of_gates = 0;
  std::uint64_t of_lines = 0;
  std::vector<Contributor> contributors;

  // {"gates", "lines", "of": {"gates", "lines"}, "contributors"}
  nlohmann::ordered_json to_json() const;
  bool operator==(const Authorship&) const = default;
};

}  // namespace kiv_zuverur::engine::versions
