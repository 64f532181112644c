/*
 * Drives the study through its single entry point, as a caller with JSON arguments would. One
 * helper expects a refusal and returns its message, the other expects an answer and returns it,
 * and both sign with fixture key 3. The tests cover the refusals and their order, the fixed
 * tables, one whole study from sealing a protocol to analysing its cohort, and cancellation by the
 * stop flag.
 */
#include "engine/study/study.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/study/cohort.hpp"
#include "engine/study/record.hpp"
#include "engine/study/study.test.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::study {
namespace {

// An unexpected success is a non-fatal failure and gives "", so the comparison in the caller fails
// too and the remaining cases still run.
std::string message_of(std::string_view name, const Json& args) {
  Result<Json> answer = call(name, args, fixtures::key_of(3));
  EXPECT_FALSE(answer.ok()) << name << " " << (answer.ok() ? json::dump(answer.value()) : "");
  return answer.ok() ? "" : answer.error().message;
}

// Passes no stop flag, so its answers also serve as the reference for runs that were given one. A
// refusal is recorded with its message and gives a null Json.
Json answer_of(std::string_view name, const Json& args) {
  Result<Json> answer = call(name, args, fixtures::key_of(3));
  EXPECT_TRUE(answer.ok()) << name << " " << (answer.ok() ? "" : answer.error().message);
  return answer.ok() ? std::move(answer).value() : Json();
}

// Several cases break two things at once to pin the order: assign with a participant of 5 and no
// "sealed" complains about "sealed", because the participant has not been looked at yet.
TEST(StudyCall, RefusesEachCallsArgumentsInTheirOrder) {
  const std::string kCalls =
      "; the calls are seal_protocol, open_protocol, check_protocol, assign, flags, measures, probes, ownership_items, "
      "score_probe, seal_record, measure and cohort";
  // A protocol that opens is needed to get past the first argument of assign and reach the
  // messages about the participant.
  const Json sealed = fixtures::sealed_protocol(fixtures::protocol_document(), fixtures::key_of(3));
  struct Case {
    std::string name;
    Json args;
    std::string message;
  };
  // The first two show that names match exactly, with case and in full. Arguments that are an
  // array or null are reported as a missing member, not as a wrong type.
  const std::vector<Case> cases = {
      {"Flags", Json::object(), "Flags: no such call on the study" + kCalls},
      {"seal", Json::object(), "seal: no such call on the study" + kCalls},
      {"seal_protocol", Json::array({1}), R"(give "protocol" [J001])"},
      {"seal_record", Json::object(), R"(give "record" [J001])"},
      {"open_protocol", Json::object(), R"(open_protocol: give "sealed" [J001])"},
      {"check_protocol", Json(nullptr), R"(check_protocol: give "protocol" [J001])"},
      {"check_protocol", Json{{"protocol", 1}}, R"(the protocol needs "study")"},
      {"assign", Json{{"participant", 5}}, R"(assign: give "sealed" [J001])"},
      {"assign", Json{{"sealed", sealed}}, R"(assign: give "participant" [J001])"},
      {"assign", Json{{"sealed", sealed}, {"participant", 5}}, "participant: a did:key"},
      {"assign", Json{{"sealed", 1}, {"participant", "p"}}, "a sealed protocol is {protocol, seal}"},
      {"score_probe", Json{{"probe", 3}}, "probe: an id"},
      {"score_probe", Json{{"probe", "swap"}}, R"(score_probe: give "qasm" [J001])"},
      {"score_probe", Json{{"probe", "swap"}, {"qasm", 1}}, "qasm: the answer"},
      {"score_probe", Json{{"probe", "spin"}, {"qasm", ""}}, "spin: no such probe"},
      {"measure", Json::array(), R"(measure: give "record" [J001])"},
      {"cohort", Json{{"records", Json::array()}}, R"(cohort: give "sealed" [J001])"},
      {"cohort", Json{{"sealed", sealed}}, R"(cohort: give "records" [J001])"},
      {"cohort", Json{{"sealed", sealed}, {"records", Json::object()}}, "records: a list of sealed records"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of(c.name, c.args), c.message) << c.name << " " << c.args.dump();
}

TEST(StudyCall, AnswersTheTablesWhateverTheArguments) {
  // The number 5 is not even an object; the table calls never read their arguments, so it makes no
  // difference.
  const Json flags = answer_of("flags", Json(5));
  ASSERT_EQ(flags.size(), kFlags.size());
  EXPECT_EQ(flags[0], (Json{{"flag", "critique"}, {"what", "the engine's critique on the live diagram"}}));
  const Json measures = answer_of("measures", Json::object());
  ASSERT_EQ(measures.size(), kMeasures.size());
  // The position is tested along with the name, so reordering the table of measures breaks this on
  // purpose-built grounds: the list is answered in table order.
  EXPECT_EQ(measures[10]["measure"], "convergence");
  EXPECT_EQ(measures[10]["what"], "a model's share of their program's gates");
  const Json probes = answer_of("probes", Json::object());
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[2]["probe"], "swap");
  EXPECT_EQ(probes[2].size(), 2u);  // the task, never its specification
  const Json items = answer_of("ownership_items", Json::object());
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], "This program is mine.");
}

TEST(StudyCall, RunsAStudyFromItsProtocolToItsCohort) {
  // The same key that the helpers pass to call, so its did:key is what open_protocol should report
  // as signer.
  const sig::SigningKey researcher = fixtures::key_of(3);
  const Json sealed = answer_of("seal_protocol", Json{{"protocol", fixtures::protocol_document()}});
  EXPECT_EQ(answer_of("check_protocol", Json{{"protocol", fixtures::protocol_document()}}), (Json{{"ok", true}}));
  const Json opened = answer_of("open_protocol", Json{{"sealed", sealed}});
  EXPECT_EQ(opened["protocol"], fixtures::protocol_document());
  EXPECT_EQ(opened["digest"], sealed["seal"]["digest"]);
  // The protocol is shown as its researcher's: the key that sealed it.
  EXPECT_EQ(opened["signer"], fixtures::did_of_key(researcher));
  // The researcher also takes part here, because answer_of has just this one key to seal a record
  // with. The assignment must be asked for the same did:key, or the record's condition would
  // belong to someone else.
  const std::string participant = fixtures::did_of_key(researcher);
  const Json assignment = answer_of("assign", Json{{"sealed", sealed}, {"participant", participant}});

  // A single cx does not swap two qubits. The answer is a program that can be read but is wrong,
  // so the call succeeds with a score of 0.0 instead of failing.
  const Json scored =
      answer_of("score_probe", Json{{"probe", "swap"}, {"qasm", "OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\n"}});
  EXPECT_EQ(scored["score"], 0.0);

  // Uses the digest and condition the earlier calls returned, which ties the record to this
  // protocol and this participant. The one choice picks option 0 where 0 is also the best, hence
  // the selection rate of 1.0 below.
  const Json record = {{"protocol", opened["digest"]},
                       {"condition", assignment["condition"]},
                       {"choices", Json::array({Json{{"k", 2}, {"picked", 0}, {"best", 0}}})}};
  EXPECT_EQ(answer_of("measure", Json{{"record", record}})["selection"]["rate"], 1.0);
  // The record named no participant; sealing adds the signer's did:key, the same one the condition
  // was assigned to.
  const Json sealed_record = answer_of("seal_record", Json{{"record", record}});
  EXPECT_EQ(sealed_record["record"]["participant"], participant);
  const Json analysis = answer_of("cohort", Json{{"sealed", sealed}, {"records", Json::array({sealed_record})}});
  // One record went in and one is counted, so it passed the cohort's own tests.
  EXPECT_EQ(analysis["included"], 1);
  EXPECT_EQ(analysis["protocol"], opened["digest"]);
}

// A set stop flag ends "measure" and "cohort", the two long calls, with
// "cancelled"; a clear one changes nothing.
TEST(StudyCall, ASetStopFlagEndsTheMeasuresAndTheCohortCancelled) {
  const sig::SigningKey participant = fixtures::key_of(4);
  const Json sealed = answer_of("seal_protocol", Json{{"protocol", fixtures::protocol_document()}});
  const Json opened = answer_of("open_protocol", Json{{"sealed", sealed}});
  const Json assignment =
      answer_of("assign", Json{{"sealed", sealed}, {"participant", fixtures::did_of_key(participant)}});
  const Json record = {{"protocol", opened["digest"]}, {"condition", assignment["condition"]}};
  // Sealed directly with key 4, since answer_of would seal with key 3 and name a different
  // participant from the one assigned above.
  const Json records = Json::array({seal_record(record, participant).value()});
  // Set before the call starts, so the outcome does not depend on timing or on a second thread.
  const std::atomic<bool> set{true};
  const std::atomic<bool> clear{false};
  // The pair's types are spelled out because a braced list alone gives the loop nothing to deduce
  // them from.
  for (const auto& [name, args] : {std::pair<const char*, Json>{"measure", Json{{"record", record}}},
                                   {"cohort", Json{{"sealed", sealed}, {"records", records}}}}) {
    const Result<Json> ended = call(name, args, fixtures::key_of(3), &set);
    ASSERT_FALSE(ended.ok()) << name;
    EXPECT_EQ(ended.error().message, "cancelled") << name;
    // Compares a run under a clear flag with one that has no flag at all. Equality also needs both
    // calls to give the same result for the same arguments, so a random step must draw from a
    // fixed seed.
    EXPECT_EQ(call(name, args, fixtures::key_of(3), &clear).value(), answer_of(name, args)) << name;
  }
  // The bootstrap alone: an interval its flag ended is no interval.
  const Interval ended = bootstrap({1, 2, 3}, {4, 5}, 100, 7, 0.95, &set);
  // NaN compares unequal to everything, itself included, so the two ends are tested with isnan.
  EXPECT_TRUE(std::isnan(ended.low) && std::isnan(ended.high));
}

}  // namespace
}  // namespace kiv_zuverur::engine::study
