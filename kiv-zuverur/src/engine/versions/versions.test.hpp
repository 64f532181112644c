// Keys and authors shared by the tests of version histories.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/versions/history.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::versions::testing {

inline sig::SigningKey key(std::uint8_t seed = 1) {
  std::array<std::uint8_t, 32> bytes{};
  bytes[0] = seed;
  return sig::SigningKey::from_seed(bytes);
}

inline By by(Kind kind, std::optional<std::string> name = std::nullopt) { return By{kind, std::move(name)}; }

}  // namespace kiv_zuverur::engine::versions::testing
