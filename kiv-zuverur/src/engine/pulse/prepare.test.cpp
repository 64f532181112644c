/*
 * Runs whole requests through prepare() and checks either the refusal or the prepared run. Most
 * requests come from request_with(), which adds a small valid program to the members under test,
 * so that a refusal comes from those members and not from the program. The accepted cases check
 * the default and given shots and seed, the plan's size, and that a delay alone is enough to run.
 */
#include "engine/pulse/prepare.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::pulse {
namespace {

// One play of two samples on qubit 0, which is why the plan below is expected to have qubit 0
// alone and 2 samples.
constexpr const char* kProgram =
    "OPENQASM 3;\n"
    "cal { extern port d0; frame q0 = newframe(d0, 5.0e9, 0); }\n"
    "defcal x $0 { play(q0, {0.5, 0.5}); }\n"
    "x $0;\n";

// The members are written without the outer braces, and an empty string gives a request with the
// program alone. The program is set last, so it replaces a "qasm" among the members.
Json request_with(const std::string& members) {
  Json request = Json::parse("{" + members + "}");
  request["qasm"] = kProgram;
  return request;
}

std::string prepare_refusal(const Json& request) {
  const auto p = prepare(request);
  return p.ok() ? std::string("(prepared)") : p.error().message;
}

TEST(PulsePrepare, RequestRefusals) {
  struct Case {
    Json request;
    std::string refused;
  };
  const std::string no_such =
      "\"observables\": a pulse run takes qasm, shots, seed, pulse and target; observables, amplitudes, noise, "
      "compile, repair, intent and mitigate belong to the circuit methods (its decay comes from T1 and T2) [J040]";
  const std::string shots = "shots is a whole number of at most 1000000 [J005]";
  // The case with observables also has bad shots, which shows that unknown members are refused
  // first. In the T2 case, T1 is 0.1 us or 100 ns, so the limit is 200 ns and 0.2005 us, or 200.5
  // ns, is just over it.
  const std::vector<Case> cases = {
      {Json::array(), "a job is a JSON object [J001]"},
      {request_with(R"("observables": [], "shots": -1)"), no_such},
      {request_with(R"("dry_run": true, "contract": {}, "method": "pulse", "verdict": false)"), "(prepared)"},
      {request_with(R"("verdict": "yes")"), "\"verdict\" is true or false; a pulse run always carries its verdict [J040]"},
      {request_with(R"("verdict": null)"), "\"verdict\" is true or false; a pulse run always carries its verdict [J040]"},
      {Json{{"qasm", "OPENQASM 3;"}},
       "the schedule plays nothing: a pulse run needs a calibration that plays, delays or captures on a frame [J040]"},
      {request_with(R"("pulse": {"levels": 3, "qubits": {"0": {"t1_us": 0.1, "t2_us": 0.2005}}})"),
       "qubit 0: T2 (200.5 ns) is at most 2·T1 (200 ns) [J040]"},
      {request_with(R"("pulse": {"substeps": 4096, "tolerance": 1e-300})"), "(J041)"},
      {request_with(R"("shots": 1000001)"), shots},
      {request_with(R"("shots": -1)"), shots},
      {request_with(R"("shots": 10.5)"), shots},
      {request_with(R"("seed": -3)"), "seed is a whole number [J040]"},
  };
  for (const Case& c : cases) {
    const std::string got = prepare_refusal(c.request);
    // "(J041)" is a marker and not a message: for a tolerance that cannot be met, the code alone
    // is compared, and the message is printed if that fails.
    if (c.refused == "(J041)") {
      EXPECT_EQ(prepare(c.request).error().code(), "J041") << got;
    } else {
      EXPECT_EQ(got, c.refused) << c.request.dump();
    }
  }
}

TEST(PulsePrepare, ShotsSeedAndPlan) {
  auto p = prepare(request_with(""));
  ASSERT_TRUE(p.ok()) << p.error().message;
  EXPECT_EQ(p->shots, 1024u);
  EXPECT_EQ(p->seed, 1u);
  EXPECT_EQ(p->text, kProgram);
  EXPECT_EQ(p->plan.qubits, std::vector<std::uint32_t>{0});
  EXPECT_EQ(p->plan.samples, 2u);
  EXPECT_EQ(p->plan.order, 12u);
  EXPECT_EQ(p->description["qubits"][0]["qubit"], 0);
  EXPECT_FALSE(p->target.has_value());
  // Whole numbers however written, as the main road and the receipt read them.
  auto spelled = prepare(request_with(R"("shots": 1e3, "seed": 7.0)"));
  ASSERT_TRUE(spelled.ok()) << spelled.error().message;
  EXPECT_EQ(spelled->shots, 1000u);
  EXPECT_EQ(spelled->seed, 7u);

  // A zero that was sent must be kept and not mistaken for an absent value, which would give 1024
  // and 1.
  p = prepare(request_with(R"("shots": 0, "seed": 0)"));
  ASSERT_TRUE(p.ok()) << p.error().message;
  EXPECT_EQ(p->shots, 0u);
  EXPECT_EQ(p->seed, 0u);

  // A delay alone is an instruction: nothing plays, but the run is prepared.
  Json delayed = Json{{"qasm",
                       "OPENQASM 3;\ncal { extern port d0; frame q0 = newframe(d0, 5.0e9, 0); }\n"
                       "defcal x $0 { delay[4dt] q0; }\nx $0;\n"}};
  // The four-sample delay is the program's one instruction, and that is enough for the schedule
  // not to count as empty.
  EXPECT_EQ(prepare_refusal(delayed), "(prepared)");
}

}  // namespace
}  // namespace kiv_zuverur::engine::pulse
