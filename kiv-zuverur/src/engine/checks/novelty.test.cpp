/*
 * Checks the novelty assessment from the bottom up: tokens and bags, distances, the built-in
 * constructions, then whole answers. Two helpers put the same header and register before a short
 * gate body, one returning parsed gates and the other a full assessment. Several answers are
 * compared as dumped JSON text, which pins key order and number format as well as values. The
 * remaining tests cover inputs that do not read, widths without known constructions, and a stop
 * flag set before the start.
 */
#include "engine/checks/novelty.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include <atomic>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::novelty {
namespace {

using json::Json;

constexpr std::string_view kHeader = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

// A function that returns a value cannot use the ASSERT macros, so a failed parse is recorded by
// EXPECT_TRUE and an empty list is returned. The default of 8 qubits leaves room for the highest
// index used, q[6].
std::vector<qasm::Op> ops_of(const std::string& body, std::size_t qubits = 8) {
  const std::string text = std::string(kHeader) + "qubit[" + std::to_string(qubits) + "] q;\n" + body;
  const auto read = qasm::parse(text);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
  return read.ok() ? read->ops : std::vector<qasm::Op>{};
}

TEST(Novelty, TokensAndBags) {
  // The offsets are taken from the first operand: 0 - 4 = -4 and 1 - 4 = -3.
  EXPECT_EQ(token(ops_of("ccx q[4], q[0], q[1];")[0]), "ccx:0,-4,-3");
  EXPECT_EQ(token(ops_of("rz(0.1) q[3];")[0]), "rz:0");
  EXPECT_EQ(bag(ops_of("h q[0];\ncx q[0], q[1];\ncx q[1], q[2];")),
            (Bag{{"cx:0,1", 2}, {"cx:0,1 cx:0,1", 1}, {"h:0", 1}, {"h:0 cx:0,1", 1}}));
  EXPECT_EQ(bag({}), Bag{});
}

TEST(Novelty, DistanceBetweenTwoOpLists) {
  // Two h against one: the bags are "h:0" twice plus one "h:0 h:0" pair, and "h:0" once. One is
  // shared out of 3, so the distance is 1 - 1/3. A reversed cx has the token "cx:0,-1" instead of
  // "cx:0,1", so nothing is shared and the distance is 1.
  const struct {
    const char* name;
    std::string a;
    std::string b;
    double want;
  } cases[] = {
      {"two empty lists", "", "", 0.0},
      {"empty against one gate", "", "h q[0];", 1.0},
      {"cx turned round", "cx q[0], q[1];", "cx q[1], q[0];", 1.0},
      {"angles take no part", "rz(0.1) q[0];", "rz(0.2) q[0];", 0.0},
      {"two h against one", "h q[0];\nh q[0];", "h q[0];", 0.6666666666666667},
      {"chain against fan-out", "h q[0];\ncx q[0], q[1];\ncx q[1], q[2];", "h q[0];\ncx q[0], q[1];\ncx q[0], q[2];",
       0.5714285714285714},
      {"the place on the register takes no part", "h q[0];\ncx q[0], q[1];", "h q[5];\ncx q[5], q[6];", 0.0},
  };
  for (const auto& c : cases) {
    const auto a = ops_of(c.a);
    const auto b = ops_of(c.b);
    EXPECT_EQ(distance(a, b), c.want) << c.name;
    // The swapped call checks symmetry, down to the last bit because EXPECT_EQ compares doubles
    // exactly.
    EXPECT_EQ(distance(b, a), c.want) << c.name;
  }
}

TEST(Novelty, TheKnownConstructions) {
  EXPECT_EQ(fourier_text(2),
            "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncp(2*pi/4) q[1],q[0];\nh q[1];\n"
            "cx q[0],q[1];\ncx q[1],q[0];\ncx q[0],q[1];\n");
  const auto names = [](std::size_t n) {
    std::vector<std::string> out;
    for (const Known& k : known(n)) out.push_back(k.name);
    return out;
  };
  // One qubit is too narrow for any GHZ text, and 4 is the first width that has all five
  // constructions.
  EXPECT_EQ(names(1), (std::vector<std::string>{"the uniform superposition", "the quantum Fourier transform"}));
  EXPECT_EQ(names(4), (std::vector<std::string>{"GHZ, by a chain of CNOTs", "GHZ, by doubling",
                                                "GHZ, by fan-out from one qubit", "the uniform superposition",
                                                "the quantum Fourier transform"}));
  EXPECT_TRUE(names(0).empty());
  EXPECT_TRUE(names(13).empty());
  // Every stored text reads for every size it is written for, and the three
  // GHZ preparations each use n − 1 cx.
  for (std::size_t n = 1; n <= kMostKnownQubits; ++n) {
    for (const Known& k : known(n)) {
      const auto read = qasm::parse_lines_with(k.text, k.inputs);
      // ASSERT rather than EXPECT, because the next lines dereference the result.
      ASSERT_TRUE(read.ok()) << k.name << " " << n << ": " << read.error().message;
      EXPECT_EQ(read->first.qubit_count, n) << k.name;
      if (k.name.starts_with("GHZ")) {
        // One h and n - 1 cx make n gates.
        EXPECT_EQ(read->first.ops.size(), n) << k.name << " " << n;
      }
    }
  }
}

Json assessed(const std::string& body, std::size_t qubits, const std::vector<Reference>& against = {},
              const std::vector<std::string>& weighed = {}, const std::optional<std::string>& reference = std::nullopt) {
  const std::string text = std::string(kHeader) + "qubit[" + std::to_string(qubits) + "] q;\n" + body;
  return assess(text, {}, against, weighed, reference);
}

// On one qubit the uniform loop and the Fourier text both shrink to a single h, so both match at
// distance 0. The uniform superposition is nearest because it is offered first. The "how" values
// are copied from the answer, so this test does not fix which proof method is used.
TEST(Novelty, OneHadamardRediscoversTwoConstructions) {
  const Json answer = assessed("h q[0];\n", 1);
  EXPECT_EQ(answer.dump(),
            R"({"ok":true,"qubits":1,"compared":2,"nearest":{"name":"the uniform superposition","distance":0.0},)"
            R"("novelty":0.0,"rediscovers":[)"
            R"({"name":"the uniform superposition","route":"the same construction","route_code":"same_construction","distance":0.0,"how":)" +
                answer["rediscovers"][0]["how"].dump() +
                R"(,"prepares":true},)"
                R"({"name":"the quantum Fourier transform","route":"the same construction","route_code":"same_construction","distance":0.0,"how":)" +
                answer["rediscovers"][1]["how"].dump() + R"(,"prepares":false}]})");
}

TEST(Novelty, RoutesOfTheMatches) {
  const Json fan_out = assessed("h q[0];\ncx q[0], q[1];\ncx q[0], q[2];\n", 3);
  // With 3 qubits the fan-out text is not among the known ones, so the chain is nearest at 1 -
  // 3/7. That is not below 0.5, hence a different route to the same state.
  EXPECT_EQ(fan_out["nearest"], (Json{{"name", "GHZ, by a chain of CNOTs"}, {"distance", 0.571}}));
  ASSERT_EQ(fan_out["rediscovers"].size(), 1u);
  EXPECT_EQ(fan_out["rediscovers"][0]["route"], "a different route");
  EXPECT_EQ(fan_out["rediscovers"][0]["route_code"], "different_route");

  const Json chain = assessed("h q[0];\ncx q[0], q[1];\ncx q[1], q[2];\ncx q[2], q[3];\n", 4);
  std::vector<std::string> routes;
  for (const Json& match : chain["rediscovers"]) {
    routes.push_back(match["name"].get<std::string>() + ": " + match["route"].get<std::string>() + " (" +
                     match["route_code"].get<std::string>() + ")");
  }
  // The chain matches itself at 0, while doubling and fan-out each share 3 of 11 and stand at
  // about 0.727. The one close match turns their label from a different route into another known
  // construction.
  EXPECT_EQ(routes, (std::vector<std::string>{"GHZ, by a chain of CNOTs: the same construction (same_construction)",
                                              "GHZ, by doubling: another known construction (another_construction)",
                                              "GHZ, by fan-out from one qubit: another known construction (another_construction)"}));
}

TEST(Novelty, WhatIsComparedAndWithWhat) {
  // 13 qubits is one past the largest known width, so nothing is compared, yet the answer is still
  // ok.
  const Json large = assessed("h q[0];\n", 13);
  EXPECT_EQ(large.dump(), R"({"ok":true,"qubits":13,"compared":0,"nearest":null,"novelty":null,"rediscovers":[]})");

  // A measurement and a conditional gate rule out the equality check but not the distance.
  const Json dynamic = assessed("bit b;\nh q[0];\nb = measure q[0];\nif (b) x q[1];\n", 2);
  EXPECT_FALSE(dynamic["nearest"].is_null());
  EXPECT_EQ(dynamic["rediscovers"], Json::array());

  const std::string mine = std::string(kHeader) + "qubit[13] q;\nh q[0];\n";
  const Json against = assessed("h q[0];\n", 13, {{"broken", "not a program"}, {"mine", mine}});
  // Only "mine" counts; the reference that does not read is passed over without an error.
  EXPECT_EQ(against["compared"], 1);
  EXPECT_EQ(against["nearest"], (Json{{"name", "mine"}, {"distance", 0.0}}));

  // An unreadable reference only drops "unasked", whereas an unreadable candidate fails the whole
  // assessment.
  const Json unread = assessed("h q[0];\n", 1, {}, {}, std::string("not a program"));
  EXPECT_FALSE(unread.contains("unasked"));
  EXPECT_EQ(assess("qubit q; h r;", {}, {}, {}, std::nullopt)["ok"], false);
  EXPECT_TRUE(assess("qubit q; h r;", {}, {}, {}, std::nullopt)["error"].get<std::string>().starts_with(
      "the candidate does not read: "));
}

// A stop flag seen set ends the assessment with the cancelled answer, a
// candidate of no known width as much as one compared state by state.
TEST(Novelty, AStopSeenSetEndsTheAssessment) {
  const std::atomic<bool> stop{true};
  const std::string four = std::string(kHeader) + "qubit[4] q;\nh q[0];\ncx q[0], q[1];\n";
  const std::string wide = std::string(kHeader) + "qubit[13] q;\nh q[0];\n";
  // The 4-qubit text meets the flag in the loop over known constructions; the 13-qubit one has
  // none and meets it in the loop over references.
  for (const std::string& text : {four, wide}) {
    EXPECT_EQ(assess(text, {}, {{"mine", four}}, {}, std::nullopt, &stop).dump(),
              R"({"ok":false,"error":"cancelled"})");
  }
  EXPECT_EQ(assess(four, {}, {{"mine", four}}, {}, std::nullopt)["ok"], true);
}

TEST(Novelty, UnaskedListsTheMeasuresTheCandidateIsCheaperOn) {
  // The reference has one more h on the same qubit: more gates and one-qubit
  // gates and a greater depth; the same qubits.
  const std::string reference = std::string(kHeader) + "qubit[2] q;\nh q[0];\nh q[0];\nh q[0];\n";
  const Json answer = assessed("h q[0];\n", 2, {}, {"one_qubit", "depth"}, reference);
  // The candidate is cheaper on gates, one_qubit and depth, and the last two are already weighed.
  // Equal measures, such as 2 qubits on both sides, are not listed.
  EXPECT_EQ(answer["unasked"].dump(), R"([{"measure":"gates","candidate":1.0,"reference":3.0}])");
  const Json weighed = assessed("h q[0];\n", 2, {}, {"one_qubit", "depth", "gates"}, reference);
  EXPECT_EQ(weighed["unasked"], Json::array());
}

// A set stop flag ends the assessment before its next program compared, and
// the proofs inside it, with the cancelled assessment.
TEST(Novelty, ASetStopFlagEndsTheAssessmentCancelled) {
  const std::string text = std::string(kHeader) + "qubit[3] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\n";
  const std::vector<Reference> against = {{"a pair", std::string(kHeader) + "qubit[3] q;\nh q[0];\n"}};
  const std::atomic<bool> set{true};
  const std::atomic<bool> clear{false};
  EXPECT_EQ(assess(text, {}, against, {}, std::nullopt, &set).dump(), R"({"ok":false,"error":"cancelled"})");
  // A flag that stays clear must give the same answer as no flag at all.
  EXPECT_EQ(assess(text, {}, against, {}, std::nullopt, &clear), assess(text, {}, against, {}, std::nullopt));
}

}  // namespace
}  // namespace kiv_zuverur::engine::novelty
