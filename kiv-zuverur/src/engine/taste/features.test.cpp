#include "engine/taste/features.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/checks/critique.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::taste {
namespace {

// ln(1 + x) as the platform computes it at run time, as the features do
// (a constant folded by the compiler may differ in the last place).
double runtime_log1p(double x) {
  volatile double v = x;
  return std::log1p(v);
}

FeatureMap features_of_text(const std::string& text) {
  const auto read = qasm::parse(text);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
  return read.ok() ? features_of(text, *read) : FeatureMap{};
}

TEST(TasteFeatures, TheTenFeaturesOfASmallProgram) {
  const std::string text = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";
  const FeatureMap got = features_of_text(text);
  // The modelled estimate is the critique's, measured qubits included.
  const double estimate = critique::measures(*qasm::parse(text))["fidelity_model"]["estimate"].get<double>();
  const FeatureMap want = {
      {"gates", 1.0986122886681096},       {"two_qubit", 0.6931471805599453},
      {"depth", runtime_log1p(2.0)},       {"two_qubit_depth", runtime_log1p(1.0)},
      {"t_count", 0.0},                    {"error", -std::log(estimate)},
      {"statements", runtime_log1p(4.0)},  {"kinds", 2.0},
      {"repetition", 0.0},                 {"comments", 0.0},
  };
  EXPECT_EQ(got, want);
  // Windows line ends count the same lines.
  std::string windows;
  for (char c : text) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(features_of_text(windows), got);
}

TEST(TasteFeatures, RepetitionOfNeighbouringTokens) {
  const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\n";
  const struct {
    std::string body;
    double want;
  } cases[] = {
      {"h q[0];\n", 0.0},
      {"h q[0];\nh q[0];\nh q[0];\n", 0.5},
      {"h q[0];\nh q[0];\nh q[0];\nh q[0];\n", 1.0 - 1.0 / 3.0},
      {"h q[0];\ncx q[0], q[1];\nh q[1];\ncx q[1], q[2];\n", 1.0 - 2.0 / 3.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(features_of_text(head + c.body).at("repetition"), c.want) << c.body;
  }
}

TEST(TasteFeatures, LinesAndTheModelledError) {
  const std::string text = "OPENQASM 3.0;\nbit b;\n{\n}\n} // end\n  //x\n//\n/\n\n   \n";
  // A program of one qubit with no ops and nothing measured.
  qasm::Program empty;
  empty.qubit_count = 1;
  const FeatureMap got = features_of(text, empty);
  // Statements: the version, the declaration, "} // end" and "/".
  EXPECT_EQ(got.at("statements"), runtime_log1p(4.0));
  EXPECT_EQ(got.at("comments"), runtime_log1p(2.0));
  // No ops and no measurements: the estimate is 1 and the error −0.0.
  EXPECT_EQ(got.at("error"), 0.0);
  EXPECT_TRUE(std::signbit(got.at("error")));
  EXPECT_EQ(got.at("gates"), 0.0);

  std::string many = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nfor uint i in [0:150000] {\n  cx q[0], q[1];\n}\n";
  EXPECT_EQ(features_of_text(many).at("error"), 708.3964185322641);
}

TEST(TasteFeatures, VectorTakesTheTenInTableOrder) {
  EXPECT_EQ(vector({{"gates", 2.0}, {"other", 5.0}}), (Features{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(vector({{"comments", 1.5}, {"error", 3.0}}), (Features{0, 0, 0, 0, 0, 3.0, 0, 0, 0, 1.5}));
  EXPECT_EQ(vector({}), Features{});
}

}  // namespace
}  // namespace kiv_zuverur::engine::taste
