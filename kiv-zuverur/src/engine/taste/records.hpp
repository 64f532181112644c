// The taste records: the two sides of a recorded choice, the choice, the
// profile that holds a person's choices, and the candidates offered for
// ranking. The interface keeps the profile and sends it back unchanged, so a
// profile written by one run must read, and write back the same, in the next.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/taste/features.hpp"
#include "result.hpp"
#include "typed_json.hpp"

namespace kiv_zuverur::engine::taste {

// The qualities a choice may be about, in their fixed order, each with its
// description.
struct Part {
  std::string_view name;
  std::string_view description;
};
inline constexpr std::array<Part, 5> kParts = {{
    {"economy", "what it spends: gates, depth, T gates"},
    {"clarity", "how readily it is read"},
    {"insight", "what it shows about the problem"},
    {"precision", "how exactly it does its job, under noise too"},
    {"utility", "how readily it is used elsewhere"},
}};

// One program of a choice as it stood when the choice was made.
struct Side {
  std::string digest;  // BLAKE3 of the source text as given, 64 hexadecimal digits
  std::string source;
  FeatureMap features;

  static Result<Side> from_json(const typed_json::Value& value);
  nlohmann::ordered_json to_json() const;
  bool operator==(const Side&) const = default;
};

struct Choice {
  Side chosen;
  Side other;
  std::optional<std::string> part;  // none: the programs as a whole
  std::string task;                 // "equivalent" or "prepares"
  std::string how;                  // how the two were proved to share it
  std::map<std::string, std::int64_t> inputs;
  std::uint64_t at = 0;  // seconds since 1970 as the caller gave them; 0 when not given

  static Result<Choice> from_json(const typed_json::Value& value);
  nlohmann::ordered_json to_json() const;
  bool operator==(const Choice&) const = default;
};

// The profile form this engine writes and reads.
inline constexpr std::uint32_t kProfileForm = 1;

struct Profile {
  std::uint32_t taste = kProfileForm;
  std::string name = "mine";
  std::vector<Choice> choices;  // oldest first

  // Reads by member name (or as a sequence of the members' values); the
  // error is the reader's message ("missing field `choices`").
  static Result<Profile> from_json(const typed_json::Value& value);
  static Result<Profile> from_json(const nlohmann::ordered_json& document);
  nlohmann::ordered_json to_json() const;
  bool operator==(const Profile&) const = default;
};

struct Candidate {
  std::string name;
  std::string qasm;
  std::optional<double> cost;
  bool operator==(const Candidate&) const = default;
};

// The candidates of a command's arguments: "candidates", a list of objects
// with a text "name" and "qasm" and a number "cost" (any other cost is none).
// Failures: "give \"candidates\": [{name, qasm, cost?}] [J001]", "a candidate
// needs a name", "a candidate needs its qasm".
Result<std::vector<Candidate>> candidates_of(const nlohmann::ordered_json& args);

}  // namespace kiv_zuverur::engine::taste
