/*
 * Runs small OpenQASM programs through branches() and checks the JSON it answers: which steps
 * branch, how edges and leaves are weighed, and where the leaf and depth limits fall. tree_of()
 * builds the request and keeps the failure for tests that expect one, and tree_answer() unwraps it
 * for the rest. Values the tableau decides are compared exactly, while those computed from the
 * state mostly get a tolerance of 1e-15.
 */
#include "engine/debug/branches.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/debug/prepared.test.hpp"

namespace kiv_zuverur::engine::debug {
namespace {

Result<Json> tree_of(const std::string& body, const char* method = "auto", const char* noise = nullptr) {
  Json request = Json::object();
  request["qasm"] = "OPENQASM 3.0;\n" + body;
  request["method"] = method;
  if (noise != nullptr) request["noise"] = Json::parse(noise);
  return branches(request);
}

// A failed request is reported without ending the test, and a null Json is returned in place of
// the answer.
Json tree_answer(const std::string& body, const char* method = "auto", const char* noise = nullptr) {
  auto answer = tree_of(body, method, noise);
  if (!answer.ok()) ADD_FAILURE() << answer.error().message;
  return answer.ok() ? std::move(answer).value() : Json();
}

// Repeated here because the original sits in an unnamed namespace; a change of the wording in the
// answer then fails a test.
constexpr std::string_view kComputed =
    "computed from the state at each measurement, to the method's accuracy; an outcome below 1e-12 is rounding, not "
    "a branch";

// Both measurements are final, so the walk never splits: the tree is null and the one leaf holds
// the whole distribution with weight 1.
TEST(DebugBranches, OnlyFinalMeasurementsMakeOneLeaf) {
  const Json answer = tree_answer("qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n");
  // The vectors are compared in order, so this pins the sequence of the members as well as their
  // names.
  EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"ok", "method", "accuracy", "weights", "qubits", "bits",
                                                       "tree", "leaves", "total_weight", "note"}));
  EXPECT_TRUE(answer["tree"].is_null());
  ASSERT_EQ(answer["leaves"].size(), 1u);
  const Json& leaf = answer["leaves"][0];
  EXPECT_EQ(keys_of(leaf), (std::vector<std::string>{"leaf", "path", "outcomes", "weight", "final", "final_outcomes",
                                                     "weight_exact"}));
  EXPECT_EQ(leaf["outcomes"], Json::array());
  EXPECT_EQ(leaf["weight"], 1.0);
  ASSERT_EQ(leaf["final"].size(), 2u);
  // The two outcomes are equally likely, so the order of the texts decides and "00" comes first.
  EXPECT_EQ(leaf["final"][0]["bits"], "00");
  EXPECT_EQ(leaf["final"][1]["bits"], "11");
  EXPECT_NEAR(leaf["final"][0]["p"].get<double>(), 0.5, 1e-15);
  EXPECT_EQ(answer["total_weight"], 1.0);
}

// The second h makes the first measurement a branching point, while the second measurement is
// final and only shows in the leaves.
TEST(DebugBranches, ANoiselessCliffordProgramHasExactWeights) {
  const Json answer = tree_answer("qubit q;\nbit[2] c;\nh q;\nc[0] = measure q;\nh q;\nc[1] = measure q;\n");
  EXPECT_EQ(answer["weights"],
            "exact: a noiseless Clifford program, each outcome's probability 1/2 or 1 by the stabilizer tableau");
  const Json& root = answer["tree"];
  EXPECT_EQ(root["kind"], "measure");
  ASSERT_EQ(root["branches"].size(), 2u);
  for (int o = 0; o < 2; ++o) {
    const Json& edge = root["branches"][o];
    EXPECT_EQ(keys_of(edge), (std::vector<std::string>{"outcome", "p", "weight", "p_exact", "weight_exact", "leaf"}));
    EXPECT_EQ(edge["outcome"], o);
    EXPECT_EQ(edge["p"], 0.5);
    EXPECT_EQ(edge["p_exact"], "1/2");
    EXPECT_EQ(edge["weight_exact"], "1/2");
    // Outcome 0 is walked to its end before outcome 1, so here the leaf's index equals the
    // outcome.
    EXPECT_EQ(edge["leaf"], o);
    EXPECT_EQ(answer["leaves"][o]["path"][0]["outcome"], o);
  }
  EXPECT_EQ(answer["leaves"][1]["outcomes"], Json::array({1}));
  EXPECT_EQ(answer["total_weight"], 1.0);

  // A qubit that is certainly 0 takes one edge.
  const Json certain = tree_answer("qubit q;\nbit[2] c;\nc[0] = measure q;\nx q;\nc[1] = measure q;\n");
  ASSERT_EQ(certain["tree"]["branches"].size(), 1u);
  EXPECT_EQ(certain["tree"]["branches"][0]["outcome"], 0);
  EXPECT_EQ(certain["tree"]["branches"][0]["p"], 1.0);
  EXPECT_EQ(certain["tree"]["branches"][0]["p_exact"], "1");
  // c[0] is 0 and, after the x, c[1] is 1; bit 0 is written on the right, which gives "10".
  EXPECT_EQ(certain["leaves"][0]["final"], Json::parse(R"([{"bits": "10", "p": 1.0}])"));

  // A rotation that is not Clifford leaves the weights to the state.
  const Json rotated = tree_answer("qubit q;\nbit[2] c;\nry(0.3) q;\nc[0] = measure q;\nx q;\nc[1] = measure q;\n");
  EXPECT_EQ(rotated["weights"], kComputed);
  const Json& edges = rotated["tree"]["branches"];
  ASSERT_EQ(edges.size(), 2u);
  // ry(0.3) leaves amplitudes cos(0.15) and sin(0.15), so the edges weigh about 0.978 and 0.022.
  EXPECT_NEAR(edges[0]["p"].get<double>(), std::cos(0.15) * std::cos(0.15), 1e-15);
  EXPECT_NEAR(edges[1]["p"].get<double>(), std::sin(0.15) * std::sin(0.15), 1e-15);
  EXPECT_FALSE(edges[0].contains("p_exact"));
  EXPECT_FALSE(rotated["leaves"][0].contains("weight_exact"));
}

// Covers the two choices that set the number of edges: whether an outcome is likely enough to
// count, and whether a reset splits the path or is applied in place.
TEST(DebugBranches, WhatBranches) {
  struct Case {
    std::string body;
    const char* method;
    std::size_t edges;  // of the root; 0 for no tree
  };
  const auto tilted = [](double p) {
    char angle[32];
    // A rotation by 2·asin(√p) makes the probability of 1 equal to p, and 17 significant digits
    // carry the double through the text unchanged.
    std::snprintf(angle, sizeof angle, "%.17g", 2 * std::asin(std::sqrt(p)));
    return "qubit q;\nbit[2] c;\nry(" + std::string(angle) + ") q;\nc[0] = measure q;\nh q;\nc[1] = measure q;\n";
  };
  const std::string reset = "qubit q;\nbit c;\nh q;\nreset q;\nh q;\nc = measure q;\n";
  // The first two rows stand on either side of the 1e-12 limit: 1e-13 is dropped and leaves one
  // edge, 2e-12 is kept and gives two. The reset rows differ only in method, and just the density
  // matrix takes the reset without branching.
  const Case cases[] = {
      {tilted(1e-13), "statevector", 1},
      {tilted(2e-12), "statevector", 2},
      {reset, "statevector", 2},
      {reset, "exact", 2},
      {reset, "density_matrix", 0},
  };
  for (const Case& c : cases) {
    const Json answer = tree_answer(c.body, c.method);
    if (c.edges == 0) {
      EXPECT_TRUE(answer["tree"].is_null()) << c.body << c.method;
      continue;
    }
    EXPECT_EQ(answer["tree"]["branches"].size(), c.edges) << c.body << c.method;
  }
  // The program's only measurement is final, so the root can be nothing but the reset.
  EXPECT_EQ(tree_answer(reset)["tree"]["kind"], "reset");
}

// The qubit is certainly 0, so both entries come from the misread patterns of one final
// measurement: 1 − 0.1 for a true reading and 0.1 for a flipped one, the likelier first.
TEST(DebugBranches, ReadoutErrorSpreadsTheFinalDistribution) {
  const Json answer = tree_answer("qubit q;\nbit c;\nc = measure q;\n", "auto", R"({"readout": 0.1})");
  EXPECT_EQ(answer["leaves"][0]["final"], Json::parse(R"([{"bits": "0", "p": 0.9}, {"bits": "1", "p": 0.1}])"));
}

TEST(DebugBranches, AResetOnTheDensityMatrixLeavesExactModeAside) {
  // The reset mixes the matrix, so the second measurement's weights come from
  // the state; a tableau kept beside it would still call them exact.
  const Json answer =
      tree_answer("qubit q;\nbit[2] c;\nh q;\nc[0] = measure q;\nreset q;\nh q;\nc[1] = measure q;\n", "density_matrix");
  EXPECT_EQ(answer["weights"], kComputed);
  const Json& edges = answer["tree"]["branches"];
  ASSERT_EQ(edges.size(), 2u);
  for (const Json& edge : edges) {
    EXPECT_NEAR(edge["p"].get<double>(), 0.5, 1e-15);
    EXPECT_FALSE(edge.contains("p_exact"));
  }
  for (const Json& leaf : answer["leaves"]) {
    EXPECT_FALSE(leaf.contains("weight_exact"));
    // The h after the reset leaves the qubit even again, so each leaf lists both values of c[1].
    ASSERT_EQ(leaf["final"].size(), 2u);
  }
}

// Ten even measurements fill the tree exactly; the programs after it go past the limit, one by a
// whole doubling and one by a single leaf.
TEST(DebugBranches, AtMost1024Leaves) {
  const auto fresh = [](int qubits) {
    const std::string n = std::to_string(qubits);
    // The closing h acts on the qubits after they are measured, which keeps those measurements
    // from being final.
    return "qubit[" + n + "] q;\nbit[" + n + "] c;\nh q;\nc = measure q;\nh q;\n";
  };
  const Json answer = tree_answer(fresh(10));
  ASSERT_EQ(answer["leaves"].size(), 1024u);
  EXPECT_EQ(answer["leaves"][1023]["weight_exact"], "1/1024");
  // Each weight is 2^-10, which a double holds exactly, so 1024 of them add up to 1 without a
  // tolerance.
  EXPECT_EQ(answer["total_weight"], 1.0);

  // Eleven measurements make 2048 paths; one more branch on the first of
  // 1024 paths makes 1025.
  std::string one_more = "qubit[11] q;\nbit[11] c;\nh q;\n";
  for (int q = 0; q < 10; ++q) one_more += "c[" + std::to_string(q) + "] = measure q[" + std::to_string(q) + "];\n";
  // Only the path of ten zeros, the first one walked, meets the eleventh measurement. It ends in
  // two leaves, so the last of the other paths finds the list already full.
  one_more += "if (c == 0) { c[10] = measure q[10]; }\nh q;\n";
  for (const std::string& body : {fresh(11), one_more}) {
    auto over = tree_of(body, "statevector");
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message,
              "this program's measurements branch more than 1024 ways; step one path with outcomes instead");
  }
}

TEST(DebugBranches, APathPassesAtMost1024BranchingPoints) {
  // Certain outcomes branch one way each, but every one nests the tree deeper.
  const auto repeated = [](int times) {
    // The range includes both ends, so the loop measures exactly that many times; the x at the end
    // keeps the last measurement in the middle.
    return "qubit q;\nbit c;\nfor int i in [1:" + std::to_string(times) + "] { c = measure q; }\nx q;\n";
  };
  const Json deep = tree_answer(repeated(1024));
  // The qubit stays 0, so there is one leaf and the leaf limit plays no part in this test.
  EXPECT_EQ(deep["leaves"][0]["outcomes"].size(), 1024u);
  auto deeper = tree_of(repeated(1025));
  ASSERT_FALSE(deeper.ok());
  EXPECT_EQ(deeper.error().message,
            "a path of this program passes more than 1024 measurements in the middle; step one path with outcomes "
            "instead");
}

// 62 and 63 stand on either side of the switch from a written-out denominator to a power of two.
TEST(DebugBranches, ExactWeightTexts) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "1"}, {1, "1/2"}, {2, "1/4"}, {3, "1/8"}, {62, "1/4611686018427387904"}, {63, "2^-63"}, {200, "2^-200"}};
  for (const auto& [halvings, text] : cases) EXPECT_EQ(exact_weight(halvings), text) << halvings;
}

}  // namespace
}  // namespace kiv_zuverur::engine::debug
