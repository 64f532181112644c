/*
 * Sends whole estimate requests through `evaluate` and `call` and checks what comes back: models,
 * frontier, jobs, notes, options and refusals. The requests mostly share one small program, over
 * which a test lays the members it is about. `frontier_clocked` is tried apart, on points built by
 * hand, so its cases need no model run. The last test separates `read_request` from `evaluate`, to
 * show that a request once read no longer depends on the JSON it came from.
 */
#include "engine/estimate/evaluate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/members.test.hpp"

namespace kiv_zuverur::engine::estimate {
namespace {

using json::Json;

// Expected messages below rest on this text: its one ccx gives the "1 Toffoli(s)" of the reaction
// clock's note, and its rz(0.3) is the rotation named when a set stop flag ends the synthesis.
const std::string kProgram =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit[3] c;\n"
    "h q[0];\nt q[0];\nccx q[0], q[1], q[2];\nrz(0.3) q[1];\nmeasure q[0] -> c[0];\n";

// Members are laid over the program by key, so one called "qasm" would replace the program itself.
Json request_with(Json members) {
  Json request = {{"qasm", kProgram}};
  for (auto& [key, value] : members.items()) request[key] = value;
  return request;
}

Result<Evaluation> evaluated(Json members) { return evaluate(request_with(std::move(members))); }

// Compares keys only, through objects and lists at every depth; a string value that happens to
// equal the name does not count.
bool holds_member(const Json& value, const std::string& name) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (key == name || holds_member(member, name)) return true;
    }
  }
  if (value.is_array()) {
    for (const Json& item : value) {
      if (holds_member(item, name)) return true;
    }
  }
  return false;
}

TEST(Evaluate, OneFittedModelAndItsSlowdowns) {
  const auto evaluation = evaluated(Json{{"qubit", "ns-e3"}});
  ASSERT_TRUE(evaluation) << evaluation.error().message;
  ASSERT_EQ(evaluation->models.size(), 1u);
  EXPECT_EQ(evaluation->models[0].name, "surface code (fit: exact matching)");
  EXPECT_LE(evaluation->frontier.size(), 9u);
  const Json& calibration = evaluation->document["calibration"];
  EXPECT_EQ(calibration["extrapolated"], true);
  const Json& notes = evaluation->document["note"];
  // Read as the last note, so a note added behind it breaks this check even when the wording stays
  // the same.
  EXPECT_EQ(notes.back(),
            "The code distance comes from a code model fitted at p = 0.002 to 0.005; this qubit's error rate 0.001 lies "
            "outside, so the fitted form is extrapolated.");
  // The headline is the best point at slowdown 1 and stands in the frontier.
  const Point& headline = evaluation->frontier[evaluation->headline];
  EXPECT_EQ(headline.slowdown, 1u);
  // The estimate and the frontier entry at the headline's index must be equal in full, which ties
  // the index to the document as well as to the vector of points.
  EXPECT_EQ(evaluation->document["estimate"], evaluation->document["frontier"][evaluation->headline]);
}

// Every member an estimate's tables admit, at every depth, is read: given a
// value of a kind no reader takes, it is refused or said in the answer's
// "note", never estimated as its default with no word.
TEST(Evaluate, EveryMemberTheTablesAdmitIsReadBySomeReader) {
  // Answers the notes alone, an empty list when the answer has none; a refusal from `call` passes
  // through as the error, so both permitted outcomes reach the helper.
  const members::testing::Run estimated = [](const Json& request) -> Result<Json> {
    KIV_TRY(Json answer, call(request));
    return answer.value("note", Json::array());
  };
  // The first request has no qubit member at all. The second gives the qubit as an object, so that
  // the members of its description are there to be tried too.
  members::testing::expect_every_member_read(request_with(Json::object()), "", estimated);
  members::testing::expect_every_member_read(
      request_with(
          {{"qubit",
            {{"name", "custom"}, {"gate_ns", 50}, {"meas_ns", 100}, {"clifford_error", 0.001}, {"t_error", 0.001}}}}),
      "qubit", estimated);
}

// A member of the qubit's description that runs as its default is said
// first among the notes, beside the options that show what ran.
TEST(Evaluate, AMemberRunAsItsDefaultIsNotedFirst) {
  const Json qubit = Json::parse(
      R"({"name": 7, "instruction_set": false, "gate_ns": 20, "meas_ns": 200, "clifford_error": 0.001,
          "t_error": 0.01})");
  const auto evaluation = evaluated(Json{{"qubit", qubit}});
  ASSERT_TRUE(evaluation) << evaluation.error().message;
  const Json& notes = evaluation->document["note"];
  ASSERT_GE(notes.size(), 2u);
  // The note on instruction_set comes before the one on name although the request writes name
  // first, so the order of the notes is not that of the request.
  EXPECT_EQ(notes[0], "qubit.instruction_set false is not a string: gate used");
  EXPECT_EQ(notes[1], "qubit.name 7 is not a string: custom used");
  EXPECT_EQ(evaluation->document["options"]["qubit"]["name"], "custom");
  EXPECT_EQ(evaluation->document["options"]["qubit"]["instruction_set"], "gate");
}

// The calibration is still named in the answer although it does not apply; "applies" is what tells
// a reader that the built-in models ran instead.
TEST(Evaluate, MeasurementQubitsKeepTheBuiltInModels) {
  const auto evaluation = evaluated(Json{{"qubit", "meas-e4"}, {"max_slowdown", 4}});
  ASSERT_TRUE(evaluation) << evaluation.error().message;
  EXPECT_EQ(evaluation->models.size(), 2u);
  EXPECT_EQ(evaluation->document["calibration"]["applies"], false);
  EXPECT_EQ(evaluation->document["calibration"]["name"], "exact_matching");
  // Slowdowns 1, 2 and 4 for each of two models make six runs, and the frontier is picked from the
  // runs, so it cannot be longer.
  EXPECT_LE(evaluation->frontier.size(), 6u);
}

TEST(Evaluate, ReactionClockIsWrittenIntoOptionsAndNotes) {
  const auto evaluation = evaluated(Json{{"clock", Json{{"reaction_us", 2}}}, {"calibration", "assumed"}});
  ASSERT_TRUE(evaluation) << evaluation.error().message;
  const Json& clock = evaluation->document["options"]["clock"];
  // The request gives the integer 2, yet the options must hold a floating-point number, or the
  // written document would show 2 where it otherwise shows 2.0.
  ASSERT_TRUE(clock["reaction_us"].is_number_float());
  EXPECT_EQ(clock["reaction_us"].get<double>(), 2.0);
  bool noted = false;
  for (const Json& note : evaluation->document["note"]) {
    // The note is looked for at any place in the list, but its text must begin with these words:
    // `find` has to answer position 0.
    noted = noted || note.get<std::string>().find("On the reaction-limited clock: each of the 1 Toffoli(s)") == 0;
  }
  EXPECT_TRUE(noted);
  EXPECT_EQ(evaluation->document["calibration"]["prefactor"], 0.03);
}

// Equal documents alone would not show that the jobs agree, so their hashes are compared as well.
// The frontier lengths are asserted first because the loop indexes both evaluations by the length
// of one.
TEST(Evaluate, SameRequestSameDocumentAndJobs) {
  const auto a = evaluated(Json{{"export", "routine"}, {"name", "adder"}});
  const auto b = evaluated(Json{{"export", "routine"}, {"name", "adder"}});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->document, b->document);
  ASSERT_EQ(a->frontier.size(), b->frontier.size());
  for (std::size_t i = 0; i < a->frontier.size(); ++i) EXPECT_EQ(a->job(i).job_hash(), b->job(i).job_hash());
  EXPECT_EQ(a->document["export"]["program"]["name"], "adder");
}

TEST(Evaluate, AJobRunAgainGivesItsPoint) {
  const auto evaluation = evaluated(Json{{"max_slowdown", 4}});
  ASSERT_TRUE(evaluation) << evaluation.error().message;
  for (std::size_t i = 0; i < evaluation->frontier.size(); ++i) {
    // `job` leaves the clock out, so it is added here from the evaluation; the run needs both to
    // be the one that made the point.
    const zuverur_resource_receipt::ClockedJob job{evaluation->clock, evaluation->job(i)};
    const auto run = job.run();
    ASSERT_TRUE(run);
    // Compared without a tolerance: the same job must give the same doubles to the last bit.
    EXPECT_EQ(run->estimate, evaluation->frontier[i].clocked.estimate);
  }
}

TEST(Evaluate, CallAnswersTheDocumentUnsealed) {
  const auto document = call(request_with(Json::object()));
  ASSERT_TRUE(document) << document.error().message;
  for (const char* name : {"receipt", "headline", "engine", "schema"}) EXPECT_FALSE(holds_member(*document, name));
  EXPECT_EQ((*document)["format"], "kiv.zuverur.estimate/1");
  // Ten characters reach just past the quoted member name, so the check pins which member is
  // refused and leaves the rest of the wording free.
  EXPECT_EQ(call(Json{{"qasm", kProgram}, {"budget", 2}}).error().message.substr(0, 10), "\"budget\" i");
}

// Sets only what the frontier sorts by, and the slowdown to recognise a point by; all else stays
// as a new Point has it.
Point point_of(double runtime_ns, std::uint64_t qubits, std::uint64_t slowdown) {
  Point point;
  point.clocked.estimate.runtime_ns = runtime_ns;
  point.clocked.estimate.physical_qubits = qubits;
  point.slowdown = slowdown;
  return point;
}

// A set stop flag ends the evaluation before its first rotation is
// synthesised, and one without rotations before its first model run.
TEST(Evaluate, AStopFlagEndsTheEvaluation) {
  // Set before the call and never changed, so where the evaluation stops does not depend on timing
  // or on a second thread.
  const std::atomic<bool> stop{true};
  const Result<Evaluation> synthesised = evaluate(request_with(Json::object()), &stop);
  ASSERT_FALSE(synthesised.ok());
  EXPECT_EQ(synthesised.error().message, "rz(0.3): the synthesis was stopped before it ended [QE04]");
  // With a single t gate there is nothing to synthesise, so the flag is first noticed before a
  // model run, and the message is the evaluation's own, with no rotation in front.
  const Result<Evaluation> counted =
      evaluate(Json{{"qasm", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nt q;\n"}}, &stop);
  ASSERT_FALSE(counted.ok());
  EXPECT_EQ(counted.error().message, "the estimate was stopped before it ended");
}

TEST(Frontier, ParetoPointsWithTheHeadlineInPlace) {
  // (runtime, qubits, slowdown): 10/100 and 20/50 are Pareto; 30/60 is dropped.
  const std::vector<Point> points = {point_of(20, 50, 2), point_of(10, 100, 1), point_of(30, 60, 4),
                                     point_of(15, 200, 1)};
  {
    // Sorted, the points are 10/100, 15/200, 20/50 and 30/60. The second is slower than the first
    // and larger, so it goes too; 20/50 stays because 50 is below 100, and 30/60 goes because 60
    // is not below 50.
    auto [frontier, index] = frontier_clocked(points, points[1]);
    ASSERT_EQ(frontier.size(), 2u);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(frontier[1].slowdown, 2u);
  }
  {
    // A headline the walk dropped comes back at its place in runtime order.
    auto [frontier, index] = frontier_clocked(points, points[3]);
    // The result is 10/100, 15/200, 20/50: the headline stands between its neighbours in time
    // although the first point beats it.
    ASSERT_EQ(frontier.size(), 3u);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(frontier[1].clocked.estimate.physical_qubits, 200u);
  }
}

// The answer of an evaluation, or its refusal.
std::string shown(const Result<Evaluation>& evaluation) {
  // One string for either outcome lets results be compared with `==`. A document begins with "{",
  // by which the test below tells it from a refusal.
  return evaluation.ok() ? evaluation->document.dump() : evaluation.error().message;
}

// A request evaluates as it was read: its text changed after the reading,
// at any depth and on each road, changes nothing of what the read request
// evaluates.
TEST(EstimateRequest, ARequestEvaluatesAsItWasRead) {
  const Json described = {{"name", "mine"}, {"instruction_set", "gate"}, {"gate_ns", 50},
                          {"meas_ns", 100}, {"clifford_error", 1e-4},    {"t_error", 1e-4}};
  const Json counts = {{"numQubits", 4}, {"tCount", 10}, {"measurementCount", 2}};
  // Each case is a request that evaluates, the place in it to change, and the new value. The case
  // on /name also asks for a routine export, where the name is written.
  const struct {
    Json request;
    const char* pointer;
    Json value;
  } cases[] = {
      {request_with({{"budget", 0.01}}), "/qasm", "OPENQASM 3.0; qubit[1] q; t q[0];"},
      {request_with({{"budget", 0.01}}), "/budget", 0.001},
      {request_with({{"qubit", described}}), "/qubit/gate_ns", 20},
      {request_with({{"qubit", described}}), "/qubit/name", "theirs"},
      {request_with({{"qubit", "us-e3"}}), "/qubit", "ns-e3"},
      {request_with({{"calibration", "union_find"}}), "/calibration", "assumed"},
      {request_with({{"max_slowdown", 4}}), "/max_slowdown", 8},
      {request_with({{"clock", {{"reaction_us", 2}}}}), "/clock/reaction_us", 3},
      {request_with({{"export", "routine"}, {"name", "adder"}}), "/name", "subtractor"},
      {request_with({{"export", "routine"}}), "/export", "counts"},
      {Json{{"counts", counts}}, "/counts/tCount", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    const std::string expected = shown(evaluate(c.request));
    ASSERT_EQ(expected.front(), '{') << expected;
    Json altered = c.request;
    // Read from `altered` itself and not from the case, so that any reference the read request
    // kept into its source would show the change made next.
    const Result<Request> read = read_request(altered);
    ASSERT_TRUE(read.ok()) << read.error().message;
    altered[Json::json_pointer(c.pointer)] = c.value;
    // The change is one the request, read again, would evaluate differently.
    EXPECT_NE(shown(evaluate(altered)), expected);
    EXPECT_EQ(shown(evaluate(*read)), expected);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::estimate
