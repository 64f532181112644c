/*
 * Pins down how a target is built from its JSON document and from hand-assembled parts, which
 * order it settles into, and the exact message of each refusal exercised here. The document tests
 * start from one small valid target and change a single spot with a JSON pointer, so the expected
 * message belongs to that change alone. Other tests write a target out, read it again and compare
 * both value and hash. The checks on assembled parts reach figures that JSON text cannot carry,
 * such as NaN. Messages are compared whole, so rewording one in the engine means changing it here
 * too.
 */
#include "engine/targets/mod.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "json.hpp"

namespace kiv_zuverur::engine::targets {
namespace {

// Three qubits in a line, cz on both pairs, x on each qubit.
Json line3() {
  // The gates are listed out of order and one coupled pair is given as [2, 1], so that reading
  // this document exercises the sorting and swapping. Later tests address entries by their place
  // in this list: gates/0 is cz on [1, 2], gates/1 is x on [0], gates/3 is x on [2] and gates/4 is
  // x on [1].
  return Json::parse(R"({
    "format": "kiv.zuverur.target/1", "name": "line-3",
    "source": {"format": "hand", "note": "made for a test"},
    "calibration": {"id": "c1"},
    "qubits": [{"qubit": 0, "t1_us": 100, "readout": {"p01": 0.02, "p10": 0.04}},
               {"qubit": 1, "label": "Q1", "t1_us": 80.5},
               {"qubit": 2, "measure_ns": 300}],
    "gates": [{"gate": "cz", "qubits": [1, 2], "error": 0.02},
              {"gate": "x", "qubits": [0], "error": 0.001, "duration_ns": 20},
              {"gate": "cz", "qubits": [0, 1], "error": 0.01},
              {"gate": "x", "qubits": [2]}, {"gate": "x", "qubits": [1]}],
    "coupling": [[2, 1], [0, 1]]
  })");
}

// Works on its own copy, so calls can be nested to change two places. A pointer to an absent
// object member creates it, which is how the unknown-field cases add theirs.
Json with(Json document, const std::string& pointer, Json value) {
  document[Json::json_pointer(pointer)] = std::move(value);
  return document;
}

// Turns both outcomes into one string, so that a case which unexpectedly reads shows up as a plain
// mismatch against its message.
std::string refusal(const Json& document) {
  const auto read = Target::from_json(document);
  return read.ok() ? std::string("(read)") : read.error().message;
}

TEST(TargetDocument, ReadsSortsAndWritesBackTheSameTarget) {
  const auto target = Target::from_json(line3());
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 1}, {1, 2}}));
  EXPECT_EQ(Target::gate_names(target->gates), (std::vector<std::string_view>{"cz", "x"}));
  // This entry stood third in the document; sorting by name and then by qubit list puts cz on [0,
  // 1] ahead of cz on [1, 2] and of the x gates.
  EXPECT_EQ(target->gates[0].qubits, (std::vector<std::uint16_t>{0, 1}));

  const Json written = target->to_json();
  // The document says 100 and the writer says 100.0, because the figure is held as a double.
  // Members the qubit lacks, label and resonator among them, are left out.
  EXPECT_EQ(json::dump(written["qubits"][0]),
            R"({"qubit":0,"t1_us":100.0,"readout":{"p01":0.02,"p10":0.04}})");
  EXPECT_EQ(json::dump(written["coupling"]), "[[0,1],[1,2]]");
  const auto again = Target::from_json(written);
  ASSERT_TRUE(again.ok()) << again.error().message;
  // Equality covers every field by the defaulted comparison, so anything lost in writing or
  // reading fails here even if the hash should miss it.
  EXPECT_EQ(*again, *target);
  EXPECT_EQ(again->hash(), target->hash());
}

TEST(TargetDocument, HashIgnoresListingOrderAndFollowsContent) {
  const std::string hash = Target::from_json(line3())->hash();
  ASSERT_EQ(hash.size(), 64u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);

  Json reordered = line3();
  // The same two pairs as in the fixture, one of them given in both directions; after swapping and
  // merging, the coupling is again (0, 1), (1, 2).
  reordered["coupling"] = Json::parse("[[1, 0], [1, 2], [2, 1]]");
  std::swap(reordered["gates"][0], reordered["gates"][4]);
  EXPECT_EQ(Target::from_json(reordered)->hash(), hash);
  // One changed figure or one added label must move the hash, since both are part of the canonical
  // text.
  EXPECT_NE(Target::from_json(with(line3(), "/gates/0/error", 0.03))->hash(), hash);
  EXPECT_NE(Target::from_json(with(line3(), "/qubits/2/label", "c"))->hash(), hash);
}

TEST(TargetDocument, MissingCalibrationIsWrittenEmptyAndReadsBack) {
  Json document = line3();
  document.erase("calibration");
  const auto target = Target::from_json(document);
  ASSERT_TRUE(target.ok());
  // The member is written as an empty object rather than left out, so a document with no
  // calibration and one with an empty calibration have the same text and hash.
  EXPECT_EQ(target->to_json()["calibration"], Json::object());
  EXPECT_EQ(*Target::from_json(target->to_json()), *target);
}

TEST(TargetDocument, RefusesWithThePlaceNamed) {
  struct Case {
    Json document;
    std::string message;
  };
  Json no_format = line3();
  no_format.erase("format");
  // This document breaks two rules, a missing format and an unknown field. The expected message is
  // the one about the format, so the format is judged before the field names are.
  no_format["device"] = 1;
  Json no_coupling = line3();
  no_coupling.erase("coupling");
  // Messages given while reading name the place in the document, such as gates[1].error, while
  // those of the later checks name the gate and its qubits, because sorting has moved the entries
  // by then. For example, cz on [0] at gates/4 sorts ahead of cz on [0, 1], and the message names
  // the latter as the odd one out. Index values must be JSON integers: 0.0 and 1.0 are refused
  // even where 0 and 1 would do.
  const Case cases[] = {
      {Json::array(), "a target is a JSON object"},
      {no_format,
       "a target document says \"format\": \"kiv.zuverur.target/1\" (the `target` command reads the formats "
       "devices publish)"},
      {with(line3(), "/format", "kiv.zuverur.target/2"),
       "a target document says \"format\": \"kiv.zuverur.target/1\" (the `target` command reads the formats "
       "devices publish)"},
      {with(line3(), "/device", 1),
       "the target: no field \"device\" in kiv.zuverur.target/1; the fields are format, name, source, calibration, "
       "qubits, gates, coupling"},
      {with(line3(), "/qubits/0/qubit", 1), "qubits[0].qubit is 0: the qubits are listed in order"},
      {with(line3(), "/qubits/0/qubit", 0.0), "qubits[0].qubit is 0: the qubits are listed in order"},
      {with(line3(), "/qubits/0/readout", Json{{"p01", 0.1}}), "qubits[0].readout has p10"},
      {with(line3(), "/qubits/0/readout", Json{{"p10", 0.1}}), "qubits[0].readout has p01"},
      // Both figures are read before a missing one is named.
      {with(line3(), "/qubits/0/readout", Json{{"p10", "x"}}), "qubits[0].readout.p10 is a number"},
      {with(line3(), "/qubits/0/readout", Json::array()), "qubits[0].readout is {\"p01\", \"p10\"}"},
      {with(line3(), "/qubits/1/qubit", 2), "qubits[1].qubit is 1: the qubits are listed in order"},
      {with(line3(), "/qubits/0/resonator", false),
       "qubits[0].resonator is written only as true, for a computational resonator"},
      {with(line3(), "/qubits/2/t1_us", -3), "qubits[2].t1_us is -3; it is a number 0 or more"},
      {with(line3(), "/gates/0/error", 1.0000001), "gates[0].error is 1.0000001; it is a number from 0 to 1"},
      {with(line3(), "/gates/0/qubits", Json::array({0, 2048})), "gates[0].qubits holds qubit indices"},
      {with(line3(), "/source/note", std::string(401, 'n')), "source.note is a string of at most 400 bytes"},
      {with(line3(), "/source/format", std::string(401, 'f')), "source.format is a string of at most 400 bytes"},
      {with(line3(), "/source/format", 7), "source.format is a string"},
      {with(line3(), "/calibration/timestamp", std::string(401, 't')),
       "calibration.timestamp is a string of at most 400 bytes"},
      {with(line3(), "/qubits/1/label", std::string(401, 'l')), "qubits[1].label is a string of at most 400 bytes"},
      // A member's name is quoted with its quotes and line breaks escaped.
      {with(line3(), "/source/a\"b\nc", 1),
       "source: no field \"a\\\"b\\nc\" in kiv.zuverur.target/1; the fields are format, note"},
      {with(line3(), "/gates/1/qubit", 0),
       "gates[1]: no field \"qubit\" in kiv.zuverur.target/1; the fields are gate, qubits, error, duration_ns"},
      {with(line3(), "/coupling/0", Json::array({3, 3})), "the coupled pair [3,3] is two different qubit indices"},
      {with(line3(), "/coupling/0", Json::array({1, 2, 3})), "the coupled pair [1,2,3] is two qubit indices"},
      {no_coupling, "a target lists its \"coupling\" (empty when no pair is coupled)"},
      {with(line3(), "/gates/4/qubits", Json::array({0, 2})), "gate x on [0, 2]: the coupling does not connect that pair"},
      {with(line3(), "/gates/3/qubits", Json::array()),
       "gate x on []: a gate acts on one qubit, or on two different ones, of the target's 3"},
      {with(line3(), "/gates/0/gate", "CZ"), "gate CZ on [1, 2]: a gate's name is lower-case letters, digits and _"},
      {with(line3(), "/gates/4/qubits", Json::array({2})), "the gate x on [2] is listed twice, or out of order"},
      {with(with(line3(), "/gates/4/gate", "cz"), "/gates/4/qubits", Json::array({0})),
       "gate cz on [0, 1]: cz acts on 1 qubits elsewhere"},
      {with(line3(), "/name", ""), "a target's name is 1 to 200 bytes"},
      {with(line3(), "/name", std::string(201, 'n')), "a target's name is 1 to 200 bytes"},
      {with(line3(), "/gates/4", Json{{"gate", "cz"}, {"qubits", {0, 1}}}),
       "the gate cz on [0, 1] is listed twice, or out of order"},
      {with(line3(), "/gates/4", Json{{"gate", "cz"}, {"qubits", {0, 2}}}),
       "gate cz on [0, 2]: the coupling does not connect that pair"},
      {with(line3(), "/gates/4", Json{{"gate", "cz"}, {"qubits", {2, 2}}}),
       "gate cz on [2, 2]: a gate acts on one qubit, or on two different ones, of the target's 3"},
      {with(line3(), "/gates/4", Json{{"gate", "cz"}, {"qubits", {0, 1, 2}}}),
       "gate cz on [0, 1, 2]: a gate acts on one qubit, or on two different ones, of the target's 3"},
      {with(line3(), "/gates/4", Json{{"gate", "x"}, {"qubits", {3}}}),
       "gate x on [3]: a gate acts on one qubit, or on two different ones, of the target's 3"},
      {with(line3(), "/gates/4/gate", std::string(41, 'g')),
       "gate " + std::string(41, 'g') + " on [1]: a gate's name is lower-case letters, digits and _"},
      {with(line3(), "/gates/1/duration_ns", -1), "gates[1].duration_ns is -1; it is a number 0 or more"},
      {with(line3(), "/gates/1/error", "0.1"), "gates[1].error is a number"},
      {with(line3(), "/gates/1/gate", Json::array()), "gates[1].gate is a string"},
      {with(line3(), "/gates/1/qubits", 0), "gates[1].qubits is a list"},
      {with(line3(), "/gates/1/qubits", Json::array({1.0})), "gates[1].qubits holds qubit indices"},
      {with(line3(), "/gates/1/qubits", Json::array({-1})), "gates[1].qubits holds qubit indices"},
      {with(line3(), "/coupling/0", Json::array({0, 2048})), "the coupled pair [0,2048] is two different qubit indices"},
      {with(line3(), "/coupling/0", 5), "the coupled pair 5 is two qubit indices"},
      {with(line3(), "/qubits", Json::array()), "a target has 1 to 2048 qubits"},
      {with(line3(), "/qubits/0", 0), "qubits[0] is an object"},
      {with(line3(), "/calibration", Json::array()), "calibration is an object"},
  };
  // The whole document is printed on a mismatch, as the cases carry no name of their own.
  for (const Case& c : cases) EXPECT_EQ(refusal(c.document), c.message) << json::dump(c.document);
}

// Values exactly on a limit pass: an error of 1, given as an integer, and a lifetime of negative
// zero, which compares equal to 0 and so is not below it. Repeated and reversed pairs are merged
// instead of refused.
TEST(TargetDocument, AcceptsTheFigureRulesBoundaries) {
  EXPECT_EQ(refusal(with(line3(), "/gates/0/error", 1)), "(read)");
  EXPECT_EQ(refusal(with(line3(), "/qubits/0/t1_us", -0.0)), "(read)");
  EXPECT_EQ(refusal(with(line3(), "/coupling", Json::parse("[[0,1],[1,2],[1,0],[0,1]]"))), "(read)");
}

// The digest is a fixed literal, so a change to member order, number formatting or the empty
// calibration shows here even when writing and reading still agree with each other. The members
// are scrambled in the input to show that the canonical text does not follow the order given.
TEST(TargetDocument, HashIsBlake3OfTheCanonicalText) {
  const auto target = Target::from_json(Json::parse(R"({
    "coupling": [], "name": "one", "format": "kiv.zuverur.target/1", "source": {"format": "hand"},
    "qubits": [{"t1_us": 50.5, "qubit": 0}], "gates": [{"qubits": [0], "error": 0.001, "gate": "x"}]
  })"));
  ASSERT_TRUE(target.ok()) << target.error().message;
  // b3sum of {"calibration":{},"coupling":[],"format":"kiv.zuverur.target/1","gates":[{"error":0.001,"gate":"x",
  // "qubits":[0]}],"name":"one","qubits":[{"qubit":0,"t1_us":50.5}],"source":{"format":"hand"}}
  EXPECT_EQ(target->hash(), "08d5b71856b1c76385e64a2f0fc6288a90c9c3d382887324efaaa2be660483ce");
}

TEST(TargetDocument, KeepsItsSizeLimits) {
  Json document = line3();
  document["gates"] = Json::array();
  document["coupling"] = Json::array();
  document["qubits"] = Json::array();
  // Each qubit carries just its index, the one member needed here; together with the name of 200
  // bytes and the source format of 400, this document sits exactly on three limits.
  for (int i = 0; i < 2048; ++i) document["qubits"].push_back({{"qubit", i}});
  document["name"] = std::string(200, 'n');
  document["source"]["format"] = std::string(400, 'f');
  EXPECT_EQ(refusal(document), "(read)");
  document["qubits"].push_back({{"qubit", 2048}});
  EXPECT_EQ(refusal(document), "a target has 1 to 2048 qubits");

  // The count is judged before any entry is read.
  Json many_gates = line3();
  many_gates["gates"] = Json::array();
  // One entry more than the limit. The resize fills the list with nulls, none of them a gate
  // entry, so a reader that looked at entries first would give another message.
  many_gates["gates"].get_ref<Json::array_t&>().resize(262145);
  EXPECT_EQ(refusal(many_gates), "a target lists at most 262144 gate entries");
}

// Parts assembled by hand, as the importer assembles them.
struct Parts {
  // Five qubits with no figures at all; a case sets just the figure it is about.
  std::vector<Qubit> qubits = std::vector<Qubit>(5);
  std::vector<GateAt> gates;
  // A line of five, 0 to 4, already in the settled order, so a case that leaves it alone cannot
  // fail on coupling.
  std::vector<Pair> coupling = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
};

// Takes the parts by value because it moves them out; a caller that passes an lvalue keeps its
// own.
Result<Target> assemble(Parts parts) {
  return Target::create("t", Source{"hand", std::nullopt}, Calibration{}, std::move(parts.qubits),
                        std::move(parts.gates), std::move(parts.coupling));
}

std::string check_refusal(Parts parts) {
  const auto target = assemble(std::move(parts));
  return target.ok() ? std::string("(valid)") : target.error().message;
}

TEST(TargetChecks, RefuseTheFirstBrokenRule) {
  struct Case {
    const char* what;
    Parts parts;
    std::string message;
  };
  // JSON text has no spelling for NaN or infinity, so these figures are tested on parts and not
  // through a document.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Case> cases;
  {
    Parts p;
    p.qubits.clear();
    cases.push_back({"no qubits", p, "a target has 1 to 2048 qubits, not 0"});
  }
  {
    Parts p;
    // The initialiser order is p01, p10, so it is the second figure that goes over 1.
    p.qubits[4].readout = Readout{0.0, 1.2};
    cases.push_back({"readout", p, "qubit 4 readout p10 is 1.2; it is a number from 0 to 1"});
  }
  {
    Parts p;
    // Both ends of the probability range and a lifetime of zero are accepted.
    p.qubits[1].readout = Readout{1.0, 0.0};
    p.qubits[2].t1_us = 0.0;
    cases.push_back({"boundaries pass", p, "(valid)"});
  }
  {
    Parts p;
    p.qubits[3].t2_us = nan;
    cases.push_back({"a NaN figure", p, "qubit 3 t2_us is NaN; it is a number 0 or more"});
  }
  {
    Parts p;
    p.qubits[3].measure_ns = std::numeric_limits<double>::infinity();
    cases.push_back({"an infinite figure", p, "qubit 3 measure_ns is inf; it is a number 0 or more"});
  }
  {
    Parts p;
    // Putting the lower index first cannot mend a pair whose two ends are equal, so it reaches the
    // check as it is.
    p.coupling.push_back({2, 2});
    cases.push_back({"a pair of one qubit", p, "the coupled pair (2, 2) is not two of the target's 5 qubits, the lower first"});
  }
  {
    Parts p;
    // Qubits 1 and 2 are neighbours in the default line, so marking both makes that pair the
    // broken one.
    p.qubits[1].resonator = p.qubits[2].resonator = true;
    cases.push_back({"two resonators", p, "the coupled pair (1, 2) is two resonators"});
  }
  {
    Parts p;
    p.gates = {{"cz", {0, 1}, std::nullopt, std::nullopt}, {"cz", {0}, std::nullopt, std::nullopt}};
    cases.push_back({"arity, [0] listed last", p, "gate cz on [0, 1]: cz acts on 1 qubits elsewhere"});
  }
  {
    Parts p;
    // The same two entries as in the case before, listed the other way round. The list [0] is a
    // prefix of [0, 1] and sorts first, so the message does not depend on the listing order.
    p.gates = {{"cz", {0}, std::nullopt, std::nullopt}, {"cz", {0, 1}, std::nullopt, std::nullopt}};
    cases.push_back({"arity, [0] listed first", p, "gate cz on [0, 1]: cz acts on 1 qubits elsewhere"});
  }
  {
    Parts p;
    // The coupling holds (0, 1) and (2, 3), lower index first, while the gates name them reversed.
    // The lookup has to ignore the direction.
    p.gates = {{"cz", {1, 0}, 0.01, 40.0}, {"cz", {3, 2}, std::nullopt, std::nullopt}};
    cases.push_back({"a reversed entry is judged on its pair", p, "(valid)"});
  }
  {
    Parts p;
    p.gates = {{"x", {0}, std::nullopt, -1.0}};
    cases.push_back({"negative duration", p, "gate x on [0] duration_ns is -1; it is a number 0 or more"});
  }
  {
    Parts p;
    p.gates = {{"x", {0}, nan, std::nullopt}};
    cases.push_back({"NaN error", p, "gate x on [0] error is NaN; it is a number from 0 to 1"});
  }
  {
    Parts p;
    p.gates = {{"x", {}, std::nullopt, std::nullopt}};
    cases.push_back({"no qubit", p, "gate x on []: a gate acts on one qubit, or on two different ones, of the target's 5"});
  }
  {
    Parts p;
    // The line break sorts before the underscore, so the bad name is the first entry judged. This
    // message carries the name raw, unlike the one for an unknown member, which escapes it.
    p.gates = {{"x_2", {0}, std::nullopt, std::nullopt}, {"x\n", {0}, std::nullopt, std::nullopt}};
    cases.push_back({"a line break in a name", p, "gate x\n on [0]: a gate's name is lower-case letters, digits and _"});
  }
  // Each case's parts are copied into the call, which consumes them.
  for (const Case& c : cases) EXPECT_EQ(check_refusal(c.parts), c.message) << c.what;
}

TEST(TargetChecks, TheConstructorBringsPartsIntoTheirOrder) {
  Parts parts;
  // Four pairs become two: the first three are all (0, 1) once the lower index stands first, and
  // (4, 3) becomes (3, 4).
  parts.coupling = {{1, 0}, {0, 1}, {0, 1}, {4, 3}};
  parts.gates = {{"x", {1}, std::nullopt, std::nullopt},
                 {"cz", {4, 3}, std::nullopt, std::nullopt},
                 {"x", {0}, std::nullopt, std::nullopt},
                 {"cz", {0, 1}, std::nullopt, std::nullopt}};
  const auto target = assemble(parts);
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 1}, {3, 4}}));
  std::vector<std::string> order;
  // Name and qubit list are joined into one string, cz[4,3] for example, so a single comparison
  // shows both the sorting and that a gate's own qubit order is left as given.
  for (const GateAt& g : target->gates) order.push_back(g.gate + Json(g.qubits).dump());
  EXPECT_EQ(order, (std::vector<std::string>{"cz[0,1]", "cz[4,3]", "x[0]", "x[1]"}));
  EXPECT_TRUE(target->check().ok());
  // The document of the target reads back to it, the reversed entry kept.
  EXPECT_EQ(*Target::from_json(target->to_json()), *target);
}

TEST(TargetChecks, ResonatorsAndUnsortedCoupling) {
  Json document = line3();
  // Qubit 2 becomes the resonator at the end of the line, reached through the pair (1, 2).
  document["qubits"][2]["resonator"] = true;
  // x on [2] now lands on the resonator.
  EXPECT_EQ(refusal(document), "gate x on [2]: a resonator takes no one-qubit gate");
  // Removes x on [2], the entry that was refused. The cz on [1, 2] stays, and the document still
  // reads, so a two-qubit gate may touch a resonator.
  document["gates"].erase(3);
  document["gates"].push_back({{"gate", "move"}, {"qubits", {1, 2}}});
  EXPECT_EQ(refusal(document), "(read)");
  // Qubits 0 and 1 are coupled, but neither is a resonator, so the refusal comes from the rule for
  // move and not from the coupling.
  document["gates"].push_back({{"gate", "move"}, {"qubits", {0, 1}}});
  EXPECT_EQ(refusal(document), "gate move on [0, 1]: a move is between a qubit and a resonator");

  // Editing the members directly goes past create, which would have sorted them. This is how
  // check() is seen to judge the order itself.
  Target target = *Target::from_json(line3());
  std::swap(target.coupling[0], target.coupling[1]);
  EXPECT_EQ(target.check().error().message, "the coupling is sorted, each pair once");
  target = *Target::from_json(line3());
  // With five qubits the highest index is 4, so 5 is one past the end. The gates are cleared
  // because their pairs are no longer coupled, which would be a second broken rule.
  target.coupling = {{3, 5}};
  target.qubits.resize(5);
  target.gates.clear();
  EXPECT_EQ(target.check().error().message, "the coupled pair (3, 5) is not two of the target's 5 qubits, the lower first");
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets
