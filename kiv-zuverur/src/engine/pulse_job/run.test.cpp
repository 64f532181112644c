/*
 * Sends small pulse programs through plan and run and checks the result documents, then checks the
 * digests on a schedule built by hand. result_of joins the two calls as a caller would: the
 * request is planned first and run under that plan. The cases cover a program without captures,
 * captures at one sample, captures at two samples, and a plan that belongs to another method. The
 * digest test calls digests directly and runs no simulation.
 */
#include "engine/pulse_job/run.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>

#include "engine/compile/counts.hpp"
#include "engine/pulse/programs.test.hpp"
#include "engine/pulse/pulse.hpp"

namespace kiv_zuverur::engine::pulse {
namespace {

constexpr std::uint64_t kRunUnlimited = std::numeric_limits<std::uint64_t>::max();

Json run_request_of(const std::string& program) { return Json{{"qasm", program}, {"method", "pulse"}}; }

// The request run under its own plan.
Json result_of(const Json& request) {
  const auto planned = plan(request, kRunUnlimited);
  // ADD_FAILURE records the message without leaving the function; a fatal ASSERT cannot be used in
  // a helper that returns a value. A refused plan is replaced by an empty one, and a refused run
  // by a null document.
  if (!planned.ok()) ADD_FAILURE() << planned.error().message;
  auto ran = run(request, planned.value_or(catalog::Plan{}));
  if (!ran.ok()) ADD_FAILURE() << ran.error().message;
  return ran.value_or(Json());
}

TEST(PulseRun, TheFinalStateReadWithoutCaptures) {
  const Json result = result_of(run_request_of(testing::on_qubits_01()));
  const Json& pulse = result["pulse"];
  // The names follow the characters of an outcome key from left to right, so in the key "01" qubit
  // $0 is read as 1 and $1 as 0.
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
  // Json keeps members in insertion order, so the layout itself is checked: these eight come
  // first, in this order, and "pulse" and "verdict" close the document. The size check asks for at
  // least ten members, so the closing pair cannot overlap the first eight.
  const std::vector<std::string> expected = {"method", "qubits", "gates", "accuracy", "counts", "distinct_outcomes",
                                             "omitted_shots", "shots"};
  ASSERT_GE(members.size(), expected.size() + 2);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), members.begin()));
  EXPECT_EQ(members.back(), "verdict");
  EXPECT_EQ(members[members.size() - 2], "pulse");
  EXPECT_EQ(result["gates"], 2);

  Json request = run_request_of(testing::on_qubits_01());
  // Zero shots differs from absent shots: no counts are sampled and both members are left out.
  // Three levels bring in the leakage member, which the first request did not have.
  request["shots"] = 0;
  request["pulse"] = Json{{"levels", 3}};
  const Json quiet = result_of(request);
  EXPECT_FALSE(quiet.contains("counts") || quiet.contains("shots"));
  EXPECT_EQ(quiet["pulse"]["leakage"].size(), 2u);
  // The same request gives the same bits.
  EXPECT_EQ(quiet, result_of(request));
}

TEST(PulseRun, CapturesAtOneSampleIntoTheProgramsBits) {
  const Json result = result_of(run_request_of(testing::captured(true)));
  const Json& pulse = result["pulse"];
  EXPECT_EQ(pulse["read"], "the captures, at their one first sample, into the program's bits");
  EXPECT_EQ(pulse["outcome_bits"], Json::parse(R"(["c[2]", "c[1]", "c[0]"])"));
  std::vector<std::string> keys;
  for (const auto& [k, ignored] : pulse["distribution"].items()) keys.push_back(k);
  // Four of the eight three-bit strings appear because the leftmost bit, c[2], is 0 in each: only
  // c[1] and c[0] vary.
  EXPECT_EQ(keys, (std::vector<std::string>{"000", "001", "010", "011"}));
  // Qubit 0 was driven a little and writes c[1]; qubit 1 stays at 0.
  EXPECT_GT(pulse["distribution"]["010"].get<double>(), 0.0);
  EXPECT_EQ(pulse["distribution"]["001"].get<double>(), 0.0);
  ASSERT_EQ(pulse["captures"].size(), 2u);
  EXPECT_EQ(pulse["captures"][0]["bit"], "c[1]");
  EXPECT_EQ(pulse["captures"][0]["frame"], "r0");
}

TEST(PulseRun, CapturesAtTwoSamplesHaveNoDistribution) {
  const Json result = result_of(run_request_of(testing::captured(false)));
  // The member is still written, as null, while counts and shots are left out of the document.
  EXPECT_TRUE(result["pulse"]["distribution"].is_null());
  EXPECT_FALSE(result.contains("counts") || result.contains("shots"));
  EXPECT_EQ(result["pulse"]["captures"].size(), 2u);
  EXPECT_EQ(result["pulse"]["populations"].size(), 4u);
}

TEST(PulseRun, RefusesAnotherMethodsPlan) {
  catalog::Plan other;
  other.method = "statevector";
  EXPECT_EQ(run(run_request_of(testing::on_qubits_01()), other).error().message,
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
  // Each pair is replaced at its first occurrence only, so the hashes agree only if the schedule
  // text holds no second number that the two forms write differently.
  for (const auto& [general, canonical] : {std::pair{"1e-07", "1e-7"}, std::pair{"\"duration_ns\":0.0", "\"duration_ns\":0"}}) {
    const std::size_t at = text.find(general);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::string_view(general).size(), canonical);
  }
  EXPECT_EQ(d["schedule"], compile::hash_hex(text));
  // A single calibration has nothing to be joined to, so no line feed goes into its hash.
  schedule.calibrations = {"cal { }"};
  d = digests("prog", schedule);
  EXPECT_EQ(d["calibrations"], "3874a9b85b1ed87175de85ec4e68c1e89b74d80bdc907501572de3fe96ba16f6");
}

}  // namespace
}  // namespace kiv_zuverur::engine::pulse
