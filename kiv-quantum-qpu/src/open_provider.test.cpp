#include "open_provider.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::open_provider {
namespace {

TEST(BasisNamed, ExactFamilyNamesOnly) {
  const std::vector<std::pair<std::string, std::optional<std::uint8_t>>> cases = {
      {"rzsxxcz", 0}, {"prxcz", 1},         {"gpizz", 2},    {"prxrzxx", 3},  {" gpizz", std::nullopt},
      {"PRXCZ", std::nullopt}, {"prxcz ", std::nullopt}, {"", std::nullopt}, {"gpi", std::nullopt},
  };
  for (const auto& [text, basis] : cases) EXPECT_EQ(basis_named(text), basis) << text;
}

TEST(Channels, LabelNameWhereTheyLead) {
  const Http http(std::make_unique<transport::Curl>(), "https://provider.test/v1", std::nullopt);
  EXPECT_EQ(http.label(), "https://provider.test/v1");
  const Process process({"/opt/provider", "--mode", "fast"}, Secret{"cred-123"}, std::chrono::seconds(120));
  EXPECT_EQ(process.label(), "/opt/provider --mode fast");
}

}  // namespace
}  // namespace kiv_zuverur_qpu::open_provider
