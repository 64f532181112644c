#include "engine/provider.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::engine::provider {
namespace {

TEST(ClassOfProvenance, WordsAndWhatTheyMean) {
  const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> cases = {
      {"silicon", "measured"},
      {"silicon:ankaa-3", std::nullopt},
      {"simulator", "simulated"},
      {"emulator", "simulated"},
      {"simulator:sv1", "simulated"},
      {"emulator:h1-1e", "simulated"},
      {"simulator:", "simulated"},
      {"Simulator", std::nullopt},
      {"simulators", std::nullopt},
      {"", std::nullopt},
      {":simulator", std::nullopt},
  };
  for (const auto& [provenance, cls] : cases) EXPECT_EQ(class_of_provenance(provenance), cls) << provenance;
}

}  // namespace
}  // namespace kiv_zuverur::engine::provider
