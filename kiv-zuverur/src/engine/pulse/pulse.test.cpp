#include "engine/pulse/pulse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>

#include "engine/compile/counts.hpp"
#include "engine/pulse/programs.test.hpp"
#include "engine/pulse/run.hpp"

namespace kiv_zuverur::engine::pulse {
namespace {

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
  EXPECT_TRUE(plan(request_of(testing::on_qubits_01()), memory).ok());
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
  request["shots"] = 0;
  const auto bounded = plan_bound(request, kUnlimited);
  ASSERT_TRUE(bounded.ok()) << bounded.error().message;
  EXPECT_EQ(bounded->sizes[0], 4u * 38u + 4u * 38u);
  EXPECT_EQ(bounded->sizes[1], 0u);
  EXPECT_EQ(bounded->sizes[3], 0u);
  EXPECT_GT(bounded->sizes[4], 16384u);
  // With shots, the counts' keys add to it.
  request.erase("shots");
  EXPECT_GT(plan_bound(request, kUnlimited)->sizes[0], 304u);
}

// The request run under its own plan.
Json result_of(const Json& request) {
  const auto planned = plan(request, kUnlimited);
  if (!planned.ok()) ADD_FAILURE() << planned.error().message;
  auto ran = run(request, planned.value_or(catalog::Plan{}));
  if (!ran.ok()) ADD_FAILURE() << ran.error().message;
  return ran.value_or(Json());
}

TEST(PulseRun, TheFinalStateReadWithoutCaptures) {
  const Json result = result_of(request_of(testing::on_qubits_01()));
  const Json& pulse = result["pulse"];
  EXPECT_EQ(pulse["outcome_bits"], Json::parse(R"(["$1", "$0"])"));
  EXPECT_EQ(pulse["distribution"], pulse["populations"]);
  std::vector<std::string> keys;
  for (const auto& [k, ignored] : pulse["populations"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"00", "01", "10", "11"}));
  EXPECT_EQ(result["shots"], 1024);  // absent shots: 1024 at seed 1
  EXPECT_TRUE(result.contains("counts"));
  EXPECT_FALSE(pulse.contains("leakage"));
  EXPECT_EQ(pulse["calibration"].size(), 4u);  // no target
  EXPECT_EQ(pulse["not_modelled"].size(), 1u);
  std::vector<std::string> members;
  for (const auto& [k, ignored] : result.items()) members.push_back(k);
  const std::vector<std::string> expected = {"method", "qubits", "gates", "accuracy", "counts", "distinct_outcomes",
                                             "omitted_shots", "shots"};
  ASSERT_GE(members.size(), expected.size() + 2);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), members.begin()));
  EXPECT_EQ(members.back(), "verdict");
  EXPECT_EQ(members[members.size() - 2], "pulse");
  EXPECT_EQ(result["gates"], 2);

  Json request = request_of(testing::on_qubits_01());
  request["shots"] = 0;
  request["pulse"] = Json{{"levels", 3}};
  const Json quiet = result_of(request);
  EXPECT_FALSE(quiet.contains("counts") || quiet.contains("shots"));
  EXPECT_EQ(quiet["pulse"]["leakage"].size(), 2u);
  // The same request gives the same bits.
  EXPECT_EQ(quiet, result_of(request));
}

TEST(PulseRun, CapturesAtOneSampleIntoTheProgramsBits) {
  const Json result = result_of(request_of(testing::captured(true)));
  const Json& pulse = result["pulse"];
  EXPECT_EQ(pulse["read"], "the captures, at their one first sample, into the program's bits");
  EXPECT_EQ(pulse["outcome_bits"], Json::parse(R"(["c[2]", "c[1]", "c[0]"])"));
  std::vector<std::string> keys;
  for (const auto& [k, ignored] : pulse["distribution"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"000", "001", "010", "011"}));
  // Qubit 0 was driven a little and writes c[1]; qubit 1 stays at 0.
  EXPECT_GT(pulse["distribution"]["010"].get<double>(), 0.0);
  EXPECT_EQ(pulse["distribution"]["001"].get<double>(), 0.0);
  ASSERT_EQ(pulse["captures"].size(), 2u);
  EXPECT_EQ(pulse["captures"][0]["bit"], "c[1]");
  EXPECT_EQ(pulse["captures"][0]["frame"], "r0");
}

TEST(PulseRun, CapturesAtTwoSamplesHaveNoDistribution) {
  const Json result = result_of(request_of(testing::captured(false)));
  EXPECT_TRUE(result["pulse"]["distribution"].is_null());
  EXPECT_FALSE(result.contains("counts") || result.contains("shots"));
  EXPECT_EQ(result["pulse"]["captures"].size(), 2u);
  EXPECT_EQ(result["pulse"]["populations"].size(), 4u);
}

TEST(PulseRun, RefusesAnotherMethodsPlan) {
  catalog::Plan other;
  other.method = "statevector";
  EXPECT_EQ(run(request_of(testing::on_qubits_01()), other).error().message,
            "a pulse run's plan has the method pulse, not statevector [J040]");
}

TEST(PulseDigests, HashTheTextsAndTheScheduleInCanonicalNumbers) {
  qasm::pulse::Schedule schedule;
  schedule.calibrations = {"cal { }", "defcal x $0 { }"};
  schedule.dt_ns = 1e-7;
  Json d = digests("prog", schedule);
  // b3sum of "prog", and of the two calibrations joined by one line feed.
  EXPECT_EQ(d["program"], "302758da53c5766c586bf2dcab2e58e1a9ce309192e07d97e590d8d46e95ead8");
  EXPECT_EQ(d["calibrations"], compile::hash_hex("cal { }\ndefcal x $0 { }"));
  // Doubles in the canonical number form (1e-7 and 0, where the general
  // writer gives 1e-07 and 0.0), so that another build writes the same text.
  std::string text = schedule.to_json().dump();
  for (const auto& [general, canonical] : {std::pair{"1e-07", "1e-7"}, std::pair{"\"duration_ns\":0.0", "\"duration_ns\":0"}}) {
    const std::size_t at = text.find(general);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::string_view(general).size(), canonical);
  }
  EXPECT_EQ(d["schedule"], compile::hash_hex(text));
  schedule.calibrations = {"cal { }"};
  d = digests("prog", schedule);
  EXPECT_EQ(d["calibrations"], "3874a9b85b1ed87175de85ec4e68c1e89b74d80bdc907501572de3fe96ba16f6");
}

}  // namespace
}  // namespace kiv_zuverur::engine::pulse
