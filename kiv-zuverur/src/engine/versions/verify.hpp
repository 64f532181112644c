// Verification of a history handed in from outside: everything recording
// guarantees (names, parents and their counts, digests, seals, reviews) is
// checked again, and every problem is listed rather than the first; and the
// check of a job against the version its request names.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/versions/history.hpp"

namespace kiv_zuverur::engine::versions {

struct Check {
  bool ok = true;
  std::size_t versions = 0;
  std::size_t sealed = 0;  // the versions whose seal was checked
  std::vector<std::string> problems;
  // For each version, the did:key of the key its seal names; none when it
  // is unsealed or its seal names no valid key.
  std::vector<std::optional<std::string>> signers;

  // {"ok", "versions", "sealed", "problems", "signers"}
  nlohmann::ordered_json to_json() const;
};

}  // namespace kiv_zuverur::engine::versions
