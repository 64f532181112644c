// The version history document of one program, {"versions": [...]}, as the
// interface keeps it: its records, their reader and their writers. Reading
// checks only the form; whether ids, parents, digests and seals hold is the
// verifier's matter, so a history that fails it still reads.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"
#include "typed_json.hpp"

namespace kiv_zuverur::engine::versions {

// The kind of hand that made a version.
enum class Kind { person, assistant, agent, engine, origin };

// How a version came about.
enum class How { start, edit, proposal, merge };

std::string_view word(Kind kind);
std::string_view word(How how);

struct By {
  Kind kind = Kind::person;
  // Which one of that kind: a model's name, the feature that made the text,
  // a proposer's name, or where text from outside came from.
  std::optional<std::string> name;
  bool operator==(const By&) const = default;
};

// The review of a proposal: which of the changes it offered were accepted,
// and which the person's rules blocked.
struct Review {
  std::string proposed;
  std::size_t offered = 0;
  std::vector<std::size_t> accepted;
  std::vector<std::size_t> blocked;
  bool operator==(const Review&) const = default;
};

struct Version {
  std::string id;
  std::vector<std::string> parents;
  std::string source;
  By by;
  How how = How::start;
  std::optional<std::string> note;
  std::optional<Review> review;
  std::uint64_t at = 0;  // milliseconds since the Unix epoch, as the caller gave it
  std::string digest;
  std::optional<nlohmann::ordered_json> seal;  // kept as read, whatever its shape
  bool operator==(const Version&) const = default;
};

struct History {
  std::vector<Version> versions;

  // The document read; the first fault is "not a history: {fault}".
  static Result<History> from_json(const nlohmann::ordered_json& document);
  static Result<History> from_json(const typed_json::Value& document);

  // {"versions": [...]}
  nlohmann::ordered_json to_json() const;

  // Each version's place in the list by id; of two sharing an id, the later.
  std::map<std::string, std::size_t> positions() const;

  bool operator==(const History&) const = default;
};

// The writers, members in their fixed order, empty lists and absent optional
// members left out. Version digests hash their output.
nlohmann::ordered_json to_json(const By& by);
nlohmann::ordered_json to_json(How how);
nlohmann::ordered_json to_json(const Review& review);
nlohmann::ordered_json to_json(const Version& version);

}  // namespace kiv_zuverur::engine::versions
