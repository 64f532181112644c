#include "engine/targets/family_pairs.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/targets/importer.hpp"
#include "engine/targets/importer.test.hpp"
#include "engine/targets/job.hpp"
#include "engine/targets/layout.hpp"
#include "engine/targets/placement.hpp"
#include "engine/targets/placement.test.hpp"

namespace kiv_zuverur::engine::targets::importer {
namespace {

namespace fx = placement_fixture;
namespace nat = zuverur_toolchain::native;

using Pairs = std::set<Pair>;

// A chain of five qubits, each pair's gate given: the family's cz on the
// first two pairs, something else on the last two.
Json properties_chain(const std::vector<std::string>& pair_gates) {
  Json gates = Json::array();
  for (int q = 0; q < 5; ++q) {
    for (const char* g : {"rz", "sx", "x"}) {
      gates.push_back(
          {{"gate", g}, {"qubits", {q}}, {"parameters", Json::parse(R"([{"name": "gate_error", "value": 0.001}])")}});
    }
  }
  for (int q = 0; q < 4; ++q) {
    gates.push_back({{"gate", pair_gates[static_cast<std::size_t>(q)]},
                     {"qubits", {q, q + 1}},
                     {"parameters", Json::parse(R"([{"name": "gate_error", "value": 0.01}])")}});
  }
  return Json{{"backend_name", "mixed"},
              {"qubits", Json::array({Json::array(), Json::array(), Json::array(), Json::array(), Json::array()})},
              {"gates", gates}};
}

Json instruction_chain(const std::vector<std::string>& pair_gates) {
  Json instructions = Json::object();
  for (const char* g : {"rz", "sx", "x"}) {
    for (int q = 0; q < 5; ++q) instructions[g]["(" + std::to_string(q) + ",)"] = {{"error", 0.001}};
  }
  for (int q = 0; q < 4; ++q) {
    instructions[pair_gates[static_cast<std::size_t>(q)]]
                ["(" + std::to_string(q) + ", " + std::to_string(q + 1) + ")"] = {{"error", 0.02}, {"duration", 3e-7}};
  }
  return Json{{"num_qubits", 5}, {"instructions", instructions}};
}

Json architecture_chain(const std::vector<std::string>& pair_gates) {
  Json gates = Json::object();
  gates["prx"]["implementations"]["drag"]["loci"] = Json::parse(R"([["QB1"], ["QB2"], ["QB3"], ["QB4"], ["QB5"]])");
  for (int q = 0; q < 4; ++q) {
    gates[pair_gates[static_cast<std::size_t>(q)]]["implementations"]["tgss"]["loci"].push_back(
        {"QB" + std::to_string(q + 1), "QB" + std::to_string(q + 2)});
  }
  return Json{{"qubits", {"QB1", "QB2", "QB3", "QB4", "QB5"}}, {"gates", gates}};
}

// A capabilities document whose native set names no two-qubit gate: the
// pairs' gates come from their stated fidelities alone.
Json capabilities_chain(const std::vector<std::string>& pair_gates) {
  Json two = Json::object();
  for (int q = 0; q < 4; ++q) {
    two[std::to_string(q) + "-" + std::to_string(q + 1)]["twoQubitGateFidelity"] =
        Json::array({{{"gateName", pair_gates[static_cast<std::size_t>(q)]}, {"fidelity", 0.99}}});
  }
  return Json{{"paradigm",
               {{"qubitCount", 5},
                {"nativeGateSet", {"rx", "rz"}},
                {"connectivity",
                 {{"fullyConnected", false},
                  {"connectivityGraph", {{"0", {"1"}}, {"1", {"2"}}, {"2", {"3"}}, {"3", {"4"}}}}}}}},
              {"standardized", {{"twoQubitProperties", two}}}};
}

// The family's gate and the pairs a description truly offers it on: the
// test's own account, not the importer's.
struct Expected {
  std::string gate;
  Pairs pairs;
};

// Every two-qubit gate of the program stands on a pair of `expected`, and
// the record lists exactly the pairs the program uses.
void expect_on_offered_pairs(const layout::Placement& placement, const Expected& expected, const std::string& what) {
  Pairs used;
  for (const nat::NativeGate& gate : placement.program.gates) {
    const layout::GateOn on = layout::gate_on(gate);
    if (on.count != 2) continue;
    const Pair pair = std::minmax(on.places[0], on.places[1]);
    EXPECT_EQ(on.name, "cz") << what;
    EXPECT_TRUE(expected.pairs.contains(pair)) << what << ": cz on (" << pair.first << ", " << pair.second << ")";
    used.insert(pair);
  }
  EXPECT_FALSE(used.empty()) << what;
  Pairs recorded;
  const Json record = layout::placement_json(placement);
  for (const Json& item : record.at("two_qubit_pairs")) {
    recorded.insert({item.at("pair")[0].get<std::uint16_t>(), item.at("pair")[1].get<std::uint16_t>()});
    EXPECT_EQ(item.at("as"), expected.gate) << what;
  }
  EXPECT_EQ(recorded, used) << what;
}

constexpr const char* kThree =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; h q[0]; cx q[0], q[1]; cx q[1], q[2]; "
    "cx q[0], q[2]; c = measure q;";
constexpr const char* kFourOnAChain =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[4] q; bit[4] c; h q[0]; cx q[0], q[1]; cx q[1], q[2]; "
    "cx q[2], q[3]; c = measure q;";
constexpr const char* kFive =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[5] q; bit[5] c; h q[0]; cx q[0], q[1]; cx q[1], q[2]; "
    "cx q[2], q[3]; cx q[3], q[4]; c = measure q;";

Json place_request(const char* qasm, const Target& target) {
  return Json{{"qasm", qasm}, {"target", target.to_json()}};
}

// cz on 0-1 and 1-2, and on 2-3 and 3-4 a gate the family is not: each
// reader that reads gates pair by pair leaves those pairs out, says so, and
// a placement writes cz only where the device has it.
TEST(FamilyPairs, AMixedChainKeepsOnlyThePairsOfItsFamilysGate) {
  struct Case {
    const char* reader;
    Json document;
    std::string left_out;  // the note's remark on the pairs left out
  };
  const std::string remark = "; pairs left out of the coupling, as they offer no cz: ";
  const std::string rest =
      "; qubits coupled to no other: 3, 4; the device falls into 3 connected parts, the largest "
      "of 3 qubits";
  const Case cases[] = {
      {"device-properties", properties_chain({"cz", "cz", "ecr", "ecr"}), remark + "(2, 3) with ecr, (3, 4) with ecr"},
      {"instruction-target", instruction_chain({"cz", "cz", "iswap", "iswap"}),
       remark + "(2, 3) with iswap, (3, 4) with iswap"},
      {"dynamic-architecture", architecture_chain({"cz", "cz", "syc", "syc"}),
       remark + "(QB3, QB4) with syc, (QB4, QB5) with syc"},
      {"device-capabilities", capabilities_chain({"CZ", "CZ", "ISWAP", "ECR"}),
       remark + "(2, 3) with iswap, (3, 4) with ecr"},
  };
  const Expected expected{"cz", {{0, 1}, {1, 2}}};
  for (const Case& c : cases) {
    const auto target = import(c.document, c.reader);
    ASSERT_TRUE(target.ok()) << c.reader << ": " << target.error().message;
    EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 1}, {1, 2}})) << c.reader;
    for (const GateAt& g : target->gates)
      EXPECT_TRUE(g.qubits.size() == 1 || g.gate == "cz") << c.reader << " " << g.gate;
    const std::string& note = target->source.note.value_or("");
    const std::string uncoupled = std::string(c.reader) == "dynamic-architecture"
                                      ? "; qubits coupled to no other: QB4, QB5; the device falls into 3 connected "
                                        "parts, the largest of 3 qubits"
                                      : rest;
    EXPECT_TRUE(note.ends_with(c.left_out + uncoupled)) << c.reader << ": " << note;
    // The document the importer wrote reads back as the same target.
    EXPECT_EQ(Target::from_json(target->to_json()).value(), *target) << c.reader;

    // Placed and compiled as a run on the target is: cz only on 0-1 and 1-2.
    const auto three = job::prepare(place_request(kThree, *target));
    ASSERT_TRUE(three.ok()) << c.reader << ": " << three.error().message;
    expect_on_offered_pairs(three->placement, expected, c.reader);
    // Five connected qubits are no longer there to be had.
    const auto five = job::prepare(place_request(kFive, *target));
    ASSERT_FALSE(five.ok()) << c.reader;
    EXPECT_EQ(five.error().message, "the program needs 5 connected qubits; the target's largest connected part has 3")
        << c.reader;
  }
}

// A device that names its cx two ways, cx on some pairs and cnot (in either
// case) on others, offers one gate on every pair: none is left out, the
// target lists the gate under one name, and five qubits place on the chain.
TEST(FamilyPairs, AGateNamedTwoWaysKeepsEveryPair) {
  struct Case {
    const char* reader;
    Json document;
  };
  const Case cases[] = {
      {"device-properties", properties_chain({"cx", "cnot", "cx", "CNOT"})},
      {"instruction-target", instruction_chain({"cnot", "cx", "cx", "cnot"})},
      {"dynamic-architecture", architecture_chain({"cx", "cnot", "cnot", "cx"})},
      {"device-capabilities", capabilities_chain({"CNOT", "CX", "cx", "Cnot"})},
  };
  const Expected expected{"cx", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}};
  for (const Case& c : cases) {
    const auto target = import(c.document, c.reader);
    ASSERT_TRUE(target.ok()) << c.reader << ": " << target.error().message;
    EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 1}, {1, 2}, {2, 3}, {3, 4}})) << c.reader;
    std::size_t pairs = 0;
    for (const GateAt& g : target->gates) {
      if (g.qubits.size() != 2) continue;
      EXPECT_EQ(g.gate, "cx") << c.reader;
      ++pairs;
    }
    EXPECT_EQ(pairs, 4u) << c.reader;
    const std::string& note = target->source.note.value_or("");
    EXPECT_TRUE(note.ends_with("; cnot read as cx, the same gate")) << c.reader << ": " << note;
    EXPECT_EQ(Target::from_json(target->to_json()).value(), *target) << c.reader;
    const auto five = job::prepare(place_request(kFive, *target));
    ASSERT_TRUE(five.ok()) << c.reader << ": " << five.error().message;
    expect_on_offered_pairs(five->placement, expected, c.reader);
  }
  // A pair listed under both names keeps one entry, the cx with its own figures.
  Json both = instruction_chain({"cx", "cx", "cx", "cx"});
  both["instructions"]["cnot"]["(1, 2)"] = {{"error", 0.3}};
  both["instructions"]["cnot"]["(2, 1)"] = {{"error", 0.04}};
  const auto target = import(both, "instruction-target");
  ASSERT_TRUE(target.ok()) << target.error().message;
  const std::vector<const GateAt*> cx = entries_named(*target, "cx");
  ASSERT_EQ(cx.size(), 5u);
  for (const GateAt* g : cx) {
    if (g->qubits == std::vector<std::uint16_t>{1, 2}) {
      EXPECT_EQ(g->error, 0.02);
    }
    if (g->qubits == std::vector<std::uint16_t>{2, 1}) {
      EXPECT_EQ(g->error, 0.04);
    }
  }
  EXPECT_TRUE(entries_named(*target, "cnot").empty());
  // One name alone is read as written.
  const auto plain = import(instruction_chain({"cnot", "cnot", "cnot", "cnot"}), "instruction-target");
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(entries_named(*plain, "cnot").size(), 4u);
  EXPECT_EQ(plain->source.note->find("cnot read as cx"), std::string::npos);
}

// Two parts, each offering a gate the family's cz can be costed as: the gate
// whose pairs join more qubits is the target's, so a program as wide as that
// part is placed; where neither joins more, the compiler's first (cz) stays.
TEST(FamilyPairs, TheGateWhosePairsJoinTheMostQubitsIsTheTargets) {
  const auto device = [](const std::vector<std::pair<std::string, Pair>>& pairs, int n) {
    Json instructions = Json::object();
    for (int q = 0; q < n; ++q) {
      for (const char* g : {"rz", "sx", "x"}) instructions[g]["(" + std::to_string(q) + ",)"] = {{"error", 0.001}};
    }
    for (const auto& [gate, p] : pairs) {
      instructions[gate]["(" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")"] = {{"error", 0.02}};
    }
    return Json{{"num_qubits", n}, {"instructions", instructions}};
  };
  struct Case {
    Json document;
    std::vector<Pair> coupling;
    std::string gate;    // the one two-qubit gate left
    std::string remark;  // what the note says of the choice, or nothing
  };
  const Case cases[] = {
      // cz on a triangle of three, ecr on a chain of four (one of its pairs
      // offering cz as well): ecr.
      {device({{"cz", {0, 1}},
               {"cz", {1, 2}},
               {"cz", {0, 2}},
               {"ecr", {3, 4}},
               {"ecr", {4, 5}},
               {"cz", {4, 5}},
               {"ecr", {5, 6}}},
              7),
       {{3, 4}, {4, 5}, {5, 6}},
       "ecr",
       "; ecr rather than cz, whose pairs join 3 qubits; pairs left out of the coupling, as they "
       "offer no ecr (the compiler's cz): (0, 1) with cz, (0, 2) with cz, (1, 2) with cz"},
      // cz joins two, cx three, ecr four: ecr, both others left out.
      {device({{"cz", {0, 1}}, {"cx", {2, 3}}, {"cx", {3, 4}}, {"ecr", {5, 6}}, {"ecr", {6, 7}}, {"ecr", {7, 8}}}, 9),
       {{5, 6}, {6, 7}, {7, 8}},
       "ecr",
       "; ecr rather than cz or cx, whose pairs join 2 and 3 qubits"},
      // Three and three: cz, the compiler's first.
      {device({{"cz", {0, 1}}, {"cz", {1, 2}}, {"ecr", {3, 4}}, {"ecr", {4, 5}}}, 6), {{0, 1}, {1, 2}}, "cz", ""},
  };
  for (const Case& c : cases) {
    const auto target = import(c.document, "instruction-target");
    ASSERT_TRUE(target.ok()) << target.error().message;
    EXPECT_EQ(target->coupling, c.coupling) << c.gate;
    for (const GateAt& g : target->gates) EXPECT_TRUE(g.qubits.size() == 1 || g.gate == c.gate) << g.gate;
    const std::string& note = target->source.note.value_or("");
    EXPECT_EQ(note.find(" rather than ") != std::string::npos, !c.remark.empty()) << note;
    if (!c.remark.empty()) {
      EXPECT_NE(note.find(c.remark), std::string::npos) << note;
    }
    EXPECT_EQ(Target::from_json(target->to_json()).value(), *target);
    Pairs offered(c.coupling.begin(), c.coupling.end());
    const auto wide = job::prepare(place_request(c.coupling.size() == 3 ? kFourOnAChain : kThree, *target));
    ASSERT_TRUE(wide.ok()) << wide.error().message;
    expect_on_offered_pairs(wide->placement, Expected{c.gate, offered}, c.gate);
  }
}

// Qubits QB1 and QB2 move into a resonator; QB2's pair with it offers an
// unknown gate and no cz. That gate is left out and the pair stays for the
// move, so a cz between the two is QB2 moved in, cz with QB1 on its pair,
// and moved back: never a cz on QB2's pair.
TEST(FamilyPairs, APairWithAResonatorKeepsItsMoveAlone) {
  const Json architecture = Json::parse(R"J({
    "qubits": ["QB1", "QB2"], "computational_resonators": ["COMPR1"],
    "gates": {
      "prx": {"implementations": {"drag": {"loci": [["QB1"], ["QB2"]]}}},
      "cz": {"implementations": {"tgss": {"loci": [["QB1", "COMPR1"]]}}},
      "syc": {"implementations": {"x": {"loci": [["QB2", "COMPR1"]]}}},
      "move": {"implementations": {"tgss": {"loci": [["QB1", "COMPR1"], ["QB2", "COMPR1"]]}}}
    }
  })J");
  const auto target = import(architecture);
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 2}, {1, 2}}));
  EXPECT_TRUE(target->source.note->ends_with(
      "; pairs left out of the coupling, as they offer no cz: (QB2, COMPR1) with syc, which stays for its move alone"))
      << *target->source.note;
  const auto placed =
      job::prepare(place_request("OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; "
                                 "cx q[0], q[1]; c = measure q;",
                                 *target));
  ASSERT_TRUE(placed.ok()) << placed.error().message;
  bool moved = false;
  for (const nat::NativeGate& gate : placed->placement.program.gates) {
    if (const auto* cz = std::get_if<nat::Cz>(&gate)) {
      EXPECT_EQ(Pair(std::minmax(cz->a, cz->b)), (Pair{0, 2}));
    }
    moved = moved || std::holds_alternative<nat::Move>(gate);
  }
  EXPECT_TRUE(moved);
}

// Where the family's gate is on every pair, or no family can be made, the
// coupling stays as the description gives it; which family costs the pairs
// is the placement's to say.
TEST(FamilyPairs, NothingIsLeftOutWhereEveryPairOrNoPairOffersTheFamily) {
  struct Case {
    Json document;
    std::size_t pairs;
    const char* refusal;  // of placing two qubits, or nothing
  };
  const Case cases[] = {
      // ecr on every pair: costed as the compiler's cz.
      {properties_chain({"ecr", "ecr", "ecr", "ecr"}), 4, nullptr},
      // An unknown gate alone makes no family.
      {properties_chain({"syc", "syc", "syc", "syc"}), 4,
       "the target's gates (rz sx syc x) hold no two-qubit gate the compiler can cost: cz, xx, or one equal to cz up "
       "to one-qubit gates (cx, ecr, ms, zz, rzz)"},
      // The describe answer gives its gates to every pair.
      {Json::parse(R"({"protocol": "kiv.zuverur.provider/1", "qubits": 3, "native_gates": ["prx", "cz", "iswap"],
                        "connectivity": [[0, 1], [1, 2]]})"),
       2, nullptr},
  };
  for (const Case& c : cases) {
    const auto target = import(c.document);
    ASSERT_TRUE(target.ok()) << target.error().message;
    EXPECT_EQ(target->coupling.size(), c.pairs) << c.document;
    EXPECT_EQ(target->source.note->find("left out of the coupling"), std::string::npos) << *target->source.note;
    const auto placed = job::prepare(place_request(
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;",
        *target));
    if (c.refusal == nullptr) {
      EXPECT_TRUE(placed.ok()) << placed.error().message;
    } else {
      ASSERT_FALSE(placed.ok());
      EXPECT_EQ(placed.error().message, c.refusal);
    }
  }
}

// A long device whose pairs alternate between cz and ecr leaves out more
// pairs than a note can name: the note names what fits, counts the rest,
// and keeps to the 400 bytes a document holds.
TEST(FamilyPairs, ALongListIsCountedWithinTheNote) {
  Json instructions = Json::object();
  const int n = 300;
  for (int q = 0; q < n; ++q) instructions["sx"]["(" + std::to_string(q) + ",)"] = Json::object();
  for (int q = 0; q + 1 < n; ++q) {
    const char* gate = q < 2 ? "cz" : (q % 2 == 0 ? "ecr" : "iswap");
    instructions[gate]["(" + std::to_string(q) + ", " + std::to_string(q + 1) + ")"] = Json::object();
  }
  const auto target = import(Json{{"instructions", instructions}});
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 1}, {1, 2}}));
  const std::string& note = *target->source.note;
  EXPECT_LE(note.size(), kMostStringBytes);
  EXPECT_EQ(Target::from_json(target->to_json()).value(), *target);

  // The pairs named and the pairs counted are the 297 left out.
  const std::string head = "; pairs left out of the coupling, as they offer no cz: ";
  const std::size_t from = note.find(head);
  ASSERT_NE(from, std::string::npos) << note;
  const std::size_t to = note.find(';', from + 1);
  const std::string list = note.substr(from + head.size(), to - from - head.size());
  std::size_t named = 0;
  for (std::size_t at = list.find(" with "); at != std::string::npos; at = list.find(" with ", at + 1)) ++named;
  const std::size_t more = list.rfind(", and ");
  ASSERT_NE(more, std::string::npos) << list;
  EXPECT_TRUE(list.ends_with(" more")) << list;
  EXPECT_EQ(named + std::stoul(list.substr(more + 6)), 297u) << list;
  EXPECT_GT(named, 0u) << list;
  // The qubits left alone are one run, the parts counted.
  EXPECT_TRUE(
      note.ends_with("; qubits coupled to no other: 3 to 299; the device falls into 298 connected parts, the "
                     "largest of 3 qubits"))
      << note;
}

// A target document is placed as it is written; one whose pairs offer
// different gates is refused rather than given cz where it has none.
TEST(FamilyPairs, PlacementRefusesAGateOnAPairThatDoesNotOfferIt) {
  Target mixed = fx::target_of(fx::Device{4, fx::chain(4), {}, {}});
  std::erase_if(mixed.gates, [](const GateAt& g) { return g.gate == "cz" && g.qubits[0] == 2; });
  mixed.gates.push_back(GateAt{"ecr", {2, 3}, std::nullopt, std::nullopt});
  fx::sort_gates(mixed);
  ASSERT_TRUE(mixed.check().ok()) << mixed.check().error().message;

  const auto four = layout::place(fx::entangling(4, {{0, 1}, {1, 2}, {2, 3}}), {}, mixed);
  ASSERT_FALSE(four.ok());
  EXPECT_EQ(four.error().message,
            "the compiled program writes cz on the pair (2, 3), where the target offers no cz: a target places its "
            "family's two-qubit gate only on the pairs that offer it; a device description imported again leaves "
            "the other pairs out of its coupling");
  const auto three = layout::place(fx::entangling(3, {{0, 1}, {1, 2}}), {}, mixed);
  ASSERT_TRUE(three.ok()) << three.error().message;
  expect_on_offered_pairs(*three, Expected{"cz", {{0, 1}, {1, 2}}}, "three on the mixed document");
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::importer
