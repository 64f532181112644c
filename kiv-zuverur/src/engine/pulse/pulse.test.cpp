/*
 * Checks the pulse planner through its public calls, on a small program over two qubits: the
 * digits of key, the memory estimate at and below its limit, refusals passed on from prepare, and
 * the outcome term worked out by hand.
 */
#include "engine/pulse/pulse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>

#include "engine/compile/counts.hpp"
#include "engine/pulse/programs.test.hpp"

namespace kiv_zuverur::engine::pulse {
namespace {

// No estimate can exceed this budget, so tests that use it see refusals from the preparation and
// none from memory.
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

Json request_of(const std::string& program) { return Json{{"qasm", program}, {"method", "pulse"}}; }

TEST(PulseKey, BaseTwoDigitsMostSignificantFirst) {
  EXPECT_EQ(key(5, 3), "101");
  EXPECT_EQ(key(1, 4), "0001");
  EXPECT_EQ(key(6, 0), "");
}

TEST(PulsePlanOf, MemoryAgainstTheJobsBudget) {
  const auto unlimited = plan(request_of(testing::on_qubits_01()), kUnlimited);
  ASSERT_TRUE(unlimited.ok()) << unlimited.error().message;
  const std::uint64_t memory = unlimited->memory_bytes;
  // 32 MiB, 16 bytes per waveform sample, 96 per instruction, 64 per entry of
  // the 4 × 4 density matrix and per sample.
  EXPECT_EQ(memory, 33554432u + 16u * 5u + 96u * 2u + 64u * (16u + 3u));
  // The estimate itself is enough as a budget, which pins the comparison in plan_of as strict.
  EXPECT_TRUE(plan(request_of(testing::on_qubits_01()), memory).ok());
  // One byte short of 32 MiB, so the division rounds the budget down to 31 in the message.
  const auto refused = plan(request_of(testing::on_qubits_01()), 33554431);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the pulse run takes about 32 MiB; a job here takes at most 31 MiB [J005]");

  EXPECT_EQ(unlimited->method, "pulse");
  EXPECT_EQ(unlimited->qubits, 2u);
  EXPECT_FALSE(unlimited->target.has_value());
  EXPECT_FALSE(unlimited->metered);
  const std::string why = unlimited->why;
  EXPECT_EQ(why.rfind("a pulse schedule of 3 samples (1.5 ns) on $0, $1 at 2 levels: ", 0), 0u) << why;
  EXPECT_NE(why.find(" ns, each a series of order 12, the error within "), std::string::npos) << why;
}

// Both entry points must give the same message, since each returns the error of prepare unchanged.
TEST(PulsePlanOf, RefusalsOfThePreparationPassThrough) {
  Json request = request_of(testing::on_qubits_01());
  request["shots"] = 1000001;
  for (const auto& message : {plan(request, kUnlimited).error().message, plan_bound(request, kUnlimited).error().message}) {
    EXPECT_EQ(message, "shots is a whole number of at most 1000000 [J005]");
  }
  request.erase("shots");
  request["pulse"] = Json{{"dt", 1}};
  EXPECT_EQ(plan_bound(request, kUnlimited).error().code(), "J040");
}

TEST(PulsePlanBound, OutcomeTermOfTwoQubitsWithoutCaptures) {
  Json request = request_of(testing::on_qubits_01());
  // Zero shots skips the counts part, which leaves the bare outcome term to compare.
  request["shots"] = 0;
  const auto bounded = plan_bound(request, kUnlimited);
  ASSERT_TRUE(bounded.ok()) << bounded.error().message;
  // 2^2 states times 2 digits plus 36 bytes, once for the populations and once for the outcomes:
  // 152 + 152 = 304.
  EXPECT_EQ(bounded->sizes[0], 4u * 38u + 4u * 38u);
  EXPECT_EQ(bounded->sizes[1], 0u);
  EXPECT_EQ(bounded->sizes[3], 0u);
  EXPECT_GT(bounded->sizes[4], 16384u);
  // With shots, the counts' keys add to it.
  request.erase("shots");
  EXPECT_GT(plan_bound(request, kUnlimited)->sizes[0], 304u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::pulse
