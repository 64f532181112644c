#include "debug_form.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur_qpu {
namespace {

namespace native = kiv_zuverur::zuverur_toolchain::native;

TEST(DebugForm, GatesWithTheirPlacesAndTurns) {
  const std::vector<std::pair<native::NativeGate, std::string>> cases = {
      {native::Rz{0, {1, 2}}, "Rz(0, Dyadic { m: 1, k: 2 })"},
      {native::Prx{7, {3, 3}, {0, 0}}, "Prx(7, Dyadic { m: 3, k: 3 }, Dyadic { m: 0, k: 0 })"},
      {native::Sx{1}, "Sx(1)"},
      {native::Zz{2, 65535, {1, 1}}, "Zz(2, 65535, Dyadic { m: 1, k: 1 })"},
      {native::Move{0, 5}, "Move(0, 5)"},
  };
  for (const auto& [gate, text] : cases) EXPECT_EQ(debug_form(gate), text);
}

TEST(DebugForm, TextsQuotedWithEscapes) {
  EXPECT_EQ(debug_form(std::vector<std::string>{}), "[]");
  EXPECT_EQ(debug_form(std::vector<std::string>{"c0", "a\"b\n"}), R"(["c0", "a\"b\n"])");
}

}  // namespace
}  // namespace kiv_zuverur_qpu
