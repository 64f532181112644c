/*
 * Exercises the two document readers, the routine check and totals, and the two exporters, with
 * small JSON documents written in place. Refusal tests compare whole message texts, apart from the
 * nesting ones, so rewording a message or changing which check runs first shows up here. Some
 * tests go on through derive, which takes a request holding a qasm, counts or routine member, to
 * see the origin, notes and counts an estimate receives. The export tests close the loop: a
 * program is derived, exported, then read back and compared field by field. The tests share no
 * state, just a few helpers that build documents or take out a refusal.
 */
#include "engine/estimate/interchange.hpp"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/estimate/derive.hpp"

namespace kiv_zuverur::engine::estimate::interchange {
namespace {

using json::Json;

// Gives the marker "(read)" for an accepted document, so a case that should be refused fails as a
// plain text mismatch instead of asking a successful result for its error.
std::string counts_refusal(const Json& document) {
  const auto read = read_counts(document);
  return read ? std::string("(read)") : read.error().message;
}

// The message may come from the check or from the totalling after it, since read_routine does
// both; the tests below use it for refusals of either stage.
std::string routine_refusal(const Json& document) {
  const auto read = read_routine(document);
  return read ? std::string("(read)") : read.error().message;
}

// A braced list whose items are all pairs led by a string becomes a JSON object in nlohmann::json.
// Where a list is meant, the tests therefore spell out Json::array.
Json routine_document(const Json& program) { return Json{{"version", "v1"}, {"program", program}}; }

// Just numQubits is required: the other counts default to 0, and a memory count is tolerated
// because it is 0.
TEST(LogicalCounts, QubitsAloneIsAValidDocument) {
  const auto read = read_counts(Json{{"numQubits", 5}, {"numComputeQubits", 0}});
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->qubits, 5u);
  // The counts are unsigned and cannot cancel each other out, so one sum of 0 shows that all five
  // are 0.
  EXPECT_EQ(read->t_gates + read->toffolis + read->rotations + read->rotation_depth + read->measurements, 0u);
  EXPECT_TRUE(read->not_read.empty());
  EXPECT_FALSE(read->depth_defaulted);
}

// A null member counts as absent, so a request with "qasm": null and a counts document is not
// taken as giving two programs.
TEST(LogicalCounts, ANullProgramLeavesTheCountsRoad) {
  const auto derived =
      derive(Json{{"qasm", nullptr}, {"counts", Json{{"numQubits", 2}, {"measurementCount", 1}}}}, 0.01);
  ASSERT_TRUE(derived) << derived.error().message;
  EXPECT_EQ(derived->origin, "counts");
  EXPECT_EQ(derived->counts["not_read"], Json::array());
  // Compares the whole list, so a second note on this road, such as one about a defaulted depth,
  // would fail here.
  EXPECT_EQ(derived->notes, std::vector<std::string>{"The counts are the counts document's, as given; its digest is "
                                                     "BLAKE3 of its canonical JSON."});
}

TEST(LogicalCounts, CountsAreReadAndToffolisAdded) {
  const auto read = read_counts(Json::parse(
      R"({"numQubits": 4, "tCount": 7, "rotationCount": 3, "rotationDepth": 2, "cczCount": 5, "ccixCount": 6,
          "measurementCount": 9})"));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->t_gates, 7u);
  EXPECT_EQ(read->rotations, 3u);
  EXPECT_EQ(read->rotation_depth, 2u);
  // The two three-qubit counts end in one field: cczCount 5 + ccixCount 6 = 11.
  EXPECT_EQ(read->toffolis, 11u);
  EXPECT_EQ(read->measurements, 9u);
}

// Covers shape, range, type, unknown keys, a missing numQubits and the two rules tying
// rotationDepth to rotationCount. The last case differs from routines: a counts document with 2
// rotations and no depth is refused, while a routine gets a default depth.
TEST(LogicalCounts, RefusalsNameTheMember) {
  struct Case {
    // Kept as JSON text and parsed in the loop, so numbers reach the reader as a real document
    // would give them. 9007199254740992 is 2^53, the first value past the accepted range.
    const char* document;
    std::string message;
  };
  const Case cases[] = {
      {"[]", "the logical counts are a JSON object: {\"numQubits\", \"tCount\", \"rotationCount\", \"rotationDepth\", "
             "\"cczCount\", \"ccixCount\", \"measurementCount\"} [QE07]"},
      {R"({"numQubits": 5, "numComputeQubits": 3})",
       "numComputeQubits is 3: memory reads and writes are not modelled here; give 0 [QE07]"},
      {R"({"numQubits": 5, "tCount": 1.5})", "tCount is a whole number from 0 to 2^53 − 1, not 1.5 [QE07]"},
      {R"({"numQubits": 5, "tCount": -1})", "tCount is a whole number from 0 to 2^53 − 1, not -1 [QE07]"},
      {R"({"numQubits": 5, "tCount": 9007199254740992})",
       "tCount is a whole number from 0 to 2^53 − 1, not 9007199254740992 [QE07]"},
      {R"({"numQubits": 5, "tCount": "3"})", "tCount is a number, not \"3\" [QE07]"},
      {R"({"numQubits": 5, "tCount": null})", "tCount is a number, not null [QE07]"},
      {R"({"numQubits": 5, "qubits": 3})",
       "qubits: not a logical count; the keys are numQubits, tCount, rotationCount, rotationDepth, cczCount, "
       "ccixCount, measurementCount [QE07]"},
      {R"({"tCount": 3})", "numQubits is missing: the program's logical qubits [QE07]"},
      {R"({"numQubits": 1, "rotationCount": 2, "rotationDepth": 3})",
       "rotationDepth 3 is more than rotationCount 2: each layer counted holds a rotation [QE07]"},
      {R"({"numQubits": 1, "rotationCount": 2})",
       "rotationCount is not 0 but rotationDepth is: give the layers holding a rotation, at least 1 [QE07]"},
  };
  for (const Case& c : cases) EXPECT_EQ(counts_refusal(Json::parse(c.document)), c.message) << c.document;
}

// Builds a child with a single resource, T, of the given type. It has no ports and no qubits, so
// the parent in each test has to supply the qubit count.
Json child(const std::string& name, const std::string& type, const Json& value) {
  return Json{{"name", name},
              {"resources", Json::array({Json{{"name", "T"}, {"type", type}, {"value", value}}})}};
}

TEST(Routine, ChildrenTotalByTheResourceType) {
  struct Case {
    std::string type;
    std::uint64_t t_gates;
  };
  // Two children with T = 5 each give 5 + 5 = 10 when additive and 5 * 5 = 25 when multiplicative.
  // Under the type "qubits" the result stays 5, as a maximum would give, because the children are
  // not summed.
  for (const Case& c : {Case{"additive", 10}, Case{"multiplicative", 25}, Case{"qubits", 5}}) {
    const Json program = {{"name", "top"},
                          {"resources", Json::array({Json{{"name", "qubits"}, {"type", "qubits"}, {"value", 2}}})},
                          {"children", Json::array({child("a", c.type, 5), child("b", c.type, 5)})}};
    const auto read = read_routine(routine_document(program));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->t_gates, c.t_gates) << c.type;
    // The type "qubits" on T does not mix it into the resource named qubits: entries merge by
    // name, and the type just picks how.
    EXPECT_EQ(read->qubits, 2u);
  }
}

// The parent's own T = 1 wins over both children, even though they give T under different types,
// additive and other.
TEST(Routine, OwnResourcesOverrideAndOtherChildEntriesStayBelow) {
  Json program = {{"name", "top"},
                  {"resources", Json::array({Json{{"name", "T"}, {"type", "additive"}, {"value", 1}},
                                             Json{{"name", "qubits"}, {"type", "qubits"}, {"value", 3}}})},
                  {"children", Json::array({child("a", "additive", 5), child("b", "other", 5)})}};
  // Added to the first child after building. Were it passed up to the top, it would appear in
  // not_read, which is expected to be empty.
  program["children"][0]["resources"].push_back(Json{{"name", "width"}, {"type", "other"}, {"value", 9}});
  const auto read = read_routine(routine_document(program));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->t_gates, 1u);
  EXPECT_TRUE(read->not_read.empty());  // an "other" entry of a child is not passed upward
}

TEST(Routine, AnExpressionIsRefusedOnlyWhereItIsRead) {
  // T is one of the counts taken from the totals, so its expression stops the reading, and the
  // refusal gives the full path top.T.
  const Json read_one = {{"name", "top"},
                         {"resources", Json::array({Json{{"name", "qubits"}, {"type", "qubits"}, {"value", 2}},
                                                    Json{{"name", "T"}, {"type", "additive"}, {"value", "2*N"}}})}};
  EXPECT_EQ(routine_refusal(routine_document(read_one)),
            "top.T is \"2*N\", an expression in the routine's parameters: give the routine with its values [QE07]");

  // The same expression under width does no harm, because width is not a count that is read: it is
  // merely listed in not_read. The qubits value " 2 " also shows that a number in text may have
  // spaces around it.
  const Json unread = {{"name", "top"},
                       {"resources", Json::array({Json{{"name", "qubits"}, {"type", "qubits"}, {"value", " 2 "}},
                                                  Json{{"name", "width"}, {"type", "other"}, {"value", "2*N"}}})}};
  const auto read = read_routine(routine_document(unread));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->qubits, 2u);
  EXPECT_EQ(read->not_read, std::vector<std::string>{"width"});
}

TEST(Routine, QubitsComeFromThePortsWhenNoResourceGivesThem) {
  const Json program = Json::parse(R"({"name": "top", "ports": [
      {"name": "a", "direction": "input", "size": 3},
      {"name": "b", "direction": "output", "size": "4"},
      {"name": "c", "direction": "through", "size": 2}],
      "resources": [{"name": "T", "type": "additive", "value": 1}]})");
  const auto read = read_routine(routine_document(program));
  ASSERT_TRUE(read) << read.error().message;
  // A through port counts on both sides: inputs are 3 + 2 = 5 and outputs 4 + 2 = 6, and the
  // larger side is the answer. Adding up the three ports would give 9. The size "4" is text and
  // still counts.
  EXPECT_EQ(read->qubits, 6u);

  // The port's null size is not refused for its form; it becomes a problem once the qubits have to
  // be worked out from the ports.
  const Json sizeless = Json::parse(R"({"name": "top", "ports": [{"name": "a", "direction": "input", "size": null}]})");
  EXPECT_EQ(routine_refusal(routine_document(sizeless)),
            "the port a has no size, and no `qubits` resource gives the program's qubits [QE07]");
}

// With 4 rotations and no rotation_depth, the depth becomes 4, as if no two rotations shared a
// layer. The flag then lets derive tell the reader about it.
TEST(Routine, RotationDepthDefaultsToTheRotations) {
  const Json program = Json::parse(R"({"name": "top", "resources": [
      {"name": "qubits", "type": "qubits", "value": 2}, {"name": "rotations", "type": "additive", "value": 4}]})");
  const auto read = read_routine(routine_document(program));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->rotation_depth, 4u);
  EXPECT_TRUE(read->depth_defaulted);
  const auto derived = derive(Json{{"routine", routine_document(program)}}, 0.01);
  ASSERT_TRUE(derived) << derived.error().message;
  EXPECT_EQ(derived->counts["rotation_layers"], 4);
  // The note about the default is the second one, so its place in the list is part of what is
  // tested.
  EXPECT_EQ(derived->notes[1], "The routine gives no rotation_depth: each rotation is taken as its own layer.");
}

// The top routine's parent path is empty, so a fault found before its name is accepted starts with
// a bare ": ". A fault within a child or port is reported at that item's path, but two children
// with one name are reported at the parent, as in "top: two children are named a".
TEST(Routine, CheckRefusalsNameThePath) {
  struct Case {
    Json document;
    std::string message;
  };
  // Used by both connection cases, so that x is a valid end and the refusal must come from the
  // other end or from the missing arrow.
  const Json ports = Json::parse(R"([{"name": "x", "direction": "through", "size": 1}])");
  const Case cases[] = {
      {Json{{"version", "v2"}, {"program", Json::object()}},
       "a routine document is {\"version\": \"v1\", \"program\": routine} [QE07]"},
      {Json{{"version", "v1"}}, "a routine document has a `program` [QE07]"},
      {routine_document(3), ": a routine is an object [QE07]"},
      {routine_document(Json{{"name", "1a"}}),
       ": a routine has a `name` of letters, digits and `_`, not starting with a digit [QE07]"},
      {routine_document(Json{{"name", "top"}, {"children", Json::array({Json{{"name", "a"}, {"type", 3}}})}}),
       "top.a: `type` is a string [QE07]"},
      {routine_document(Json{{"name", "top"}, {"children", Json::array({Json{{"name", "a"}}, Json{{"name", "a"}}})}}),
       "top: two children are named a [QE07]"},
      {routine_document(Json{{"name", "top"}, {"ports", ports}, {"connections", Json::array({"x -> a.b.c"})}}),
       "top: the connection x -> a.b.c ends at a.b.c, which is neither a port of the routine nor child.port of one "
       "of its children [QE07]"},
      {routine_document(Json{{"name", "top"}, {"ports", ports}, {"connections", Json::array({"x to x"})}}),
       "top: a connection written as text is \"source -> target\", not \"x to x\" [QE07]"},
      {routine_document(Json{{"name", "top"},
                             {"ports", Json::parse(R"([{"name": "x", "direction": "sideways", "size": 1}])")}}),
       "top.x: a port's `direction` is input, output or through [QE07]"},
      {routine_document(Json{{"name", "top"}, {"resources", Json::parse(R"([{"name": "T", "type": "additive"}])")}}),
       "top.T: a resource's `value` is a number, an expression or null [QE07]"},
      {routine_document(Json{{"name", "top"}, {"repetition", Json::object()}}),
       "top repeats (`repetition`), which is not read here: give its totals as its resources [QE07]"},
      {routine_document(Json{{"name", "top"}, {"meta", 1}}), "top: `meta` is an object [QE07]"},
  };
  for (const Case& c : cases) EXPECT_EQ(routine_refusal(c.document), c.message) << c.document.dump();
}

TEST(Routine, ConnectionsReachOwnAndChildPorts) {
  // Connections appear in both forms, text and object, and run in both directions between the
  // routine's own port x and the child's port a.y. The parameter members hold dotted names and an
  // expression, which the check accepts.
  const Json program = Json::parse(R"({"name": "top",
      "ports": [{"name": "x", "direction": "through", "size": 1}],
      "children": [{"name": "a", "ports": [{"name": "y", "direction": "through", "size": 1}]}],
      "connections": ["x -> a.y", {"source": "a.y", "target": "x"}],
      "input_params": ["a.n"], "local_variables": {"k": "2*n"},
      "linked_params": [{"source": "n", "targets": ["a.n"]}]})");
  const auto ports = check(program, "");
  ASSERT_TRUE(ports) << ports.error().message;
  // The answer holds the routine's own ports; the child's y is used to check connections but is
  // not handed on.
  EXPECT_EQ(*ports, std::vector<std::string>{"x"});
}

TEST(Routine, NestingAndCountAreBoundedBeforeRecursing) {
  Json deepest = Json{{"name", "r"}};
  // Starts from one routine and wraps it 63 times, so deepest is exactly 64 levels, the most that
  // is accepted. One further wrap makes 65.
  for (int level = 1; level < 64; ++level) deepest = Json{{"name", "r"}, {"children", Json::array({deepest})}};
  const auto sixty_four = check(deepest, "");
  EXPECT_TRUE(sixty_four) << sixty_four.error().message;
  const Json too_deep = Json{{"name", "r"}, {"children", Json::array({deepest})}};
  const std::string refusal = routine_refusal(routine_document(too_deep));
  // Looks for the ending alone, because the message starts with a long path of repeated names.
  EXPECT_NE(refusal.find("routines nest more than 64 deep [QE07]"), std::string::npos) << refusal;
  // Calls totals without a check before it, which shows that it keeps its own depth limit and does
  // not rely on check having run.
  const auto totals_refusal = totals(too_deep, "");
  ASSERT_FALSE(totals_refusal);
  EXPECT_NE(totals_refusal.error().message.find("more than 64 deep"), std::string::npos);

  std::string children = R"({"version": "v1", "program": {"name": "top", "children": [)";
  // Makes 100000 children. Together with top that is 100001 routines, one over the limit, so the
  // top routine is counted too.
  for (int i = 0; i < 100000; ++i) children += (i == 0 ? "" : ",") + std::string(R"({"name": "c)") + std::to_string(i) + "\"}";
  EXPECT_EQ(routine_refusal(Json::parse(children + "]}}")),
            "a routine document holds at most 100000 routines [QE07]");
}

TEST(Names, IsName) {
  EXPECT_TRUE(is_name("_a1"));
  EXPECT_TRUE(is_name("Grover"));
  EXPECT_FALSE(is_name(""));
  EXPECT_FALSE(is_name("1a"));
  EXPECT_FALSE(is_name("a-b"));
  // In UTF-8 this letter is two bytes, neither of them an ASCII letter, so a locale-dependent
  // letter test would be the wrong tool here.
  EXPECT_FALSE(is_name("é"));
}

// "3 qubit-adder" gets "_" in front of its digit, then the space and the hyphen each turn into
// "_". The two-byte "é" gives one "_", so replacement goes by character and not by byte.
TEST(Export, RoutineNames) {
  struct Case {
    Json request;
    std::string name;
  };
  const Case cases[] = {
      {Json{{"name", "3 qubit-adder"}}, "_3_qubit_adder"},
      {Json{{"name", "Grover"}}, "Grover"},
      {Json{{"name", "é"}}, "_"},
      {Json{{"name", ""}}, "program"},
      {Json{{"name", 7}}, "program"},
      {Json::object(), "program"},
  };
  for (const Case& c : cases) {
    // A name that is not text, such as 7, yields nothing here and so ends in the same "program" as
    // a missing one.
    const auto name = json::string_member(c.request, "name");
    EXPECT_EQ(routine_name(name ? std::optional<std::string>(*name) : std::nullopt), c.name) << c.request.dump();
  }
}

TEST(Export, CountsDocumentHasNoCcix) {
  const auto derived = derive(Json{{"qasm",
                                    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit[1] c;\n"
                                    "ccx q[0], q[1], q[2];\nccz q[0], q[1], q[2];\nt q[0];\nmeasure q[0] -> c[0];\n"}},
                              0.001);
  ASSERT_TRUE(derived) << derived.error().message;
  // The ccx and the ccz gate are both exported under cczCount, giving 2, so reading the document
  // back yields the same Toffoli total.
  EXPECT_EQ(export_counts(*derived),
            Json::parse(R"({"numQubits": 3, "tCount": 1, "rotationCount": 0, "rotationDepth": 0, "cczCount": 2,
                            "ccixCount": 0, "measurementCount": 1})"));
  const Json routine = export_routine(*derived, std::nullopt);
  // Six counts plus depth and t_depth, which are known because the counts come from a circuit.
  EXPECT_EQ(routine["program"]["resources"].size(), 8u);
  // The circuit has no rotations, so there is no error share per rotation to give and the member
  // is null. The document is const, so [] cannot add a missing key: these members have to be
  // present.
  EXPECT_EQ(routine["program"]["meta"]["kiv.zuverur.estimate"]["epsilon_each"], nullptr);
  EXPECT_EQ(routine["program"]["meta"]["kiv.zuverur.estimate"]["bound"], "exact");
}

// The circuit mixes a multi-controlled gate, a T gate, two rotations on different qubits and a
// measurement, so the compared counts have something to lose on the way out and back.
TEST(Export, RoutineReadsBackToTheSameCounts) {
  const std::string text =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[5] q;\nbit[2] c;\n"
      "ctrl(3) @ x q[0], q[1], q[2], q[3];\nt q[4];\nrz(0.3) q[0];\nrz(0.7) q[1];\nmeasure q[0] -> c[0];\n";
  const auto program = derive(Json{{"qasm", text}}, 0.01);
  ASSERT_TRUE(program) << program.error().message;
  const Json exported = export_routine(*program, "3 qubit-adder");
  EXPECT_EQ(exported["program"]["name"], "_3_qubit_adder");
  // The port carries the 5 qubits of the circuit, in step with the qubits compared after reading
  // back.
  EXPECT_EQ(exported["program"]["ports"][0]["size"], 5);

  const auto back = derive(Json{{"routine", exported}}, 0.01);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->t_gates, program->t_gates);
  EXPECT_EQ(back->toffolis, program->toffolis);
  EXPECT_EQ(back->rotation_count, program->rotation_count);
  EXPECT_EQ(back->rotation_depth, program->rotation_depth);
  EXPECT_EQ(back->measurements, program->measurements);
  EXPECT_EQ(back->logical_qubits, program->logical_qubits);
  // The exporter writes these two depths but the reader takes no count from them, so a round trip
  // reports them as not read, in the order they were written.
  EXPECT_EQ(back->counts["not_read"], Json::array({"depth", "t_depth"}));

  // The same program also goes out as a counts document and back in by the other road, where the
  // qubits must again agree.
  const Json counts = export_counts(*program);
  const auto from_counts = derive(Json{{"counts", counts}}, 0.01);
  ASSERT_TRUE(from_counts) << from_counts.error().message;
  EXPECT_EQ(from_counts->logical_qubits, program->logical_qubits);
  EXPECT_EQ(from_counts->origin, "counts");
}

TEST(Export, RoutineWithoutKnownDepthsListsSixResources) {
  // Filled by hand, since imported counts carry no circuit from which depth and t_depth could be
  // known.
  interchange::Imported counts;
  counts.qubits = 2;
  counts.t_gates = 1;
  const auto derived = derive_document(Json::object(), "counts", counts, 0.01);
  ASSERT_TRUE(derived) << derived.error().message;
  const Json exported = export_routine(*derived, std::nullopt);
  // Two fewer than the 8 listed for a circuit. The loop below makes sure that the two left out are
  // the depths, not some other pair.
  ASSERT_EQ(exported["program"]["resources"].size(), 6u);
  for (const Json& resource : exported["program"]["resources"]) {
    EXPECT_NE(resource["name"], "depth");
    EXPECT_NE(resource["name"], "t_depth");
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::estimate::interchange
