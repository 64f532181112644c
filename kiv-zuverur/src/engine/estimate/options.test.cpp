/*
 * Checks `read_settings` and `clock_of` on small JSON requests: the defaults, the six reference
 * qubits, the refusals, the ends of the ranges, and qubits described as objects. Refusals go
 * through `refusal_of` and are compared whole, so a reworded message or a reordered list of
 * members fails here. The tests share no state and can run in any order.
 */
#include "engine/estimate/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::estimate {
namespace {

using json::Json;

// `parse` throws on malformed JSON, so the strings must be well formed even when the setting
// inside is a bad one.
Json request(const char* text) { return Json::parse(text); }

// An accepted request comes back as "(read)", so a missing refusal shows up as a plain mismatch,
// and `error()` is called just when there is an error.
std::string refusal_of(const char* text) {
  const auto settings = read_settings(request(text));
  return settings.ok() ? std::string("(read)") : settings.error().message;
}

// The expected qubit is the row ns-e4: `qubit_name` holds the request's spelling, while the label
// "(ns, 1e-4)" sits inside the params. The steps clock shows as an absent `reaction_ns`.
TEST(EstimateOptions, AProgramAloneTakesEveryDefault) {
  const auto settings = read_settings(request(R"({"qasm": "OPENQASM 3.0;"})"));
  ASSERT_TRUE(settings.ok());
  const Options& o = settings->options;
  EXPECT_EQ(o.qubit_name, "ns-e4");
  EXPECT_EQ(o.qubit, (zuverur_resource::QubitParams{"(ns, 1e-4)", 50.0, 100.0, 0.0001, 0.0001,
                                                    zuverur_resource::InstructionSet::gate}));
  EXPECT_EQ(o.budget, 0.001);
  EXPECT_EQ(o.calibration.choice(), calibration::Calibration::Choice::exact_matching);
  EXPECT_EQ(o.max_slowdown, 256u);
  EXPECT_EQ(o.exported, Export::none);
  EXPECT_FALSE(settings->clock.reaction_ns.has_value());

  // Null counts as absent.
  const auto nulls = read_settings(request(
      R"({"budget": null, "qubit": null, "calibration": null, "max_slowdown": null, "clock": null, "export": null})"));
  ASSERT_TRUE(nulls.ok());
  EXPECT_EQ(nulls->options.budget, 0.001);
  EXPECT_EQ(nulls->options.qubit_name, "ns-e4");
}

// Ties each short name to its label and kind, so labels swapped between rows of the table would be
// caught.
TEST(EstimateOptions, ReferenceQubitsReadByExactName) {
  const struct {
    const char* name;
    const char* label;
    bool measured;
  } cases[] = {
      {"us-e3", "(us, 1e-3)", false},   {"us-e4", "(us, 1e-4)", false},   {"ns-e3", "(ns, 1e-3)", false},
      {"ns-e4", "(ns, 1e-4)", false},   {"meas-e4", "(ns, 1e-4)*", true}, {"meas-e6", "(ns, 1e-6)*", true},
  };
  for (const auto& c : cases) {
    // The outer braces make an object of the one pair, {"qubit": "us-e3"} for the first case.
    const auto settings = read_settings(Json{{"qubit", c.name}});
    ASSERT_TRUE(settings.ok()) << c.name;
    EXPECT_EQ(settings->options.qubit_name, c.name);
    EXPECT_EQ(settings->options.qubit.name, c.label);
    EXPECT_EQ(settings->options.qubit.measurement_based(), c.measured);
  }
  // Case matters in the lookup, and the list of names follows the order of the table.
  EXPECT_EQ(refusal_of(R"({"qubit": "NS-E4"})"),
            "\"qubit\": no reference qubit NS-E4; they are us-e3, us-e4, ns-e3, ns-e4, meas-e4, meas-e6 (or give one "
            "as an object) [QE08]");
}

// Each case is one request and its whole message. The one with budget 2 and qubit "nope" has two
// faults and pins which is reported first: the budget. The slowdown cases lie on both sides of the
// range or have the wrong type, as 2.0 and "8" do. The clock cases include an extra key, both
// excluded ends of the reaction time, and 0.05 µs, which is 50 ns against the default qubit's 100
// ns measurement.
TEST(EstimateOptions, EachSettingRefusesWithItsOwnMessage) {
  const std::string budget = "\"budget\" is the probability the run may fail, between 0 and 1 (exclusive) [QE08]";
  const std::string slowdown = "\"max_slowdown\" is a whole number from 1 to 4096 [QE08]";
  const std::string clock =
      "\"clock\" is \"steps\" (the default: three logical steps a Toffoli) or {\"reaction_us\": t}: a Toffoli a tick "
      "of the reaction time, t µs, above 0 and below 1e9 [QE08]";
  const struct {
    const char* request;
    std::string message;
  } cases[] = {
      {"[1]",
       "an estimate's request is an object: {\"qasm\" | \"counts\" | \"routine\", \"budget\", \"qubit\", "
       "\"calibration\", \"max_slowdown\", \"clock\", \"export\"} [QE08]"},
      {R"({"budget": 0})", budget},
      {R"({"budget": 1})", budget},
      {R"({"budget": "0.1"})", budget},
      {R"({"budget": true})", budget},
      {R"({"budget": 2, "qubit": "nope"})", budget},
      {R"({"qubit": 4})", "\"qubit\" is a reference qubit's name or an object [QE08]"},
      // A misspelt member, at any depth, once estimated with its default.
      {R"({"max_slowdwn": 8})",
       "`max_slowdwn` is no member of an estimate's request; its members are qasm, counts, routine, budget, qubit, "
       "calibration, max_slowdown, clock, export, name [QE08]"},
      {R"({"qubit": {"gate_n": 50, "meas_ns": 100, "clifford_error": 0.001, "t_error": 0.001}})",
       "`qubit.gate_n` is no member of a qubit's description; its members are name, instruction_set, gate_ns, "
       "meas_ns, clifford_error, t_error [QE08]"},
      {R"({"calibration": "exact matching"})",
       "\"calibration\" is exact_matching (the default), union_find or assumed [QE08]"},
      {R"({"max_slowdown": 4097})", slowdown},
      {R"({"max_slowdown": 0})", slowdown},
      {R"({"max_slowdown": -1})", slowdown},
      {R"({"max_slowdown": 2.0})", slowdown},
      {R"({"max_slowdown": "8"})", slowdown},
      {R"({"export": "qir"})",
       "\"export\" is counts (the logical-counts document) or routine (the routine document) [QE08]"},
      {R"({"clock": "reaction"})", clock},
      {R"({"clock": 5})", clock},
      {R"({"clock": {"reaction_us": 1, "slowdown": 2}})", clock},
      {R"({"clock": {"reaction_us": 0}})", clock},
      {R"({"clock": {"reaction_us": 1e9}})", clock},
      {R"({"clock": {"reaction_us": 0.05}})",
       "a reaction time of 0.05 µs is shorter than a measurement on this qubit, 0.1 µs, and a reaction includes the "
       "measurement it reacts to [QE08]"},
  };
  // `EXPECT_EQ` carries on after a failure, and the printed request tells which case it was.
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.request), c.message) << c.request;
}

// Takes values at the edges: 4096 and 1 are both allowed slowdowns, and a reaction time of 0.1 µs
// equals the default qubit's 100 ns measurement, which passes because just a shorter one is
// refused.
TEST(EstimateOptions, SettingsWithinTheirRangesRead) {
  const auto settings = read_settings(request(
      R"({"budget": 0.01, "calibration": "union_find", "max_slowdown": 4096, "export": "routine",
          "clock": {"reaction_us": 0.1}})"));
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->options.budget, 0.01);
  EXPECT_EQ(settings->options.calibration.choice(), calibration::Calibration::Choice::union_find);
  EXPECT_EQ(settings->options.max_slowdown, 4096u);
  EXPECT_EQ(settings->options.exported, Export::routine);
  EXPECT_EQ(settings->clock.reaction_ns, std::optional<double>(100.0));
  EXPECT_EQ(read_settings(request(R"({"clock": "steps"})"))->clock, Clock{});
  EXPECT_EQ(read_settings(request(R"({"max_slowdown": 1})"))->options.max_slowdown, 1u);
}

TEST(EstimateOptions, AQubitObjectIsReadMemberByMember) {
  // A missing number and one at the excluded upper bound get the same text, so both cases share
  // it.
  const char* t_error_bounds = "the qubit's \"t_error\" is a number between 0 and 1 (exclusive) [QE08]";
  EXPECT_EQ(refusal_of(R"({"qubit": {"gate_ns": 20, "meas_ns": 200, "clifford_error": 0.001}})"), t_error_bounds);
  EXPECT_EQ(refusal_of(R"({"qubit": {"gate_ns": 20, "meas_ns": 200, "clifford_error": 0.001, "t_error": 1}})"),
            t_error_bounds);
  EXPECT_EQ(refusal_of(R"({"qubit": {"gate_ns": 1e12, "meas_ns": 200, "clifford_error": 0.001, "t_error": 0.1}})"),
            "the qubit's \"gate_ns\" is a number between 0 and 1000000000000 (exclusive) [QE08]");
  // Both members are wrong; the instruction set is judged before the numbers, so its refusal wins.
  EXPECT_EQ(refusal_of(R"({"qubit": {"instruction_set": "pulse", "gate_ns": "x"}})"),
            "\"instruction_set\" is gate or measurement, not pulse [QE08]");
  // The numbers around the absent "meas_ns" are valid, which shows that a missing number is
  // refused and has no default.
  EXPECT_EQ(refusal_of(R"({"qubit": {"gate_ns": 20, "clifford_error": 0.001, "t_error": 0.1}})"),
            "the qubit's \"meas_ns\" is a number between 0 and 1000000000000 (exclusive) [QE08]");

  const auto custom = read_settings(
      request(R"({"qubit": {"gate_ns": 20, "meas_ns": 200, "clifford_error": 0.001, "t_error": 0.01}})"));
  ASSERT_TRUE(custom.ok());
  // With no "name", both the request's name and the label become custom, and the instruction set
  // is gate without a note.
  EXPECT_EQ(custom->options.qubit_name, "custom");
  EXPECT_EQ(custom->options.qubit, (zuverur_resource::QubitParams{"custom", 20.0, 200.0, 0.001, 0.01,
                                                                  zuverur_resource::InstructionSet::gate}));

  const auto named = read_settings(request(
      R"({"qubit": {"name": "", "instruction_set": 5, "gate_ns": 20, "meas_ns": 200, "clifford_error": 0.001,
                    "t_error": 0.01}})"));
  ASSERT_TRUE(named.ok());
  // An empty name is a text and is kept without a note, unlike the 5 given as instruction set.
  EXPECT_EQ(named->options.qubit_name, "");
  EXPECT_FALSE(named->options.qubit.measurement_based());
  // A text member holding no text runs as its default, and says so.
  EXPECT_EQ(named->passed_over, std::vector<std::string>{"qubit.instruction_set 5 is not a string: gate used"});
  EXPECT_TRUE(custom->passed_over.empty());
  const auto unnamed = read_settings(request(
      R"({"qubit": {"name": ["ion"], "gate_ns": 20, "meas_ns": 200, "clifford_error": 0.001, "t_error": 0.01}})"));
  ASSERT_TRUE(unnamed.ok());
  EXPECT_EQ(unnamed->options.qubit_name, "custom");
  // The note quotes the value as JSON, so the array appears with its brackets and quotes.
  EXPECT_EQ(unnamed->passed_over, std::vector<std::string>{"qubit.name [\"ion\"] is not a string: custom used"});

  const auto measured = read_settings(request(
      R"({"qubit": {"name": "ion", "instruction_set": "measurement", "gate_ns": 20, "meas_ns": 200,
                    "clifford_error": 0.001, "t_error": 0.01}})"));
  ASSERT_TRUE(measured.ok());
  EXPECT_EQ(measured->options.qubit.name, "ion");
  EXPECT_TRUE(measured->options.qubit.measurement_based());
}

// An array has no members to look up, so the default applies instead of a refusal. The second
// request names no qubit or program: `clock_of` reads the clock alone and turns 2 µs into 2000 ns.
TEST(EstimateOptions, TheClockOfARequestThatIsNotAnObjectIsSteps) {
  const auto clock = clock_of(request("[1, 2]"));
  ASSERT_TRUE(clock.ok());
  EXPECT_FALSE(clock->reaction_ns.has_value());
  EXPECT_EQ(clock_of(request(R"({"clock": {"reaction_us": 2}})"))->reaction_ns, std::optional<double>(2000.0));
}

}  // namespace
}  // namespace kiv_zuverur::engine::estimate
